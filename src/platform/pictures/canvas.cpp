#include "platform/pictures/canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/text/text_layout.h"

namespace plat {

namespace {

void SetColor(cairo_t* cr, TAlphaColor argb, float opacity) {
  const TAlphaColor c = InPictureOrder(argb);
  cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                        ((c >> 24) & 0xFF) / 255.0 * opacity);
}

// The reach of a coordinate: 2^24 pixels either way, where a float still
// tells whole pixels apart. Nothing the game draws comes near it; beyond it
// (or not finite) a rectangle is no place to draw, and would overflow the
// pixel arithmetic here and Cairo's fixed-point coordinates.
constexpr float kPixelRange = 16777216.0f;
// Cairo's pattern coordinates are 16.16 fixed point: a source squeezed by
// more than this, or one whose point under the target's origin lies further
// out, fails the paint and leaves the target picture in an error state that
// ends all drawing on it. With headroom below the 32767 where that starts.
constexpr double kCairoRange = 16384.0;

bool InPixelRange(float v) { return std::fabs(v) <= kPixelRange; }  // false for NaN
bool InPixelRange(const TRectF& r) {
  return InPixelRange(r.Left) && InPixelRange(r.Top) && InPixelRange(r.Right) && InPixelRange(r.Bottom);
}
// A whole number; callers have checked the range.
bool Whole(float v) { return std::floor(v) == v; }

// Row arithmetic on premultiplied pixels, two channels at a time in the
// 0x00FF00FF lanes of a word (a channel times 256 still fits in its lane).
// Plain loops the compiler vectorises in optimised builds; their callers check
// the rows and lengths against both pictures first. They are kept out of line
// so that each is vectorised on its own, whatever its caller looks like.
// SKYLANCE_FAST_PIXELS (the release build's choice) also keeps them out of the
// sanitizers' bookkeeping and, with GCC, builds each a second time for
// processors with AVX2, picked at start where the processor has it: twice the
// pixels a step, the same integer arithmetic, so the same pixels (a loop so
// picked is called through the pick, never inlined; clang takes such a loop
// with neither attribute). The sanitizer build leaves it off, so that the
// tests check every pixel they touch.
#if SKYLANCE_FAST_PIXELS && !defined(__clang__)
#define SKYLANCE_PIXEL_LOOP __attribute__((no_sanitize("address", "undefined"), target_clones("avx2", "default")))
#elif SKYLANCE_FAST_PIXELS
#define SKYLANCE_PIXEL_LOOP __attribute__((noinline, no_sanitize("address", "undefined")))
#else
#define SKYLANCE_PIXEL_LOOP __attribute__((noinline))
#endif

SKYLANCE_PIXEL_LOOP void LerpRow(std::uint32_t* d, const std::uint32_t* a, const std::uint32_t* b, std::size_t n, std::uint32_t w256) {
  const std::uint32_t iw = 256 - w256;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t x = a[i], y = b[i];
    const std::uint32_t rb = (((x & 0xFF00FFu) * iw + (y & 0xFF00FFu) * w256 + 0x800080u) >> 8) & 0xFF00FFu;
    const std::uint32_t ag = (((x >> 8) & 0xFF00FFu) * iw + ((y >> 8) & 0xFF00FFu) * w256 + 0x800080u) & 0xFF00FF00u;
    d[i] = rb | ag;
  }
}

// (a + b + 1) / 2 in every channel, exactly.
SKYLANCE_PIXEL_LOOP void AverageRow(std::uint32_t* d, const std::uint32_t* a, const std::uint32_t* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) d[i] = (a[i] | b[i]) - (((a[i] ^ b[i]) & 0xFEFEFEFEu) >> 1);
}

// Premultiplied pixel times f / 255 in every channel, rounded.
inline std::uint32_t Mul255(std::uint32_t x, std::uint32_t f) {
  std::uint32_t rb = (x & 0xFF00FFu) * f + 0x800080u;
  rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  std::uint32_t ag = ((x >> 8) & 0xFF00FFu) * f + 0x800080u;
  ag = (ag + ((ag >> 8) & 0xFF00FFu)) & 0xFF00FF00u;
  return rb | ag;
}

// `s` over `d` at opacity op / 255. At full opacity one formula serves every
// pixel (a transparent one leaves `d` as it is, an opaque one replaces it),
// which the compiler vectorises; a flashing sprite skips its transparent
// pixels instead.
SKYLANCE_PIXEL_LOOP void OverRow(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, std::size_t n,
                                 std::uint32_t op) {
  if (op == 255) {
    for (std::size_t i = 0; i < n; ++i) d[i] = s[i] + Mul255(d[i], 255 - (s[i] >> 24));
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (s[i] == 0) continue;
    const std::uint32_t p = Mul255(s[i], op);
    d[i] = p + Mul255(d[i], 255 - (p >> 24));
  }
}

}  // namespace

TCanvas::TCanvas(TBitmap& target) : TCanvas(target, target.Width(), target.Height()) {}

void TCanvas::KeepHalfRows(TBitmap& picture) {
  picture.halfRows_.clear();
  if (picture.Empty() || picture.Height() < 2) return;
  cairo_surface_flush(picture.Surface());
  const auto w = static_cast<std::size_t>(picture.Width());
  picture.halfRows_.resize(w * static_cast<std::size_t>(picture.Height() - 1));
  for (int y = 0; y + 1 < picture.Height(); ++y) {
    AverageRow(picture.halfRows_.data() + static_cast<std::size_t>(y) * w, picture.Row(y), picture.Row(y + 1), w);
  }
}

TCanvas::TCanvas(TBitmap& target, int width, int height)
    : target_(target),
      limitW_(std::clamp(width, 0, target.Width())),
      limitH_(std::clamp(height, 0, target.Height())),
      cr_(cairo_create(target.Surface())) {
  target_.ForgetKept();
  if (limitW_ < target_.Width() || limitH_ < target_.Height()) {
    cairo_rectangle(cr_, 0, 0, limitW_, limitH_);
    cairo_clip(cr_);
  }
}

TCanvas::~TCanvas() {
  cairo_destroy(cr_);
  cairo_surface_flush(target_.Surface());
}

void TCanvas::FillRect(const TRectF& r, TAlphaColor color, float opacity) {
  if (r.Width() <= 0 || r.Height() <= 0 || opacity <= 0) return;
  SetColor(cr_, color, opacity);
  cairo_rectangle(cr_, r.Left, r.Top, r.Width(), r.Height());
  cairo_fill(cr_);
  // Covering the whole picture with an opaque colour makes it opaque, and
  // blending over an opaque picture keeps it so; later copies of it can then
  // skip blending altogether.
  if ((color >> 24) == 0xFF && opacity >= 1.0f && r.Left <= 0 && r.Top <= 0 &&
      r.Right >= static_cast<float>(target_.Width()) && r.Bottom >= static_cast<float>(target_.Height()) &&
      limitW_ == target_.Width() && limitH_ == target_.Height()) {
    target_.opaque_ = true;
  }
}

void TCanvas::DrawRectOutline(const TRectF& r, TAlphaColor color, float thickness, float opacity) {
  SetColor(cr_, color, opacity);
  cairo_set_line_width(cr_, thickness);
  cairo_set_dash(cr_, nullptr, 0, 0);
  cairo_rectangle(cr_, r.Left, r.Top, r.Width(), r.Height());
  cairo_stroke(cr_);
}

// A one-to-one copy of whole pixels from an opaque picture is a row copy; the
// title and every finished frame reach the window picture this way.
bool TCanvas::TryCopyRows(const TBitmap& picture, const TRectF& src, const TRectF& dst, float opacity) {
  if (!picture.Opaque() || opacity < 1.0f) return false;
  if (!Whole(src.Left) || !Whole(src.Top) || !Whole(dst.Left) || !Whole(dst.Top)) return false;
  if (src.Width() != dst.Width() || src.Height() != dst.Height()) return false;
  if (!Whole(src.Width()) || !Whole(src.Height())) return false;
  const int w = static_cast<int>(src.Width());
  const int h = static_cast<int>(src.Height());
  const int sx = static_cast<int>(src.Left), sy = static_cast<int>(src.Top);
  const int dx = static_cast<int>(dst.Left), dy = static_cast<int>(dst.Top);
  if (sx < 0 || sy < 0 || sx + w > picture.Width() || sy + h > picture.Height()) return false;
  if (dx < 0 || dy < 0 || dx + w > limitW_ || dy + h > limitH_) return false;
  cairo_surface_flush(target_.Surface());
  cairo_surface_flush(picture.Surface());
  for (int y = 0; y < h; ++y) {
    std::memcpy(target_.Row(dy + y) + dx, picture.Row(sy + y) + sx, static_cast<std::size_t>(w) * 4);
  }
  cairo_surface_mark_dirty(target_.Surface());
  return true;
}

// Small one-to-one draws at whole pixels: the sprites, every frame, hundreds
// of them. Blended here directly; the general path's setup costs more than a
// 16 x 16 bullet's pixels. Large pictures go to the general path, whose
// vector code blends wide areas faster, unless their spans were found: the
// cloud layer is three quarters holes, which the spans step over. At full
// opacity this blend is the general path's to the bit; below it, it may be a
// step off, so a large picture drawn translucent keeps the general path.
bool TCanvas::TryBlit(const TBitmap& picture, const TRectF& src, const TRectF& dst, float opacity) {
  if (!Whole(src.Left) || !Whole(src.Top) || !Whole(dst.Left) || !Whole(dst.Top)) return false;
  if (src.Width() != dst.Width() || src.Height() != dst.Height()) return false;
  const auto op = static_cast<std::uint32_t>(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 255.0f));
  const bool spans = picture.HasSpans();
  if (!Whole(src.Width()) || !Whole(src.Height())) return false;
  if (src.Width() * src.Height() > 128 * 128 && !(spans && op == 255)) return false;
  int w = static_cast<int>(src.Width()), h = static_cast<int>(src.Height());
  int sx = static_cast<int>(src.Left), sy = static_cast<int>(src.Top);
  int dx = static_cast<int>(dst.Left), dy = static_cast<int>(dst.Top);
  if (sx < 0 || sy < 0 || sx + w > picture.Width() || sy + h > picture.Height()) return false;
  // Clip to the part drawn in.
  if (dx < 0) { w += dx; sx -= dx; dx = 0; }
  if (dy < 0) { h += dy; sy -= dy; dy = 0; }
  w = std::min(w, limitW_ - dx);
  h = std::min(h, limitH_ - dy);
  if (w <= 0 || h <= 0) return true;
  cairo_surface_flush(target_.Surface());
  cairo_surface_flush(picture.Surface());
  for (int y = 0; y < h; ++y) {
    std::uint32_t* out = target_.Row(dy + y) + dx;
    const std::uint32_t* in = picture.Row(sy + y) + sx;
    if (!spans) {
      OverRow(out, in, static_cast<std::size_t>(w), op);
      continue;
    }
    // Only the words 0 between the runs are stepped over, which blending
    // leaves as they are at any opacity.
    for (const TSpan& run : picture.Spans(sy + y)) {
      const int b = std::max(run.begin - sx, 0), e = std::min(run.end - sx, w);
      if (b < e) OverRow(out + b, in + b, static_cast<std::size_t>(e - b), op);
    }
  }
  cairo_surface_mark_dirty(target_.Surface());
  return true;
}

// An opaque picture drawn with linear sampling, stretched or shifted only
// vertically: each destination row is one blend of two source rows. The
// scrolling backdrop sits at half-pixel rows every other frame, and a general
// bilinear resampler spends far more on that than the frame can afford.
// Sampling follows the general path: a destination row's centre maps into the
// source, the two nearest rows are blended, rows beyond the picture repeat its
// edge row, and a fractional top or bottom edge covers its row partly.
bool TCanvas::TryVerticalResample(const TBitmap& picture, const TRectF& src, const TRectF& dst, float opacity,
                                  bool highSpeed) {
  if (highSpeed || !picture.Opaque() || opacity < 1.0f) return false;
  if (src.Width() != dst.Width() || !Whole(src.Width()) || !Whole(src.Left) || !Whole(dst.Left)) return false;
  const int w = static_cast<int>(src.Width());
  const int sx = static_cast<int>(src.Left), dx = static_cast<int>(dst.Left);
  if (sx < 0 || sx + w > picture.Width() || dx < 0 || dx + w > limitW_) return false;

  cairo_surface_flush(target_.Surface());
  cairo_surface_flush(picture.Surface());
  const double scale = static_cast<double>(src.Height()) / dst.Height();
  const int y0 = std::max(0, static_cast<int>(std::floor(dst.Top)));
  const int y1 = std::min(limitH_, static_cast<int>(std::ceil(dst.Bottom)));
  const std::size_t n = static_cast<std::size_t>(w);
  std::vector<std::uint32_t> row;  // only rows that a fractional edge covers partly need it
  for (int y = y0; y < y1; ++y) {
    const double cover = std::min<double>(y + 1, dst.Bottom) - std::max<double>(y, dst.Top);
    if (cover <= 0) continue;
    const double t = src.Top + (y + 0.5 - dst.Top) * scale - 0.5;
    const double r = std::floor(t);
    const auto weight = static_cast<std::uint32_t>(std::lround((t - r) * 256));
    // Clamped before the cast: a steep squeeze maps the edge rows far beyond
    // the picture.
    const double last = picture.Height() - 1;
    const int ra = static_cast<int>(std::clamp(r, 0.0, last));
    const int rb = static_cast<int>(std::clamp(r + 1, 0.0, last));
    const std::uint32_t* a = picture.Row(ra) + sx;
    const std::uint32_t* b = picture.Row(rb) + sx;
    std::uint32_t* out = target_.Row(y) + dx;
    const auto coverage = static_cast<std::uint32_t>(std::lround(std::min(cover, 1.0) * 256));
    if (coverage < 256) row.resize(n);
    std::uint32_t* into = coverage >= 256 ? out : row.data();
    if (weight == 0 || ra == rb) {
      std::memcpy(into, a, n * 4);
    } else if (weight >= 256) {
      std::memcpy(into, b, n * 4);
    } else if (weight == 128 && rb == ra + 1 && picture.HasHalfRows()) {
      std::memcpy(into, picture.HalfRow(ra) + sx, n * 4);
    } else if (weight == 128) {
      AverageRow(into, a, b, n);
    } else {
      LerpRow(into, a, b, n, weight);
    }
    if (coverage < 256) LerpRow(out, out, row.data(), n, coverage);
  }
  cairo_surface_mark_dirty(target_.Surface());
  return true;
}

void TCanvas::DrawBitmap(const TBitmap& picture, const TRectF& src, const TRectF& dst, float opacity,
                         bool highSpeed) {
  if (picture.Empty() || !(opacity > 0) || !InPixelRange(src) || !InPixelRange(dst)) return;
  if (!(src.Width() > 0 && src.Height() > 0 && dst.Width() > 0 && dst.Height() > 0)) return;
  const double scaleX = static_cast<double>(src.Width()) / dst.Width();  // source pixels per target pixel
  const double scaleY = static_cast<double>(src.Height()) / dst.Height();
  if (scaleX > kCairoRange || scaleY > kCairoRange) return;  // a sliver of a destination, too
  if (TryCopyRows(picture, src, dst, opacity)) return;
  if (TryBlit(picture, src, dst, opacity)) return;
  if (TryVerticalResample(picture, src, dst, opacity, highSpeed)) return;

  // Cairo cannot place a source whose point under the target's origin lies
  // that far out; nothing the game draws comes near it.
  if (std::fabs(src.Left - dst.Left * scaleX) > kCairoRange || std::fabs(src.Top - dst.Top * scaleY) > kCairoRange) {
    return;
  }
  cairo_save(cr_);
  cairo_rectangle(cr_, dst.Left, dst.Top, dst.Width(), dst.Height());
  cairo_clip(cr_);
  cairo_translate(cr_, dst.Left, dst.Top);
  cairo_scale(cr_, static_cast<double>(dst.Width()) / src.Width(),
              static_cast<double>(dst.Height()) / src.Height());
  cairo_set_source_surface(cr_, picture.Surface(), -static_cast<double>(src.Left),
                           -static_cast<double>(src.Top));
  cairo_pattern_t* pat = cairo_get_source(cr_);
  cairo_pattern_set_filter(pat, highSpeed ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
  cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
  if (opacity >= 1.0f) {
    cairo_paint(cr_);
  } else {
    cairo_paint_with_alpha(cr_, opacity);
  }
  cairo_restore(cr_);
}

void TCanvas::FillGlow(TPointF centre, float radius, TAlphaColor color, float opacity) {
  if (radius <= 0 || opacity <= 0) return;
  const TAlphaColor c = InPictureOrder(color);
  const double r = ((c >> 16) & 0xFF) / 255.0, g = ((c >> 8) & 0xFF) / 255.0, b = (c & 0xFF) / 255.0;
  cairo_pattern_t* glow = cairo_pattern_create_radial(centre.X, centre.Y, 0, centre.X, centre.Y, radius);
  cairo_pattern_add_color_stop_rgba(glow, 0, r, g, b, opacity);
  cairo_pattern_add_color_stop_rgba(glow, 1, r, g, b, 0);
  cairo_save(cr_);
  cairo_set_source(cr_, glow);
  cairo_arc(cr_, centre.X, centre.Y, radius, 0, 2 * 3.14159265358979323846);
  cairo_fill(cr_);
  cairo_restore(cr_);
  cairo_pattern_destroy(glow);
}

void TCanvas::DrawText(const TTextLayout& layout) {
  layout.Render(cr_);
}

}  // namespace plat
