#include "platform/pictures/sharp_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat {

namespace {

// p and q mixed as (p * (256 - w) + q * w) / 256, rounded, two channels of a
// word at a time: each 8-bit channel times at most 256 stays inside its 16 bits.
inline std::uint32_t Mix(std::uint32_t p, std::uint32_t q, std::uint32_t w) {
  const std::uint32_t v = 256 - w;
  const std::uint32_t rb = (((p & 0x00FF00FFu) * v + (q & 0x00FF00FFu) * w + 0x00800080u) >> 8) & 0x00FF00FFu;
  const std::uint32_t ag = (((p >> 8) & 0x00FF00FFu) * v + ((q >> 8) & 0x00FF00FFu) * w + 0x00800080u) & 0xFF00FF00u;
  return rb | ag;
}

}  // namespace

int TSharpScaler::Multiple(int side, int pictureSize) {
  if (side <= 0 || pictureSize <= 0) return 1;
  return std::max(1, (side + pictureSize - 1) / pictureSize);
}

std::vector<TSharpScaler::Tap> TSharpScaler::Taps(int side, int pictureSize) {
  const int m = Multiple(side, pictureSize);
  const long long big = static_cast<long long>(m) * pictureSize;  // the intermediate picture's side
  std::vector<Tap> taps(static_cast<std::size_t>(side));
  for (int x = 0; x < side; ++x) {
    // The centre of output pixel x in the intermediate picture, whose
    // pixel i has its centre at i + 0.5; the edges are padded.
    const double at = (x + 0.5) * static_cast<double>(big) / side - 0.5;
    long long i = static_cast<long long>(std::floor(at));
    double f = at - static_cast<double>(i);
    if (i < 0) {
      i = 0;
      f = 0;
    } else if (i >= big - 1) {
      i = big - 1;
      f = 0;
    }
    Tap t;
    t.a = static_cast<int>(i / m);
    t.b = static_cast<int>((i + 1 < big ? i + 1 : i) / m);
    t.w = t.a == t.b ? 0 : static_cast<std::uint32_t>(std::lround(f * 256));
    if (t.w == 0) t.b = t.a;
    if (t.w == 256) {
      t.a = t.b;
      t.w = 0;
    }
    taps[static_cast<std::size_t>(x)] = t;
  }
  return taps;
}

const std::uint32_t* TSharpScaler::Spread(const TBitmap& picture, int r, int keep) {
  for (int k = 0; k < 2; ++k) {
    if (rowOf_[k] == r) return rows_[k].data();
  }
  const int k = rowOf_[0] == keep ? 1 : 0;
  rowOf_[k] = r;
  std::uint32_t* row = rows_[k].data();
  const std::uint32_t* src = picture.Row(r);
  for (std::size_t x = 0; x < taps_.size(); ++x) {
    const Tap& t = taps_[x];
    row[x] = t.w ? Mix(src[t.a], src[t.b], t.w) : src[t.a];
  }
  return row;
}

void TSharpScaler::Scale(const TBitmap& picture, std::uint32_t* out, std::ptrdiff_t stride, int side) {
  if (side <= 0 || picture.Empty() || picture.Width() != picture.Height()) return;
  if (side != side_ || picture.Width() != pictureSize_) {
    side_ = side;
    pictureSize_ = picture.Width();
    taps_ = Taps(side, pictureSize_);
    for (auto& r : rows_) r.assign(static_cast<std::size_t>(side), 0);
  }
  // The picture's pixels may have changed since the last call.
  rowOf_[0] = rowOf_[1] = -1;
  auto* bytes = reinterpret_cast<unsigned char*>(out);
  for (int y = 0; y < side; ++y) {
    auto* dst = reinterpret_cast<std::uint32_t*>(bytes + static_cast<std::ptrdiff_t>(y) * stride);
    const Tap& t = taps_[static_cast<std::size_t>(y)];
    const std::uint32_t* a = Spread(picture, t.a, t.w ? t.b : -1);
    if (t.w == 0) {
      std::memcpy(dst, a, static_cast<std::size_t>(side) * sizeof(std::uint32_t));
      continue;
    }
    const std::uint32_t* b = Spread(picture, t.b, t.a);
    for (int x = 0; x < side; ++x) dst[x] = Mix(a[x], b[x], t.w);
  }
}

}  // namespace plat
