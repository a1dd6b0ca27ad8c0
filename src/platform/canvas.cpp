/*
 * Draws rectangles, pictures and text onto a bitmap through a Cairo context that lives as long as
 * the canvas. Pictures take one of two paths: a plain row copy when nothing needs blending or
 * scaling, otherwise a clipped and scaled Cairo paint. The bitmap's opaque mark, set by a full
 * opaque fill, is what later lets that bitmap be copied by rows.
 */
#include "platform/canvas.h"

#include <cairo.h>

#include <cmath>
#include <cstring>

#include "platform/text_layout.h"

namespace plat {

namespace {

// The colour is 0xAARRGGBB, and opacity multiplies its alpha: 0x80FF0000 at 0.5 gives full red
// with an alpha of about 0.25.
void SetColor(cairo_t* cr, TAlphaColor c, float opacity) {
  cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                        ((c >> 24) & 0xFF) / 255.0 * opacity);
}

bool Whole(float v) { return std::floor(v) == v; }

}  // namespace

TCanvas::TCanvas(TBitmap& target) : target_(target), cr_(cairo_create(target.Surface())) {}

// The context goes first, then the flush completes pending drawing so that the bitmap's rows can
// be read directly.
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
      r.Right >= static_cast<float>(target_.Width()) && r.Bottom >= static_cast<float>(target_.Height())) {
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
  // Each test below rules out a case where copied bytes would differ from a blended, scaled or
  // clipped paint; false sends the caller to Cairo.
  if (!picture.Opaque() || opacity < 1.0f) return false;
  if (!Whole(src.Left) || !Whole(src.Top) || !Whole(dst.Left) || !Whole(dst.Top)) return false;
  if (src.Width() != dst.Width() || src.Height() != dst.Height()) return false;
  if (!Whole(src.Width()) || !Whole(src.Height())) return false;
  const int w = static_cast<int>(src.Width());
  const int h = static_cast<int>(src.Height());
  const int sx = static_cast<int>(src.Left), sy = static_cast<int>(src.Top);
  const int dx = static_cast<int>(dst.Left), dy = static_cast<int>(dst.Top);
  // memcpy does no clipping, so both rectangles must lie wholly inside their bitmaps.
  if (sx < 0 || sy < 0 || sx + w > picture.Width() || sy + h > picture.Height()) return false;
  if (dx < 0 || dy < 0 || dx + w > target_.Width() || dy + h > target_.Height()) return false;
  // Cairo must finish its own drawing before the rows are touched directly, and must be told
  // afterwards that they changed.
  cairo_surface_flush(target_.Surface());
  cairo_surface_flush(picture.Surface());
  for (int y = 0; y < h; ++y) {
    std::memcpy(target_.Row(dy + y) + dx, picture.Row(sy + y) + sx, static_cast<std::size_t>(w) * 4);
  }
  cairo_surface_mark_dirty(target_.Surface());
  return true;
}

void TCanvas::DrawBitmap(const TBitmap& picture, const TRectF& src, const TRectF& dst, float opacity,
                         bool highSpeed) {
  if (picture.Empty() || src.Width() <= 0 || src.Height() <= 0 || dst.Width() <= 0 || dst.Height() <= 0 ||
      opacity <= 0) {
    return;
  }
  if (TryCopyRows(picture, src, dst, opacity)) return;

  // The clip and transform below belong to this picture only; the matching restore keeps them out
  // of later drawing.
  cairo_save(cr_);
  cairo_rectangle(cr_, dst.Left, dst.Top, dst.Width(), dst.Height());
  cairo_clip(cr_);
  // Maps the source rectangle onto the target one. With src at (10, 20) sized 40x40 and dst at
  // (100, 50) sized 80x80, the scale is 2 and picture pixel (30, 40) lands at (140, 90).
  cairo_translate(cr_, dst.Left, dst.Top);
  cairo_scale(cr_, static_cast<double>(dst.Width()) / src.Width(),
              static_cast<double>(dst.Height()) / src.Height());
  cairo_set_source_surface(cr_, picture.Surface(), -static_cast<double>(src.Left),
                           -static_cast<double>(src.Top));
  cairo_pattern_t* pat = cairo_get_source(cr_);
  cairo_pattern_set_filter(pat, highSpeed ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
  // Repeats the border pixels, so smooth scaling at the picture's edge does not blend in
  // transparency from outside it.
  cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
  if (opacity >= 1.0f) {
    cairo_paint(cr_);
  } else {
    cairo_paint_with_alpha(cr_, opacity);
  }
  cairo_restore(cr_);
}

void TCanvas::DrawText(const TTextLayout& layout) { layout.Render(cr_); }

}  // namespace plat
