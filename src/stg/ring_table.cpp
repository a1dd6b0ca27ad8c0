#include "stg/ring_table.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace stg {

namespace {

// One row per degree from kRingFirstAngle, made by tools/ringtable from the
// desktop formula (`cmake --build BUILD --target ring-table` writes it again).
constexpr TRingUnit kUnits[] = {
#include "stg/ring_table_data.inc"
};
static_assert(std::size(kUnits) == kRingLastAngle - kRingFirstAngle + 1, "one row per degree");

constexpr std::int64_t kFullTurn = 360;  // degrees

// Rounds `bits` >> `shift` to nearest, ties to even; 1 <= shift <= 63.
std::uint64_t ShiftRounded(std::uint64_t bits, int shift) {
  const std::uint64_t kept = bits >> shift;
  const std::uint64_t dropped = bits & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  return dropped > half || (dropped == half && (kept & 1) != 0) ? kept + 1 : kept;
}

}  // namespace

const TRingUnit& RingUnit(int degrees) { return kUnits[degrees - kRingFirstAngle]; }

float ScaleExact(const TExactValue& value, std::int32_t speed) {
  const bool negative = value.negative != (speed < 0);
  const auto magnitude = static_cast<std::uint64_t>(std::abs(std::int64_t{speed}));  // 64 bits: |lowest int32| too
  if (value.mantissa == 0 || magnitude == 0) return negative ? -0.0f : 0.0f;

  // The exact product, at most 64 + 32 bits: high * 2^64 + low.
  const std::uint64_t lowHalf = (value.mantissa & 0xffffffffu) * magnitude;
  const std::uint64_t highHalf = (value.mantissa >> 32) * magnitude;
  const std::uint64_t low = lowHalf + (highHalf << 32);
  const std::uint64_t high = (highHalf >> 32) + (low < lowHalf ? std::uint64_t{1} : std::uint64_t{0});  // the carry
  int exponent = value.exponent;

  // Rounded to 64 significant bits, as the long double product was.
  std::uint64_t significand = low;
  if (high != 0) {
    const int shift = static_cast<int>(std::bit_width(high));  // 1..32
    const std::uint64_t kept = (high << (64 - shift)) | (low >> shift);
    const std::uint64_t dropped = low & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    exponent += shift;
    significand = dropped > half || (dropped == half && (kept & 1) != 0) ? kept + 1 : kept;
    if (significand == 0) {  // rounded up to 2^64
      significand = std::uint64_t{1} << 63;
      ++exponent;
    }
  }

  // Then to float's 24, as the conversion did. 2^24 itself is a float.
  const int width = static_cast<int>(std::bit_width(significand));
  if (width > 24) {
    significand = ShiftRounded(significand, width - 24);
    exponent += width - 24;
  }
  const float result = std::ldexp(static_cast<float>(significand), exponent);  // exact: a power of two apart
  return negative ? -result : result;
}

plat::TPointF RingVelocity(std::int64_t degrees, std::int32_t speed) {
  if (degrees < kRingFirstAngle || degrees > kRingLastAngle) degrees = (degrees % kFullTurn + kFullTurn) % kFullTurn;
  const TRingUnit& unit = RingUnit(static_cast<int>(degrees));
  return {ScaleExact(unit.cos, speed), ScaleExact(unit.sin, speed)};
}

}  // namespace stg
