// The desktop icon: the player's fighter, drawn by the same code as its
// sprite, on a dark rounded square of night sky. Each size is drawn afresh
// from the vectors rather than scaled from one big picture, so the small
// ones stay sharp.
#include "art.hpp"

#include <algorithm>
#include <cmath>

namespace artgen {
namespace {

void rounded_square(cairo_t* cr, double x, double y, double side, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + side - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + side - r, y + side - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + side - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 1.5 * kPi);
  cairo_close_path(cr);
}

// The ship's ink box in its 64 x 64 design units, rim and engine glow included.
constexpr double kShipLeft = 2, kShipTop = 2, kShipRight = 62, kShipBottom = 64;

}  // namespace

const std::vector<int>& icon_sizes() {
  static const std::vector<int> sizes = {16, 22, 24, 32, 48, 64, 128, 256};
  return sizes;
}

Surface draw_icon(int size) {
  const double n = size;
  // Small icons use every pixel; large ones keep the usual margin around the tile.
  const double margin = std::floor(n / 32);
  const double side = n - 2 * margin;

  Surface icon = new_picture(size, size);
  Context c = draw_on(icon.get());
  cairo_t* cr = c.get();

  // The tile: night sky, lighter at the top, with a faint glow where the
  // ship flies and a thin lit edge along the top at large sizes.
  rounded_square(cr, margin, margin, side, side * 0.22);
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, margin, 0, margin + side);
  add_stop(sky, 0, hex(0x23406A));
  add_stop(sky, 1, hex(0x0A1424));
  cairo_set_source(cr, sky);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(sky);
  cairo_save(cr);
  cairo_clip_preserve(cr);
  glow(cr, n / 2, n * 0.55, side * 0.48, hex(0x2A5A8C), hex(0x17304F), 0.7);
  cairo_restore(cr);
  if (size >= 48) {
    set_colour(cr, pal::blue_light, 0.18);
    cairo_set_line_width(cr, n / 128);
    cairo_stroke(cr);
  }
  cairo_new_path(cr);

  // The ship on a layer of its own, since its rim is laid around whatever
  // is on the surface it is drawn onto.
  const double fill = size <= 24 ? 0.94 : 0.82;  // share of the tile the ship spans
  const double k = side * fill / std::max(kShipRight - kShipLeft, kShipBottom - kShipTop);
  Surface ship = new_picture(size, size);
  {
    Context sc = draw_on(ship.get());
    cairo_translate(sc.get(), n / 2 - k * (kShipLeft + kShipRight) / 2,
                    n / 2 - k * (kShipTop + kShipBottom) / 2);
    cairo_scale(sc.get(), k, k);
    paint_player(sc.get(), ship.get());
  }
  cairo_set_source_surface(cr, ship.get(), 0, 0);
  cairo_paint(cr);
  return icon;
}

}  // namespace artgen
