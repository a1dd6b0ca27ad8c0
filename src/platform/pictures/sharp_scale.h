#pragma once
// Crisp pixels at any size: the picture scaled up by the whole multiple just
// above the target with nearest pixels, then down to the target with linear
// filtering. Each picture pixel becomes an even block, and only the one row
// or column where two blocks meet is a blend of the two: edges stay crisp
// and no pixel is wider than its neighbour by more than that seam, so a
// scrolling picture does not shimmer. The big intermediate picture is never
// made: each output pixel is worked out straight from the two (or four)
// picture pixels it would have blended.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pictures/bitmap.h"

namespace plat {

class TSharpScaler {
 public:
  // Draws square `picture` (opaque, as the game's frames are) scaled to
  // `side` x `side` into `out`, whose rows lie `stride` bytes apart. The
  // tables for a side are made once and kept for the next call.
  void Scale(const TBitmap& picture, std::uint32_t* out, std::ptrdiff_t stride, int side);

  // The whole multiple the picture goes up by before it comes down to `side`.
  static int Multiple(int side, int pictureSize);

 private:
  // Where one output column (or row) takes its colour from: picture pixels
  // `a` and `b`, `b` weighing w/256. Inside a block w is 0 and b == a.
  struct Tap {
    int a = 0, b = 0;
    std::uint32_t w = 0;
  };
  static std::vector<Tap> Taps(int side, int pictureSize);
  // Row `r` of the picture spread across `side` columns, in one of the two
  // row buffers; the buffer holding row `keep` is left alone, so the two
  // rows a seam blends are both at hand. Each row is spread once a call.
  const std::uint32_t* Spread(const TBitmap& picture, int r, int keep);

  int side_ = 0, pictureSize_ = 0;
  std::vector<Tap> taps_;
  std::vector<std::uint32_t> rows_[2];
  int rowOf_[2] = {-1, -1};
};

}  // namespace plat
