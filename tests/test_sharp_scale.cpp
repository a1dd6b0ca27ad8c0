#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/pictures/bitmap.h"
#include "platform/pictures/sharp_scale.h"

namespace {

using plat::TBitmap;
using plat::TSharpScaler;

constexpr int kSize = 16;

// An opaque picture of unrelated colours, so any wrong tap shows.
TBitmap Noise() {
  TBitmap pic(kSize, kSize);
  std::uint32_t seed = 12345;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      seed = seed * 1664525u + 1013904223u;
      pic.Row(y)[x] = 0xFF000000u | (seed >> 8 & 0xFFFFFFu);
    }
  }
  pic.MarkDirty();
  pic.RecheckOpaque();
  return pic;
}

std::vector<std::uint32_t> Scaled(const TBitmap& pic, int side, TSharpScaler& scaler) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) + 1, 0xDEADBEEF);
  scaler.Scale(pic, out.data(), static_cast<std::ptrdiff_t>(side) * 4, side);
  return out;
}

// The two steps done the long way: the picture blown up by the whole
// multiple with nearest pixels, then sampled at each output pixel's centre
// with bilinear filtering and padded edges.
double Reference(const TBitmap& pic, int side, int x, int y, int shift) {
  const int m = (side + kSize - 1) / kSize;
  const int big = m * kSize;
  auto taps = [&](int o, int& i0, int& i1, double& f) {
    const double at = (o + 0.5) * big / side - 0.5;
    i0 = static_cast<int>(std::floor(at));
    f = at - i0;
    i1 = i0 + 1;
    i0 = std::clamp(i0, 0, big - 1);
    i1 = std::clamp(i1, 0, big - 1);
  };
  int x0, x1, y0, y1;
  double fx, fy;
  taps(x, x0, x1, fx);
  taps(y, y0, y1, fy);
  auto at = [&](int bx, int by) { return static_cast<double>(pic.Row(by / m)[bx / m] >> shift & 0xFF); };
  return (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
}

TEST(SharpScale, MatchesBlowingUpThenFilteringDown) {
  const TBitmap pic = Noise();
  // Whole multiples, sides between them, smaller than the picture, one pixel.
  for (int side : {16, 32, 48, 27, 17, 31, 40, 10, 1}) {
    SCOPED_TRACE(side);
    TSharpScaler scaler;
    const std::vector<std::uint32_t> out = Scaled(pic, side, scaler);
    EXPECT_EQ(out.back(), 0xDEADBEEFu) << "wrote past the square";
    double worst = 0;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        const std::uint32_t got = out[static_cast<std::size_t>(y * side + x)];
        ASSERT_EQ(got >> 24, 0xFFu);
        for (int shift : {0, 8, 16}) {
          worst = std::max(worst, std::abs(static_cast<double>(got >> shift & 0xFF) - Reference(pic, side, x, y, shift)));
        }
      }
    }
    // Weights are kept in 256ths, and the two directions are rounded apart.
    EXPECT_LE(worst, 1.5);
  }
}

// Crisp and even, on alternate black and white columns: between two blocks
// of a picture pixel's own colour stands one blended pixel at most, and
// each pixel covers the same width give or take that seam. From twice the
// picture's size up; below that a pixel may be nothing but seams.
TEST(SharpScale, EveryPixelIsAnEvenBlockWithOneSeamAtMost) {
  TBitmap pic(kSize, kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) pic.Row(y)[x] = x % 2 ? 0xFFFFFFFFu : 0xFF000000u;
  }
  pic.MarkDirty();
  pic.RecheckOpaque();
  for (int side : {37, 45, 59, 70}) {
    SCOPED_TRACE(side);
    TSharpScaler scaler;
    const std::vector<std::uint32_t> out = Scaled(pic, side, scaler);
    const std::uint32_t* row = out.data() + 5 * side;
    int blends = 0;
    // White each picture column shows: 1 per white pixel, a share per blend.
    std::vector<double> white(kSize, 0.0);
    for (int x = 0; x < side; ++x) {
      const std::uint32_t c = row[x];
      const bool pure = c == 0xFFFFFFFFu || c == 0xFF000000u;
      blends = pure ? 0 : blends + 1;
      ASSERT_LE(blends, 1) << "two blended pixels side by side at x " << x;
      // A blend's white belongs to the nearer white column.
      const double u = (x + 0.5) * kSize / side;
      int column = static_cast<int>(u);
      if (column % 2 == 0) column += u - column < 0.5 ? -1 : 1;
      if (column >= 0 && column < kSize) white[static_cast<std::size_t>(column)] += (c & 0xFF) / 255.0;
    }
    const double width = static_cast<double>(side) / kSize;
    for (int column = 3; column < kSize - 2; column += 2) {
      EXPECT_NEAR(white[static_cast<std::size_t>(column)], width, 0.6) << "column " << column;
    }
  }
}

TEST(SharpScale, APictureThatChangesIsDrawnAfresh) {
  TBitmap pic = Noise();
  TSharpScaler scaler;
  Scaled(pic, 27, scaler);
  for (int y = 0; y < kSize; ++y) std::fill_n(pic.Row(y), kSize, 0xFF336699u);
  pic.MarkDirty();
  const std::vector<std::uint32_t> out = Scaled(pic, 27, scaler);
  EXPECT_TRUE(std::all_of(out.begin(), out.end() - 1, [](std::uint32_t c) { return c == 0xFF336699u; }));
}

}  // namespace
