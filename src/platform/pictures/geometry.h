#pragma once
// Points, rectangles and colours in the single-precision playfield pixels the
// game computes in. Exactness matters: hit tests and scroll pieces compare
// these floats with no tolerance, so nothing here widens to double.
#include <cstdint>

namespace plat {

struct TPointF {
  float X = 0.0f;
  float Y = 0.0f;
  bool operator==(const TPointF&) const = default;
};

struct TRectF {
  float Left = 0.0f;
  float Top = 0.0f;
  float Right = 0.0f;
  float Bottom = 0.0f;

  float Width() const { return Right - Left; }
  float Height() const { return Bottom - Top; }
  // Left and top edges belong to the rectangle, right and bottom do not; the
  // corner-rule hit test depends on exactly this.
  bool Contains(TPointF p) const {
    return Left <= p.X && p.X < Right && Top <= p.Y && p.Y < Bottom;
  }
  TRectF Offset(TPointF p) const { return {Left + p.X, Top + p.Y, Right + p.X, Bottom + p.Y}; }
  bool operator==(const TRectF&) const = default;
};

// 0xAARRGGBB, alpha in the top byte.
using TAlphaColor = std::uint32_t;

}  // namespace plat
