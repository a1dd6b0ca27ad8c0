// Every step a ring of bullets can take, digested into one line: the
// desktop build and the WebAssembly build of this program must print the
// same line, as the game's traces and recordings depend on those steps bit
// for bit (scripts/web/test_web.sh builds and runs both).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "stg/ring_table.h"

namespace {

std::uint32_t Bits(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// Every speed from -400 to 400, the 32-bit edges and a fixed spread of the
// rest, where the product has more than 64 bits and both roundings count.
std::vector<std::int32_t> Speeds() {
  std::vector<std::int32_t> speeds;
  for (std::int32_t s = -400; s <= 400; ++s) speeds.push_back(s);
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  for (const std::int32_t s : {kMax, kMin, kMin + 1, kMax - 1, 1 << 24, (1 << 24) + 1, (1 << 24) - 1, 1 << 30}) {
    speeds.push_back(s);
  }
  std::uint32_t state = 12345;
  for (int i = 0; i < 2000; ++i) {
    state = state * 1664525u + 1013904223u;
    speeds.push_back(static_cast<std::int32_t>(state));
  }
  return speeds;
}

}  // namespace

int main() {
  std::uint64_t digest = 1469598103934665603ull;  // FNV-1a over every step's bits
  auto mix = [&digest](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      digest ^= (v >> (8 * i)) & 0xffu;
      digest *= 1099511628211ull;
    }
  };
  std::vector<std::int64_t> angles;
  for (std::int64_t a = stg::kRingFirstAngle; a <= stg::kRingLastAngle; ++a) angles.push_back(a);
  // Start angles far outside the table, as a script's sums can make them.
  for (const std::int64_t a : {std::int64_t{-1} << 40, (std::int64_t{1} << 40) + 7, std::int64_t{123456789},
                               std::int64_t{-987654321}, std::numeric_limits<std::int64_t>::max(),
                               std::numeric_limits<std::int64_t>::min()}) {
    angles.push_back(a);
  }
  long long steps = 0;
  for (const std::int64_t a : angles) {
    for (const std::int32_t s : Speeds()) {
      const plat::TPointF v = stg::RingVelocity(a, s);
      mix(Bits(v.X));
      mix(Bits(v.Y));
      ++steps;
    }
  }
  std::printf("%lld ring steps, digest %016llx\n", steps, static_cast<unsigned long long>(digest));
  return 0;
}
