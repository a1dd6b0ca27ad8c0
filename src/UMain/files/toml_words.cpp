#include "UMain/files/toml_words.h"

#include <algorithm>

#include "platform/printable.h"

namespace umain {

std::string TypeName(const toml::node& n) {
  switch (n.type()) {
    case toml::node_type::table:
      return "a table";
    case toml::node_type::array:
      return "a list";
    case toml::node_type::string:
      return "a string";
    case toml::node_type::integer:
      return "an integer";
    case toml::node_type::floating_point:
      return "a floating-point number";
    case toml::node_type::boolean:
      return "true or false";
    case toml::node_type::date:
      return "a date";
    case toml::node_type::time:
      return "a time";
    case toml::node_type::date_time:
      return "a date and time";
    default:
      return "nothing";
  }
}

std::string OneLine(std::string_view s) {
  std::string flat(s);
  for (char& c : flat) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  // The message may quote the file's own words: its bytes stay inert.
  return plat::Printable(flat, kLongestMessage);
}

std::string Where(const std::string& path, const toml::source_region& at) {
  return at.begin.line > 0 ? path + ":" + std::to_string(at.begin.line) : path;
}

void FileWarnings::Add(const toml::source_region& at, const std::string& what) {
  found_.push_back({at.begin.line, Where(path_, at) + ": " + what});
}

void FileWarnings::MoveTo(std::vector<std::string>& out) {
  std::stable_sort(found_.begin(), found_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [line, text] : found_) out.push_back(std::move(text));
  found_.clear();
}

}  // namespace umain
