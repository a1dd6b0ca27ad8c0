#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "stg/catalogue.h"
#include "stg/ring_table.h"
#include "stg/script_line.h"

namespace {

using stg::kRingFirstAngle;
using stg::kRingLastAngle;
using stg::RingUnit;
using stg::RingVelocity;
using stg::ScaleExact;
using stg::TExactValue;

// Where long double is x86's 80-bit type, the formula the table stands for
// can run as the reference; elsewhere the tests that need it are skipped.
constexpr bool kDesktopLongDouble = std::numeric_limits<long double>::digits == 64;

// The formula that defines a ring bullet's step, in 80-bit long double.
long double DesktopRadians(std::int64_t degrees) {
  return static_cast<long double>(degrees) * std::numbers::pi_v<long double> / 180.0L;
}
float DesktopScaled(long double unit, std::int32_t speed) { return static_cast<float>(unit * speed); }

long double ValueOf(const TExactValue& v) {
  const long double magnitude = std::ldexp(static_cast<long double>(v.mantissa), v.exponent);
  return v.negative ? -magnitude : magnitude;
}

std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Every speed from -400 to 400, then the 32-bit edges and a spread of large
// speeds, where the product has more than 64 bits and both roundings count.
std::vector<std::int32_t> Speeds() {
  std::vector<std::int32_t> speeds;
  for (std::int32_t s = -400; s <= 400; ++s) speeds.push_back(s);
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  for (const std::int32_t s : {kMax, kMin, kMin + 1, kMax - 1, 1 << 24, (1 << 24) + 1, (1 << 24) - 1, 1 << 30,
                               -(1 << 30), 3 << 29, 0x7fffff, 0x1000001, 65537, -65535}) {
    speeds.push_back(s);
  }
  std::uint32_t state = 12345;
  for (int i = 0; i < 200; ++i) {
    state = state * 1664525u + 1013904223u;  // a fixed spread, the same every run
    speeds.push_back(static_cast<std::int32_t>(state));
  }
  return speeds;
}

TEST(RingTable, RowsAreTheDesktopsLongDoubleValues) {
  if (!kDesktopLongDouble) GTEST_SKIP() << "long double is not x86's 80-bit type here";
  for (int a = kRingFirstAngle; a <= kRingLastAngle; ++a) {
    const long double rad = DesktopRadians(a);
    for (const auto& [name, kept, desktop] : {std::tuple{"cos", RingUnit(a).cos, std::cos(rad)},
                                              std::tuple{"sin", RingUnit(a).sin, std::sin(rad)}}) {
      // Equal as numbers and in sign (sin 0 is +0).
      ASSERT_EQ(ValueOf(kept), desktop) << name << " " << a;
      ASSERT_EQ(kept.negative, std::signbit(desktop)) << name << " " << a;
      ASSERT_TRUE(kept.mantissa == 0 || kept.mantissa >> 63 == 1) << name << " " << a;
    }
  }
}

// The proof that the table stands for the desktop's formula: every angle of
// the table, with every speed a script is likely to hold and a spread of the
// rest, gives the same bits in both components.
TEST(RingTable, VelocityIsTheDesktopFormulaBitForBit) {
  if (!kDesktopLongDouble) GTEST_SKIP() << "long double is not x86's 80-bit type here";
  const std::vector<std::int32_t> speeds = Speeds();
  std::vector<std::string> differ;
  for (int a = kRingFirstAngle; a <= kRingLastAngle; ++a) {
    const long double rad = DesktopRadians(a);
    const long double cosine = std::cos(rad), sine = std::sin(rad);
    for (const std::int32_t speed : speeds) {
      const stg::TPointF kept = RingVelocity(a, speed);
      const float x = DesktopScaled(cosine, speed), y = DesktopScaled(sine, speed);
      if ((Bits(kept.X) != Bits(x) || Bits(kept.Y) != Bits(y)) && differ.size() < 5) {
        differ.push_back(std::to_string(a) + " degrees at speed " + std::to_string(speed));
      }
    }
  }
  EXPECT_EQ(differ, std::vector<std::string>{});
}

// Some of the shipped game's headings as the desktop fired them at speed 1,
// written out so that a platform with another long double checks them too:
// the residues at the quarter turns, never quite 0, are the desktop's own.
TEST(RingTable, ShippedHeadingsKeepTheDesktopBitsAnywhere) {
  struct Case {
    int degrees;
    float x, y;
  } cases[] = {
      {36, 0x1.9e377ap-1f, 0x1.2cf23p-1f},      {90, -0x1.d9ccecp-66f, 0x1p+0f},
      {180, -0x1p+0f, -0x1.d9ccecp-65f},        {270, 0x1.b1acd8p-63f, -0x1p+0f},
      {360, 0x1p+0f, 0x1.d9ccecp-64f},          {396, 0x1.9e377ap-1f, 0x1.2cf23p-1f},
      {436, 0x1.ef74cp-3f, 0x1.f0ca9ap-1f},     {450, -0x1.0a0804p-61f, 0x1p+0f},
      {510, -0x1.bb67aep-1f, 0x1p-1f},
  };
  for (const Case& c : cases) {
    const stg::TPointF step = RingVelocity(c.degrees, 1);
    EXPECT_EQ(Bits(step.X), Bits(c.x)) << c.degrees;
    EXPECT_EQ(Bits(step.Y), Bits(c.y)) << c.degrees;
  }
}

// Products chosen where the rounding is easy to get wrong; the expected
// values hold on any platform, and on the desktop they are checked against
// its own arithmetic too.
TEST(RingTable, ProductRoundsTwiceAsTheDesktopDid) {
  constexpr std::uint64_t kOne = std::uint64_t{1} << 63;             // 1.0 at exponent -63
  constexpr std::uint64_t kHalfFloatStep = std::uint64_t{1} << 39;  // half a float's last bit there
  struct Case {
    const char* what;
    TExactValue value;
    std::int32_t speed;
    float expected;
  } cases[] = {
      // 3 * m = 2^65 + 2^41 + 2: the 64-bit rounding lands on a tie between
      // two floats, which goes to the even one; one rounding would go up.
      {"a tie made by the first rounding", {0xAAAAAB5555555556u, -65, false}, 3, 1.0f},
      // 3 * m = 4 * (2^63 + 3 * 2^40 + 2^39) - 1: the 64-bit rounding goes up
      // onto a tie between floats, whose odd one is passed for the even.
      {"the first rounding goes up onto a tie", {0xAAAAAF5555555555u, -65, false}, 3, 1.0f + 0x1p-21f},
      // 7 * m = 2^66 - 1: rounding to 64 bits carries out to 2^66.
      {"a carry out of the first rounding", {0x9249249249249249u, -66, false}, 7, 1.0f},
      {"a tie at 24 bits with an odd last bit goes up", {kOne + kHalfFloatStep * 3, -63, false}, 1, 1.0f + 0x1p-22f},
      {"a tie at 24 bits with an even last bit stays", {kOne + kHalfFloatStep, -63, false}, 1, 1.0f},
      {"all 64 bits set round up to the next power", {0xFFFFFFFFFFFFFFFFu, -64, false}, 1, 1.0f},
      {"the lowest speed", {kOne, -63, false}, std::numeric_limits<std::int32_t>::min(), -2147483648.0f},
      {"the highest speed", {kOne, -63, true}, std::numeric_limits<std::int32_t>::max(), -2147483648.0f},
      {"a tiny residual keeps its size", {kOne, -127, true}, 3, -0x3p-64f},
      {"zero times a negative speed is -0", {0, 0, false}, -5, -0.0f},
      {"a negative value times speed 0 is -0", {kOne, -63, true}, 0, -0.0f},
      {"a positive value times speed 0 is +0", {kOne, -63, false}, 0, 0.0f},
      {"two negatives make a positive", {kOne, -64, true}, -3, 1.5f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Bits(ScaleExact(c.value, c.speed)), Bits(c.expected)) << c.what;
    if (kDesktopLongDouble) {
      EXPECT_EQ(Bits(DesktopScaled(ValueOf(c.value), c.speed)), Bits(c.expected)) << c.what;
    }
  }
}

TEST(RingTable, AnglesOutsideTheTableAreTakenModulo360) {
  constexpr std::int64_t kTop = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kBottom = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::int64_t degrees;
    int within;  // the same angle in 0..359
  } cases[] = {
      {kRingFirstAngle - 1, 359},
      {kRingLastAngle + 1, 1},
      {1440, 0},
      {std::int64_t{2147483647} + 90, 217},   // a start near the top of 32 bits...
      {std::int64_t{2147483647} + 720, 127},  // ...and its ring's last angle
      {kTop, 7},
      {kBottom, 352},
  };
  for (const Case& c : cases) {
    for (const std::int32_t speed : {1, -7, 400}) {
      const stg::TPointF got = RingVelocity(c.degrees, speed), same = RingVelocity(c.within, speed);
      EXPECT_EQ(Bits(got.X), Bits(same.X)) << c.degrees << " at " << speed;
      EXPECT_EQ(Bits(got.Y), Bits(same.Y)) << c.degrees << " at " << speed;
    }
  }
}

// The shipped game's rings must all fire inside the table, where they keep
// the desktop's bits: a ring "t360:A:V:N" fires at A + k * (360 / N) for
// k = 1 up to the first angle past A + 360.
TEST(RingTable, EveryShippedRingFiresInsideTheTable) {
  int rings = 0;
  for (const stg::TActorRow& row : stg::ActorTable()) {
    for (const stg::TScriptLine& line : row.script->lines) {
      if (line.op != stg::TOp::Ring) continue;
      ++rings;
      const std::int64_t start = line.f[0], step = 360 / line.f[2];
      const std::int64_t first = start + step, last = start + step * (360 / step + 1);
      EXPECT_GE(first, kRingFirstAngle) << row.stageName;
      EXPECT_LE(last, kRingLastAngle) << row.stageName;
    }
  }
  EXPECT_GT(rings, 0) << "the catalogue fires no ring: this test looks at nothing";
}

}  // namespace
