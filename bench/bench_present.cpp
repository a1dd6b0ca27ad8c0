// What the software presenter costs per frame: the 640 x 640 picture scaled
// into a screen-sized buffer, smooth (Cairo, bilinear), pixel (Cairo, whole
// multiples, nearest) and sharp (TSharpScaler, filling the screen), at the
// sizes players' screens have.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <vector>

#include "platform/pictures/bitmap.h"
#include "platform/pictures/sharp_scale.h"
#include "stg/form_img.h"

namespace {

// The square is centred, and `side` is taken in target pixels; everything outside it is left
// untouched.
void ScaleInto(cairo_surface_t* target, const plat::TBitmap& pic, int side, bool nearest, int w, int h) {
  cairo_t* cr = cairo_create(target);
  // SOURCE overwrites instead of blending, so the last pass's pixels never show through.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  const int x = (w - side) / 2, y = (h - side) / 2;
  // Clipped before the transform, so the rectangle is in screen pixels. Without the clip, the
  // padded source would paint over the side bars too.
  cairo_rectangle(cr, x, y, side, side);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  const double k = static_cast<double>(side) / pic.Width();
  cairo_scale(cr, k, k);
  // Set after the scale, because Cairo ties a source to the transform in force at this call.
  cairo_set_source_surface(cr, pic.Surface(), 0, 0);
  // Bilinear samples at the border would otherwise mix in transparent black and darken the edge.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), nearest ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(target);
}

// Args: screen width, height, mode (0 smooth, 1 pixel, 2 sharp).
void BM_SoftwarePresent(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const int mode = static_cast<int>(state.range(2));
  const plat::TBitmap& pic = stg::FormImg().img_title;
  cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  int side = std::min(w, h);
  // Integer division rounds down to a whole multiple: for a 640-wide picture, 1080 gives 640, 1440
  // gives 1280 and 2160 gives 1920. A smaller screen keeps its side, which would otherwise become
  // 0.
  if (mode == 1 && side >= pic.Width()) side = side / pic.Width() * pic.Width();
  plat::TSharpScaler sharp;
  // The stride is in bytes, so rows are added before the cast and columns after it; 1920 x 1080
  // starts at row 0, column 420.
  auto* pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(screen) +
                                                  static_cast<std::ptrdiff_t>((h - side) / 2) *
                                                      cairo_image_surface_get_stride(screen)) +
                 (w - side) / 2;
  for (auto _ : state) {
    if (mode == 2) {
      sharp.Scale(pic, pixels, cairo_image_surface_get_stride(screen), side);
    } else {
      ScaleInto(screen, pic, side, mode == 1, w, h);
    }
    // Makes the compiler treat the pixels as read, so the writes stay in the timing.
    benchmark::ClobberMemory();
  }
  cairo_surface_destroy(screen);
  state.counters["side"] = side;
  state.SetLabel(mode == 0 ? "smooth" : mode == 1 ? "pixel" : "sharp");
}
BENCHMARK(BM_SoftwarePresent)
    ->Args({800, 640, 0})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 2})
    ->Args({2560, 1440, 0})
    ->Args({2560, 1440, 1})
    ->Args({2560, 1440, 2})
    ->Args({3840, 2160, 0})
    ->Args({3840, 2160, 1})
    ->Args({3840, 2160, 2})
    ->Unit(benchmark::kMillisecond);

}  // namespace
