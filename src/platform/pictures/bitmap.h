#pragma once
// A 32-bit ARGB picture with alpha. Pixels live in a Cairo image surface
// (premultiplied, native-endian 0xAARRGGBB words), so the window, the headless
// runs and the tests all see the very same pixels. A web build keeps red and
// blue the other way round (see kRedBlueSwapped).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/pictures/geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace plat {

#ifndef SKYLANCE_RGBA_PIXELS
#define SKYLANCE_RGBA_PIXELS 0
#endif
// Whether pictures hold red where Cairo's ARGB words hold blue, and blue
// where they hold red: then a pixel's bytes lie in memory as R, G, B, A, the
// order a web page's canvas takes, and a finished frame goes to it as it is
// rather than converted, every frame. Drawing treats the channels alike and
// never knows; each colour that enters a picture, and each pixel that leaves
// one (a PNG file, Pixel()), passes through InPictureOrder.
inline constexpr bool kRedBlueSwapped = SKYLANCE_RGBA_PIXELS != 0;

// An ARGB colour or premultiplied pixel in the order pictures hold it, and
// back (the swap is its own inverse).
constexpr std::uint32_t InPictureOrder(std::uint32_t argb) {
  if (!kRedBlueSwapped) return argb;
  return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

// A picture that cannot be decoded or written. Carries the picture's name.
class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A run of one picture row, columns [begin, end).
struct TSpan {
  int begin;
  int end;
};

class TBitmap {
 public:
  TBitmap() = default;
  // A fully transparent picture; width and height must be positive.
  TBitmap(int width, int height);
  ~TBitmap();
  TBitmap(TBitmap&& other) noexcept;
  TBitmap& operator=(TBitmap&& other) noexcept;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  // Decodes a PNG held in memory; `name` only labels the error.
  // Once `stop` is set, the decoding stops at its next read and throws.
  static TBitmap DecodePng(std::span<const std::uint8_t> png, const std::string& name,
                           const std::atomic<bool>* stop = nullptr);

  bool Empty() const { return surface_ == nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // True when every pixel has alpha 255; lets copies of it skip blending.
  // A flag, not a scan: kept by Clear and by TCanvas's drawing, but NOT by
  // writes through Row() (see there).
  bool Opaque() const { return opaque_; }

  // Finds, row by row, the runs that hold every pixel but the fully
  // transparent word 0 (gaps narrower than kSpanGap are bridged: a run costs
  // more than a few transparent pixels); until the pixels change, TCanvas
  // blends the picture over those alone. For pictures drawn often and never
  // drawn on, such as the layers and sprites: any change of the pixels (a
  // canvas opened on the picture, Clear, MarkDirty) forgets them.
  void FindSpans();
  static constexpr int kSpanGap = 8;
  // Whether FindSpans' runs are current.
  bool HasSpans() const { return !spanStart_.empty(); }
  // Row `y`'s runs, left to right (0..Height()-1, unchecked; HasSpans() must
  // hold). None for a row that is wholly transparent.
  std::span<const TSpan> Spans(int y) const {
    const auto row = static_cast<std::size_t>(y);
    return {spans_.data() + spanStart_[row], spanStart_[row + 1] - spanStart_[row]};
  }

  // Rows half way between each row and the next ((a + b + 1) / 2 in every
  // channel), made once by TCanvas::KeepHalfRows for a picture drawn at
  // half-row offsets, such as the backdrop that scrolls half a row a frame:
  // drawing it there is then a copy. Forgotten, like the spans, when the
  // pixels change.
  bool HasHalfRows() const { return !halfRows_.empty(); }
  // Between rows `y` and `y` + 1 (0..Height()-2, unchecked; HasHalfRows()).
  const std::uint32_t* HalfRow(int y) const {
    return halfRows_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
  }

  // Straight (not premultiplied) 0xAARRGGBB of one pixel; 0 outside.
  TAlphaColor Pixel(int x, int y) const;
  // Row `y` (0..Height()-1, unchecked) as Width() premultiplied 0xAARRGGBB
  // words; rows lie Stride() bytes apart. Read or write only while no TCanvas
  // is open on the picture (a canvas hands its pixels back when it ends).
  // Writing through it is a contract in three parts: every word must stay
  // premultiplied (no colour channel above its alpha); call MarkDirty()
  // afterwards, or Cairo may draw from a stale copy; and call RecheckOpaque()
  // afterwards whenever the writes may have changed whether every alpha is
  // 255, since Opaque() does not follow them: a picture still flagged opaque
  // after a translucent pixel was written is copied without blending, and one
  // made opaque by hand is blended for nothing.
  const std::uint32_t* Row(int y) const {
    return reinterpret_cast<const std::uint32_t*>(data_ + static_cast<std::ptrdiff_t>(y) * stride_);
  }
  std::uint32_t* Row(int y) { return reinterpret_cast<std::uint32_t*>(data_ + static_cast<std::ptrdiff_t>(y) * stride_); }
  int Stride() const { return stride_; }

  void Clear(TAlphaColor color);
  // Writes the picture as PNG; throws PictureError naming the path on failure.
  void SavePng(const std::string& path) const;

  // For the platform layer only: the Cairo surface behind the picture.
  cairo_surface_t* Surface() const { return surface_; }
  // Tells Cairo that pixels were written through Row(), and forgets the
  // spans and half rows.
  void MarkDirty();
  // Scans every pixel and sets Opaque() from what it finds.
  void RecheckOpaque();

 private:
  friend class TCanvas;  // keeps opaque_ current as it draws, forgets what was kept, makes half rows
  explicit TBitmap(cairo_surface_t* adopted);
  void Adopt(cairo_surface_t* s);
  // Swaps red and blue in every pixel where kRedBlueSwapped; nothing elsewhere.
  void SwapRedBlue();
  void ForgetSpans() {
    spans_.clear();
    spanStart_.clear();
  }
  // Forgets all that was found from the pixels: spans and half rows.
  void ForgetKept() {
    ForgetSpans();
    halfRows_.clear();
  }

  cairo_surface_t* surface_ = nullptr;
  unsigned char* data_ = nullptr;  // the surface's pixels; fixed for its life
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  bool opaque_ = false;
  std::vector<TSpan> spans_;             // FindSpans' runs, row 0 first
  std::vector<std::size_t> spanStart_;   // row y's runs: [spanStart_[y], spanStart_[y + 1]); empty: none found
  std::vector<std::uint32_t> halfRows_;  // Height() - 1 rows of Width() words; empty: none made
};

}  // namespace plat
