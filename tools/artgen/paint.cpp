/*
 * Supplies repeatable random numbers and turns colours into Cairo gradients, paths and rims. A
 * caller builds a path and then shades it: the fill helpers and panel_line keep that path, so
 * several can be stacked on one shape until the caller clears it. They also leave their source
 * colour set on the context. outline_silhouette skips Cairo's drawing calls and rewrites the
 * pixels, so it has to run after the artwork it should surround.
 */
#include "paint.hpp"

#include <pango/pangocairo.h>

#include <algorithm>
#include <vector>

namespace artgen {

// Nothing clamps t, so values outside 0..1 run past the end colours. Channels 0.2 and 0.6 at t =
// 0.25 give 0.3.
Rgb mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The state moves on by one fixed step per call, wrapping at 64 bits, and only the returned copy
// is scrambled. An extra draw in the middle of a sequence therefore shifts all later values.
std::uint64_t Rng::next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the largest
// result is just under 1.
double Rng::uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

double Rng::range(double lo, double hi) { return lo + (hi - lo) * uniform(); }

// Truncation gives the whole number: with n = 6, a draw of 0.99 becomes 5.94 and returns 5.
int Rng::below(int n) { return static_cast<int>(uniform() * n); }

Surface new_picture(int w, int h) {
  // Cairo clears new image surfaces to transparent black.
  return Surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
}

Context draw_on(cairo_surface_t* s) { return Context(cairo_create(s)); }

void set_colour(cairo_t* cr, Rgb c, double alpha) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void add_stop(cairo_pattern_t* p, double offset, Rgb c, double alpha) {
  cairo_pattern_add_color_stop_rgba(p, offset, c.r, c.g, c.b, alpha);
}

void fill_lit(cairo_t* cr, Rgb base, double light, double dark) {
  double x0, y0, x1, y1;
  cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
  cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
  add_stop(p, 0.0, lighten(base, light));
  add_stop(p, 0.45, base);
  add_stop(p, 1.0, darken(base, dark));
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  // The context holds its own reference to the pattern, so ours can be dropped here.
  cairo_pattern_destroy(p);
}

void fill_rounded_x(cairo_t* cr, Rgb base, double light, double dark) {
  double x0, y0, x1, y1;
  cairo_fill_extents(cr, &x0, &y0, &x1, &y1);
  // With equal y values the colour depends on x alone. A bar from x = 3 to 6.5 is brightest at 3 +
  // 0.3 * 3.5 = 4.05.
  cairo_pattern_t* p = cairo_pattern_create_linear(x0, 0, x1, 0);
  add_stop(p, 0.0, base);
  add_stop(p, 0.3, lighten(base, light));
  add_stop(p, 0.55, base);
  add_stop(p, 1.0, darken(base, dark));
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
}

void panel_line(cairo_t* cr, Rgb c, double width, double alpha) {
  set_colour(cr, c, alpha);
  cairo_set_line_width(cr, width);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke_preserve(cr);
}

void glow(cairo_t* cr, double x, double y, double radius, Rgb core, Rgb rim, double alpha) {
  cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, radius);
  add_stop(p, 0.0, core, alpha);
  add_stop(p, 0.35, mix(core, rim, 0.5), alpha * 0.85);
  add_stop(p, 1.0, rim, 0.0);
  cairo_set_source(cr, p);
  cairo_arc(cr, x, y, radius, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void mirrored_path(cairo_t* cr, double axis_x,
                   std::initializer_list<std::pair<double, double>> right_half) {
  cairo_new_sub_path(cr);
  for (auto [dx, y] : right_half) cairo_line_to(cr, axis_x + dx, y);
  std::vector<std::pair<double, double>> back(right_half.begin(), right_half.end());
  std::reverse(back.begin(), back.end());
  for (auto [dx, y] : back) {
    // Points on the axis were already placed on the way down, so the way back skips them.
    if (dx != 0) cairo_line_to(cr, axis_x - dx, y);
  }
  cairo_close_path(cr);
}

// The thickness is measured straight down: wing_y 10, tip_y 4 and thick 3 give a top edge of 10,
// 4, 10 and a lower edge of 13, 7, 13.
void chevron_path(cairo_t* cr, double axis_x, double wing_y, double tip_y, double half, double thick) {
  cairo_move_to(cr, axis_x - half, wing_y);
  cairo_line_to(cr, axis_x, tip_y);
  cairo_line_to(cr, axis_x + half, wing_y);
  cairo_line_to(cr, axis_x + half, wing_y + thick);
  cairo_line_to(cr, axis_x, tip_y + thick);
  cairo_line_to(cr, axis_x - half, wing_y + thick);
  cairo_close_path(cr);
}

void outline_silhouette(cairo_surface_t* s, Rgb rim, double alpha) {
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s);
  const int h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s) / 4;
  auto* px = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s));
  // Neighbours are read from this copy, because reading pixels already rimmed would spread the rim
  // further with each step.
  const std::vector<std::uint32_t> src(px, px + static_cast<std::size_t>(stride) * static_cast<std::size_t>(h));

  const int rr = static_cast<int>(rim.r * 255 + 0.5);
  const int rg = static_cast<int>(rim.g * 255 + 0.5);
  const int rb = static_cast<int>(rim.b * 255 + 0.5);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The rim's coverage is the densest alpha among the 3x3 neighbourhood:
      // a one-pixel dilation of the silhouette, laid under the picture.
      int cover = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          cover = std::max<int>(cover, static_cast<int>(src[static_cast<std::size_t>(ny * stride + nx)] >> 24));
        }
      }
      cover = static_cast<int>(cover * alpha + 0.5);
      const std::uint32_t p = src[static_cast<std::size_t>(y * stride + x)];
      const int sa = static_cast<int>(p >> 24);
      // Channels are premultiplied, so adding the rim scaled by this share cannot exceed 255 while
      // alpha and the rim's channels stay within 0..1. An opaque pixel has keep 0 and stays as it
      // was; an empty one beside it has keep 255 and takes the full rim.
      const int keep = 255 - sa;  // how much of the rim shows through
      auto over = [&](int shift, int rim_channel) {
        const int s_c = (p >> shift) & 0xFF;
        const int r_c = (rim_channel * cover + 127) / 255;
        return static_cast<std::uint32_t>(s_c + (r_c * keep + 127) / 255);
      };
      const std::uint32_t a = static_cast<std::uint32_t>(sa + (cover * keep + 127) / 255);
      px[y * stride + x] = (a << 24) | (over(16, rr) << 16) | (over(8, rg) << 8) | over(0, rb);
    }
  }
  cairo_surface_mark_dirty(s);
}

void text_path(cairo_t* cr, const std::string& text, const std::string& font, double cx,
               double cy) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* desc = pango_font_description_from_string(font.c_str());
  pango_layout_set_font_description(layout, desc);
  pango_layout_set_text(layout, text.c_str(), -1);
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  cairo_save(cr);
  // Subtracting the ink offset centres the visible glyphs, not the line box: cx 32, ink.x 1 and
  // width 40 start the layout at 11, so the ink spans 12 to 52.
  cairo_move_to(cr, cx - ink.x - ink.width / 2.0, cy - ink.y - ink.height / 2.0);
  pango_cairo_layout_path(cr, layout);
  cairo_restore(cr);
  pango_font_description_free(desc);
  g_object_unref(layout);
}

}  // namespace artgen
