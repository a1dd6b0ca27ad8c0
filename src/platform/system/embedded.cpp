#include "platform/system/embedded.h"

#include <map>
#include <mutex>

namespace plat {

namespace {

struct Added {
  std::mutex lock;
  // A map's elements never move, nor do the vectors' bytes: spans stay valid.
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> byName;
};

Added& TheAdded() {
  static Added added;
  return added;
}

}  // namespace

void AddAsset(std::string name, std::vector<std::uint8_t> bytes) {
  Added& added = TheAdded();
  std::lock_guard<std::mutex> hold(added.lock);
  added.byName.emplace(std::move(name), std::move(bytes));
}

std::span<const std::uint8_t> AddedAsset(std::string_view name) {
  Added& added = TheAdded();
  std::lock_guard<std::mutex> hold(added.lock);
  const auto it = added.byName.find(name);
  if (it == added.byName.end()) return {};
  return it->second;
}

}  // namespace plat
