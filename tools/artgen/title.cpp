// The title screen: the name lettered large over a black sky, the prompt to
// start, and a faceted fighter below.
#include "art.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace artgen {
namespace {

// A low-polygon fighter for the title: each facet one flat grey, lit from the
// upper left, with thin dark seams between facets.
struct Facet {
  std::vector<std::pair<double, double>> pts;  // right half; mirrored for the left
  double tone;                                  // 0 dark .. 1 light, before lighting
};

void draw_title_jet(cairo_t* cr) {
  const std::vector<Facet> facets = {
      // fuselage, nose to tail
      {{{0, 0}, {10, 42}, {0, 48}}, 0.78},
      {{{0, 48}, {10, 42}, {18, 92}, {0, 96}}, 0.62},
      {{{0, 96}, {18, 92}, {22, 150}, {0, 150}}, 0.55},
      {{{0, 150}, {22, 150}, {22, 232}, {0, 232}}, 0.5},
      {{{0, 232}, {22, 232}, {17, 268}, {0, 268}}, 0.42},
      // leading-edge extension
      {{{10, 42}, {32, 122}, {22, 130}, {18, 92}}, 0.7},
      // main wing, front and rear facets
      {{{22, 122}, {205, 206}, {22, 172}}, 0.66},
      {{{22, 172}, {205, 206}, {212, 226}, {22, 204}}, 0.46},
      // tailplanes
      {{{20, 214}, {98, 262}, {98, 278}, {20, 262}}, 0.56},
      // twin fins seen from above
      {{{12, 196}, {30, 252}, {27, 270}, {11, 242}}, 0.34},
  };
  const Rgb light = hex(0xD4D8DD), dark = hex(0x2D3238);
  for (const Facet& f : facets) {
    for (int side : {-1, 1}) {
      // The left half faces the light.
      const double tone = std::clamp(f.tone + (side < 0 ? 0.14 : -0.14), 0.0, 1.0);
      cairo_new_path(cr);
      for (auto [dx, y] : f.pts) cairo_line_to(cr, side * dx, y);
      cairo_close_path(cr);
      set_colour(cr, mix(dark, light, tone));
      cairo_fill_preserve(cr);
      set_colour(cr, hex(0x0C0E11), 0.55);
      cairo_set_line_width(cr, 1.2);
      cairo_stroke(cr);
    }
  }
  // Canopy: two facets of tinted glass.
  for (int side : {-1, 1}) {
    cairo_new_path(cr);
    cairo_move_to(cr, 0, 56);
    cairo_line_to(cr, side * 7.5, 76);
    cairo_line_to(cr, side * 7.5, 104);
    cairo_line_to(cr, 0, 114);
    cairo_close_path(cr);
    set_colour(cr, side < 0 ? hex(0x5C6C7E) : hex(0x39444F));
    cairo_fill(cr);
  }
  set_colour(cr, {1, 1, 1}, 0.55);
  cairo_move_to(cr, -1.5, 62);
  cairo_line_to(cr, -5.5, 78);
  cairo_line_to(cr, -5.5, 92);
  cairo_line_to(cr, -2.5, 78);
  cairo_close_path(cr);
  cairo_fill(cr);
  // Nozzles with a hint of afterburner.
  for (int side : {-1, 1}) {
    glow(cr, side * 10, 286, 16, hex(0xFFD27A), pal::orange, 0.8);
    cairo_rectangle(cr, side * 10 - 6, 266, 12, 16);
    set_colour(cr, hex(0x24282D));
    cairo_fill(cr);
    cairo_rectangle(cr, side * 10 - 4, 278, 8, 4);
    set_colour(cr, hex(0xFFB050));
    cairo_fill(cr);
  }
}

void draw_title_lettering(cairo_t* cr) {
  const char* font = "DejaVu Sans Bold 110px";
  const double cx = 320, cy = 150;
  // Blue glow: the title's outline stroked wide and faint, then narrower.
  for (double width : {26.0, 18.0, 12.0, 7.0}) {
    text_path(cr, "Skylance", font, cx, cy);
    set_colour(cr, hex(0x2E7DFF), 0.09);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
  }
  // Drop shadow, then the white letters with a cool tint toward the bottom.
  text_path(cr, "Skylance", font, cx + 4, cy + 5);
  set_colour(cr, hex(0x0A1830), 0.9);
  cairo_fill(cr);
  text_path(cr, "Skylance", font, cx, cy);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, cy - 60, 0, cy + 60);
  add_stop(p, 0, hex(0xFFFFFF));
  add_stop(p, 0.55, hex(0xFFFFFF));
  add_stop(p, 1, hex(0xC9DDF5));
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);

  // A lance of light under the name.
  cairo_pattern_t* beam = cairo_pattern_create_linear(60, 0, 580, 0);
  add_stop(beam, 0, pal::blue, 0);
  add_stop(beam, 0.5, pal::blue_light, 1);
  add_stop(beam, 1, pal::blue, 0);
  cairo_set_source(cr, beam);
  cairo_rectangle(cr, 60, 236, 520, 2);
  cairo_fill(cr);
  cairo_pattern_destroy(beam);

  text_path(cr, "Press Space or fire to start", "DejaVu Sans Bold 24px", 320, 282);
  set_colour(cr, hex(0xA9D2FF));
  cairo_fill(cr);
}

}  // namespace

Surface draw_title() {
  Surface s = new_picture(640, 640);
  Context c = draw_on(s.get());
  cairo_t* cr = c.get();
  set_colour(cr, {0, 0, 0});
  cairo_paint(cr);

  // A sparse, faint star field so the black has depth.
  Rng rng(0x5747ull);
  for (int i = 0; i < 70; ++i) {
    const double x = rng.range(0, 640), y = rng.range(0, 640);
    const double b = rng.range(0.15, 0.5);
    set_colour(cr, {b, b, b * 1.15});
    cairo_arc(cr, x, y, rng.chance(0.15) ? 1.2 : 0.7, 0, 2 * kPi);
    cairo_fill(cr);
  }

  draw_title_lettering(cr);

  cairo_save(cr);
  cairo_translate(cr, 330, 334);
  cairo_rotate(cr, 0.16);
  draw_title_jet(cr);
  cairo_restore(cr);
  return s;
}

}  // namespace artgen
