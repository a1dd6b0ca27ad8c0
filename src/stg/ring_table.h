#pragma once
// The headings of a ring of bullets ("t360" lines, stg/enemy.h), the same
// bits on every platform. A ring bullet's step is float(cos(rad) * speed),
// rad = a * pi / 180, as x86-64's 80-bit long double computes it: replays,
// traces and the attract demo hold those bits. long double is another type
// elsewhere (128-bit software on WebAssembly), so the cosines and sines are
// kept here as the 80-bit values, and their product with the speed is rounded
// as the 80-bit arithmetic rounds it, in integers.
//
// Which angles a ring fires at: a line "t360:A:V:N:..." fires at
// A + k * (360 / N) for k = 1, 2, ... through the first angle past A + 360,
// so from A + 1 up to A + 720 at most (N = 1 fires at A + 360 and A + 720). The
// rings a shipped game fires are all in the catalogue's scripts, the embedded
// assets/scripts/enemies.txt (no option and no file of the player's reaches an
// enemy's script): starts 0..60, counts 4 and 10, speed 1, so the angles
// A + 36k (A = 0, 5, .., 40; k = 1..11) and A + 90k (A = 0, 30, 60; k = 1..5),
// all within 36..510. The table holds every angle from -360 to 1080, every
// ring that starts within a turn either side of 0 whatever its count, and the
// product is the desktop's for every 32-bit speed; the tests hold the table to
// the desktop formula over all of it and the catalogue's rings inside it.
//
// An angle outside the table (only a hand-made script can fire one) is taken
// modulo 360 first: the same bits on every platform, though not always the
// bits the desktop formula gave at that angle, which was not exactly periodic.
#include <cstdint>

#include "platform/pictures/geometry.h"

namespace stg {

// A value kept exactly: (-1)^negative * mantissa * 2^exponent. A nonzero
// mantissa has its top bit set (the 64 significant bits of an 80-bit long
// double); zero is mantissa 0.
struct TExactValue {
  std::uint64_t mantissa = 0;
  std::int32_t exponent = 0;
  bool negative = false;
};

// The cosine and the sine of one whole-degree angle as the desktop computed
// them: rad = a * pi / 180 and cos, sin of it, all in 80-bit long double.
struct TRingUnit {
  TExactValue cos;
  TExactValue sin;
};

constexpr int kRingFirstAngle = -360;  // degrees: the table's first row...
constexpr int kRingLastAngle = 1080;   // ...and its last

// The table's row for `degrees`, which must be within kRingFirstAngle..kRingLastAngle.
const TRingUnit& RingUnit(int degrees);

// value * speed as the desktop's float(long double * int) gave it: the exact
// product rounded to 64 significant bits, then to float, both to nearest
// with ties to even; a zero takes the sign of the product. Any `value` of the
// table and any speed: the results stay far inside float's normal range.
float ScaleExact(const TExactValue& value, std::int32_t speed);

// The step of a ring bullet at `degrees` (clockwise on screen, 0 pointing
// right) and `speed` pixels a frame: (cos, sin) * speed.
plat::TPointF RingVelocity(std::int64_t degrees, std::int32_t speed);

}  // namespace stg
