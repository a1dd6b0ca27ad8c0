// The craft, seen from above: the player's fighter (nose up, toward row 0)
// and the enemies (nose down, flying at the player). Light always comes from
// the upper left, whichever way the craft points. Engine glows go on after
// the dark silhouette rim so the rim never dulls them.
#include "art.hpp"

#include <cmath>
#include <tuple>
#include <utility>

namespace artgen {
namespace {

void ellipse_path(cairo_t* cr, double cx, double cy, double rx, double ry) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  cairo_restore(cr);
}

void round_rect_path(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 1.5 * kPi);
  cairo_close_path(cr);
}

// Glass lit from the upper left: pale where the light hits, deep at the rim.
void fill_glass(cairo_t* cr, double cx, double cy, double r, Rgb light, Rgb mid, Rgb deep) {
  cairo_pattern_t* p = cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.45, r * 0.05, cx, cy, r);
  add_stop(p, 0, light);
  add_stop(p, 0.45, mid);
  add_stop(p, 1, deep);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
}

// Engine light seen from behind: a soft halo with a hot core.
void engine_glow(cairo_t* cr, double x, double y, double r, Rgb hot, Rgb rim) {
  glow(cr, x, y, r, rim, rim, 0.55);
  glow(cr, x, y, r * 0.6, hot, rim, 1.0);
}

// Flat plate riveted onto a hull: bevelled light on the top-left edges.
void armour_plate(cairo_t* cr, double x, double y, double w, double h, Rgb base) {
  cairo_rectangle(cr, x, y, w, h);
  fill_lit(cr, base, 0.25, 0.2);
  cairo_new_path(cr);
  set_colour(cr, lighten(base, 0.35), 0.9);
  cairo_rectangle(cr, x, y, w, 1);
  cairo_rectangle(cr, x, y, 1, h);
  cairo_fill(cr);
  set_colour(cr, darken(base, 0.45), 0.9);
  cairo_rectangle(cr, x, y + h - 1, w, 1);
  cairo_rectangle(cr, x + w - 1, y, 1, h);
  cairo_fill(cr);
}

// Runs `paint` clipped to the current path, so stripes and highlights stay
// on the part they decorate. The path is left in place for an edge line.
template <typename Paint>
void within_path(cairo_t* cr, Paint paint) {
  cairo_path_t* outline = cairo_copy_path(cr);
  cairo_save(cr);
  cairo_clip(cr);
  paint();
  cairo_restore(cr);
  cairo_new_path(cr);
  cairo_append_path(cr, outline);
  cairo_path_destroy(outline);
}

void band(cairo_t* cr, double x0, double y0, double x1, double y1, double width, Rgb c,
          double alpha = 1.0) {
  set_colour(cr, c, alpha);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_stroke(cr);
}

}  // namespace

// The player's fighter: pale grey and white, blue canopy and wing tips, twin
// engines. The body sits in the middle (the hit box is x 16-48, y 18-52);
// only the swept wings reach out further.
Surface draw_player() {
  Surface s = new_picture(64, 64);
  Context c = draw_on(s.get());
  paint_player(c.get(), s.get());
  return s;
}

void paint_player(cairo_t* cr, cairo_surface_t* s) {
  const double ax = 32;

  // Swept wings, with blue tips and a bright leading edge.
  mirrored_path(cr, ax, {{5, 23}, {28.5, 42}, {28.5, 48}, {6, 46}});
  fill_lit(cr, pal::steel, 0.4, 0.3);
  within_path(cr, [&] {
    for (int side : {-1, 1}) {
      band(cr, ax + side * 26.2, 36, ax + side * 26.2, 50, 4, pal::blue);
      band(cr, ax + side * 5, 23.6, ax + side * 29, 43.2, 1.6, pal::white, 0.9);
      band(cr, ax + side * 7, 44.5, ax + side * 24, 45.8, 1, pal::deep, 0.5);
    }
  });
  cairo_new_path(cr);

  // Tailplanes.
  mirrored_path(cr, ax, {{5, 46}, {14.5, 53}, {14.5, 57}, {5, 56}});
  fill_lit(cr, pal::steel, 0.3, 0.3);
  cairo_new_path(cr);

  // Engine nacelles.
  for (int side : {-1, 1}) {
    round_rect_path(cr, ax + side * 4 - 3.5, 36, 7, 20, 2.5);
    fill_rounded_x(cr, pal::gunmetal, 0.45, 0.4);
    cairo_new_path(cr);
    cairo_rectangle(cr, ax + side * 4 - 2.5, 54, 5, 3);
    set_colour(cr, pal::deep);
    cairo_fill(cr);
  }

  // Fuselage.
  mirrored_path(cr, ax, {{0, 3}, {2, 7}, {3.6, 13}, {5, 21}, {6, 29}, {6.5, 42}, {5, 50}, {2.5, 54}});
  fill_rounded_x(cr, pal::pale, 0.6, 0.35);
  panel_line(cr, pal::gunmetal, 0.6, 0.5);
  cairo_new_path(cr);
  // Air intakes beside the cockpit.
  for (int side : {-1, 1}) {
    cairo_rectangle(cr, ax + side * 6.2 - (side < 0 ? 1.8 : 0), 26, 1.8, 7);
    set_colour(cr, pal::deep);
    cairo_fill(cr);
  }
  // Blue chevron on the spine.
  chevron_path(cr, ax, 38, 34, 4, 2.5);
  set_colour(cr, pal::blue);
  cairo_fill(cr);

  // Canopy.
  ellipse_path(cr, ax, 19, 3.3, 7);
  fill_glass(cr, ax, 19, 7, pal::blue_light, pal::blue, pal::blue_dark);
  panel_line(cr, pal::blue_dark, 0.7, 0.8);
  cairo_new_path(cr);
  ellipse_path(cr, ax - 1.1, 16, 0.9, 2.4);
  set_colour(cr, {1, 1, 1}, 0.85);
  cairo_fill(cr);

  outline_silhouette(s, pal::ink);

  // Engine glow at the bottom.
  for (int side : {-1, 1}) {
    engine_glow(cr, ax + side * 4, 58.5, 4.5, hex(0xEFFBFF), pal::cyan);
  }
}

// Enemy 1: a white fighter with blue stripes, nose down, red engine glows at
// its tail (the top of the picture).
Surface draw_enemy_fighter() {
  Surface s = new_picture(64, 64);
  Context c = draw_on(s.get());
  cairo_t* cr = c.get();
  const double ax = 32;

  // Tail fins at the rear.
  mirrored_path(cr, ax, {{4, 9}, {13, 5}, {14, 9}, {5, 16}});
  fill_lit(cr, pal::pale, 0.3, 0.35);
  cairo_new_path(cr);

  // Wings swept back toward the tail.
  mirrored_path(cr, ax, {{5, 19}, {28.5, 15}, {28.5, 22}, {6, 45}});
  fill_lit(cr, pal::white, 0.2, 0.38);
  within_path(cr, [&] {
    for (int side : {-1, 1}) {
      band(cr, ax + side * 6.5, 40, ax + side * 29, 17, 2.6, pal::blue);
      band(cr, ax + side * 24, 14, ax + side * 24, 26, 1.5, pal::blue);
    }
  });
  panel_line(cr, pal::steel, 0.6, 0.6);
  cairo_new_path(cr);

  // Fuselage from the engines (top) to the nose (bottom).
  mirrored_path(cr, ax, {{4, 7}, {6, 12}, {6.5, 30}, {6, 42}, {4, 51}, {1.6, 58}, {0, 61}});
  fill_rounded_x(cr, pal::white, 0.3, 0.4);
  within_path(cr, [&] { band(cr, ax, 8, ax, 40, 2.4, pal::blue); });
  cairo_new_path(cr);
  for (int side : {-1, 1}) {
    cairo_rectangle(cr, ax + side * 2.5 - 1.6, 6, 3.2, 4);
    set_colour(cr, pal::deep);
    cairo_fill(cr);
  }

  // Cockpit near the nose.
  ellipse_path(cr, ax, 47, 2.7, 5);
  fill_glass(cr, ax, 47, 5, hex(0x6FA8E8), pal::blue_dark, hex(0x081A38));
  cairo_new_path(cr);

  outline_silhouette(s.get(), pal::ink);
  for (int side : {-1, 1}) engine_glow(cr, ax + side * 2.5, 5.5, 4.5, hex(0xFFE0B0), pal::red);
  return s;
}

// Enemy 2: a faceted white diamond with two green pods and a blue exhaust.
Surface draw_enemy_diamond() {
  Surface s = new_picture(64, 64);
  Context c = draw_on(s.get());
  cairo_t* cr = c.get();
  const double ax = 32, cy = 31;
  const double top = 9, bottom = 60, half = 21;

  // Struts to the pods.
  cairo_rectangle(cr, 10, cy - 2, 44, 4);
  fill_lit(cr, pal::steel, 0.3, 0.3);
  cairo_new_path(cr);
  for (int side : {-1, 1}) {
    ellipse_path(cr, ax + side * 24, cy, 5.5, 11);
    fill_glass(cr, ax + side * 24, cy, 11, pal::green_light, pal::green, pal::green_dark);
    panel_line(cr, pal::green_dark, 0.7, 0.8);
    cairo_new_path(cr);
    // A gun at the front of each pod.
    cairo_rectangle(cr, ax + side * 24 - 1, cy + 10, 2, 4);
    set_colour(cr, pal::deep);
    cairo_fill(cr);
  }

  // Four flat facets around the centre, the upper-left one catching the light.
  const double pts[4][2] = {{ax, top}, {ax + half, cy}, {ax, bottom}, {ax - half, cy}};
  const Rgb tones[4] = {hex(0xDCE1E7), hex(0xA9B2BC), hex(0xC3CAD2), hex(0xF6F8FA)};
  for (int i = 0; i < 4; ++i) {
    const auto& a = pts[i];
    const auto& b = pts[(i + 1) % 4];
    cairo_move_to(cr, ax, cy);
    cairo_line_to(cr, a[0], a[1]);
    cairo_line_to(cr, b[0], b[1]);
    cairo_close_path(cr);
    set_colour(cr, tones[i]);
    cairo_fill_preserve(cr);
    panel_line(cr, pal::gunmetal, 0.6, 0.55);
    cairo_new_path(cr);
  }
  // A raised core plate and the pilot's slit.
  cairo_move_to(cr, ax, cy - 9);
  cairo_line_to(cr, ax + 6, cy);
  cairo_line_to(cr, ax, cy + 12);
  cairo_line_to(cr, ax - 6, cy);
  cairo_close_path(cr);
  fill_lit(cr, pal::steel, 0.45, 0.3);
  panel_line(cr, pal::deep, 0.7, 0.7);
  cairo_new_path(cr);
  cairo_move_to(cr, ax - 2, cy + 2);
  cairo_line_to(cr, ax + 2, cy + 2);
  cairo_line_to(cr, ax, cy + 8);
  cairo_close_path(cr);
  set_colour(cr, pal::blue_dark);
  cairo_fill(cr);
  // Exhaust nozzle at the rear point.
  cairo_rectangle(cr, ax - 3, top - 1, 6, 4);
  set_colour(cr, pal::deep);
  cairo_fill(cr);

  outline_silhouette(s.get(), pal::ink);
  engine_glow(cr, ax, 6, 5, hex(0xE8F8FF), pal::blue);
  return s;
}

// Enemy 3's picture: a green armoured beetle with a segmented shell.
Surface draw_enemy_beetle() {
  Surface s = new_picture(64, 64);
  Context c = draw_on(s.get());
  cairo_t* cr = c.get();
  const double ax = 32;

  // Legs under the shell.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int side : {-1, 1}) {
    for (double y : {18.0, 29.0, 40.0}) {
      set_colour(cr, hex(0x2A3A24));
      cairo_set_line_width(cr, 3);
      cairo_move_to(cr, ax + side * 16, y);
      cairo_line_to(cr, ax + side * 26, y + (y - 29) * 0.35 + 3);
      cairo_line_to(cr, ax + side * 28.5, y + (y - 29) * 0.35 + 8);
      cairo_stroke(cr);
    }
  }

  // Head with mandible guns and glowing eyes.
  for (int side : {-1, 1}) {
    cairo_move_to(cr, ax + side * 4, 56);
    cairo_curve_to(cr, ax + side * 9, 57, ax + side * 8, 61, ax + side * 4, 61.5);
    cairo_line_to(cr, ax + side * 5.5, 58.5);
    cairo_close_path(cr);
    set_colour(cr, hex(0x30402A));
    cairo_fill(cr);
  }
  ellipse_path(cr, ax, 52, 10, 6.5);
  fill_lit(cr, hex(0x2F6A2A), 0.3, 0.45);
  cairo_new_path(cr);
  for (int side : {-1, 1}) glow(cr, ax + side * 4, 53.5, 2.4, hex(0xFFF0A0), pal::orange);

  // The shell: two wing cases split down the middle.
  ellipse_path(cr, ax, 28, 21, 24);
  fill_glass(cr, ax, 28, 26, pal::green_light, pal::green, pal::green_dark);
  within_path(cr, [&] {
    // Segment seams bowing toward the nose, each with a lit lip above it.
    for (double y : {14.0, 24.0, 34.0, 43.0}) {
      for (auto [offset, colour, alpha] :
           {std::tuple{0.0, pal::green_dark, 0.85}, std::tuple{-1.2, pal::green_light, 0.45}}) {
        cairo_move_to(cr, ax - 24, y - 6 + offset);
        cairo_curve_to(cr, ax - 10, y + 2 + offset, ax + 10, y + 2 + offset, ax + 24, y - 6 + offset);
        set_colour(cr, colour, alpha);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
      }
    }
    band(cr, ax, 3, ax, 54, 1.6, pal::green_dark, 0.95);
    // Glossy highlights, stronger on the side facing the light.
    ellipse_path(cr, ax - 9, 16, 3.2, 7.5);
    set_colour(cr, {1, 1, 1}, 0.42);
    cairo_fill(cr);
    ellipse_path(cr, ax + 8, 15, 2.2, 5);
    set_colour(cr, {1, 1, 1}, 0.2);
    cairo_fill(cr);
  });
  cairo_new_path(cr);

  outline_silhouette(s.get(), hex(0x0C1A08));
  return s;
}

// Enemy 4's picture: a broad, heavy white flying wing with teal stripes. It
// fills the frame from side to side because its hit box is wider still.
Surface draw_enemy_wing() {
  Surface s = new_picture(64, 64);
  Context c = draw_on(s.get());
  cairo_t* cr = c.get();
  const double ax = 32;

  // The wing.
  mirrored_path(cr, ax, {{6, 11}, {28, 17}, {29.5, 21}, {29.5, 30}, {26, 32}, {9, 48}});
  fill_lit(cr, pal::white, 0.15, 0.4);
  within_path(cr, [&] {
    for (int side : {-1, 1}) {
      band(cr, ax + side * 10, 45, ax + side * 28, 28.5, 2.6, pal::teal);
      band(cr, ax + side * 12, 40.5, ax + side * 27, 26.5, 1.2, pal::teal, 0.8);
      band(cr, ax + side * 28.2, 17, ax + side * 28.2, 32, 2, pal::teal_dark);
    }
  });
  panel_line(cr, pal::steel, 0.6, 0.6);
  cairo_new_path(cr);

  // Engine pods on the wing's trailing edge.
  for (int side : {-1, 1}) {
    round_rect_path(cr, ax + side * 17 - 3.5, 9, 7, 17, 2.5);
    fill_rounded_x(cr, pal::steel, 0.45, 0.4);
    cairo_new_path(cr);
    cairo_rectangle(cr, ax + side * 17 - 2.5, 8, 5, 3);
    set_colour(cr, pal::deep);
    cairo_fill(cr);
  }

  // The heavy hull.
  mirrored_path(cr, ax, {{6, 4}, {9.5, 9}, {11, 24}, {10, 42}, {6, 54}, {2, 60}, {0, 61}});
  fill_rounded_x(cr, pal::white, 0.3, 0.4);
  panel_line(cr, pal::steel, 0.6, 0.6);
  cairo_new_path(cr);
  armour_plate(cr, ax - 6, 14, 12, 12, pal::pale);
  set_colour(cr, pal::deep, 0.85);
  for (double y : {17.0, 20.0, 23.0}) cairo_rectangle(cr, ax - 3.5, y, 7, 1.2);
  cairo_fill(cr);
  // Teal chevron pointing the way it flies.
  chevron_path(cr, ax, 30, 37, 7, 3.5);
  set_colour(cr, pal::teal);
  cairo_fill(cr);
  ellipse_path(cr, ax, 48, 3, 4.5);
  fill_glass(cr, ax, 48, 4.5, hex(0x7FE6EE), pal::teal_dark, hex(0x02222A));
  cairo_new_path(cr);
  cairo_rectangle(cr, ax - 3, 3, 6, 3);
  set_colour(cr, pal::deep);
  cairo_fill(cr);

  outline_silhouette(s.get(), pal::ink);
  for (int side : {-1, 1}) engine_glow(cr, ax + side * 17, 6, 4.5, hex(0xE0FFFF), pal::cyan);
  engine_glow(cr, ax, 4.5, 3.5, hex(0xE0FFFF), pal::cyan);
  return s;
}

// The boss: a large blue-grey fighter under heavy armour, four engines at
// its tail, cannons under the wings and gun ports beside a red sensor eye.
Surface draw_boss() {
  Surface s = new_picture(96, 128);
  Context c = draw_on(s.get());
  cairo_t* cr = c.get();
  const double ax = 48;
  const Rgb hull = pal::bluegrey;
  const Rgb plate = lighten(hull, 0.18);

  // Rear stabilisers.
  mirrored_path(cr, ax, {{12, 18}, {36, 26}, {37, 31}, {14, 40}});
  fill_lit(cr, darken(hull, 0.1), 0.3, 0.35);
  panel_line(cr, darken(hull, 0.6), 0.7, 0.6);
  cairo_new_path(cr);

  // Engine nacelles at the tail.
  for (double dx : {-24.0, -9.0, 9.0, 24.0}) {
    round_rect_path(cr, ax + dx - 5, 10, 10, 24, 3);
    fill_rounded_x(cr, darken(hull, 0.2), 0.4, 0.45);
    cairo_new_path(cr);
    cairo_rectangle(cr, ax + dx - 4, 9, 8, 4);
    set_colour(cr, hex(0x1A1E24));
    cairo_fill(cr);
  }

  // Main wings.
  mirrored_path(cr, ax, {{16, 34}, {44, 56}, {45.5, 62}, {44, 70}, {17, 100}});
  fill_lit(cr, hull, 0.35, 0.4);
  within_path(cr, [&] {
    for (int side : {-1, 1}) {
      band(cr, ax + side * 18, 97, ax + side * 46, 67, 2.2, lighten(hull, 0.4), 0.8);
      band(cr, ax + side * 42, 54, ax + side * 42, 72, 3, pal::red, 0.85);
    }
  });
  panel_line(cr, darken(hull, 0.6), 0.7, 0.7);
  cairo_new_path(cr);
  for (int side : {-1, 1}) {
    // A heavy plate on each wing, following its sweep.
    cairo_move_to(cr, ax + side * 20, 44);
    cairo_line_to(cr, ax + side * 40, 58);
    cairo_line_to(cr, ax + side * 40, 68);
    cairo_line_to(cr, ax + side * 20, 90);
    cairo_close_path(cr);
    fill_lit(cr, plate, 0.3, 0.25);
    panel_line(cr, darken(hull, 0.55), 0.9, 0.8);
    cairo_new_path(cr);
    band(cr, ax + side * 21, 46, ax + side * 39, 58.8, 1, lighten(plate, 0.45), 0.9);
    // Under-wing cannon pointing at the player.
    cairo_rectangle(cr, ax + side * 32 - 2.5, 66, 5, 24);
    fill_rounded_x(cr, hex(0x3A4656), 0.4, 0.4);
    cairo_new_path(cr);
    cairo_rectangle(cr, ax + side * 32 - 1.5, 88, 3, 5);
    set_colour(cr, hex(0x15191E));
    cairo_fill(cr);
  }

  // The hull from the tail (top) to the nose (bottom).
  mirrored_path(cr, ax, {{13, 12}, {17, 20}, {18.5, 42}, {18.5, 90}, {15, 104}, {9, 115}, {3, 123}, {0, 125}});
  fill_rounded_x(cr, lighten(hull, 0.08), 0.4, 0.45);
  panel_line(cr, darken(hull, 0.6), 0.7, 0.7);
  cairo_new_path(cr);
  armour_plate(cr, ax - 11, 26, 22, 16, plate);
  armour_plate(cr, ax - 14, 45, 28, 24, plate);
  armour_plate(cr, ax - 12, 72, 24, 18, plate);
  // Plate seams and a red warning chevron on the back.
  band(cr, ax, 47, ax, 67, 1, darken(hull, 0.5), 0.7);
  cairo_move_to(cr, ax - 8, 30);
  cairo_line_to(cr, ax, 36);
  cairo_line_to(cr, ax + 8, 30);
  cairo_line_to(cr, ax + 8, 33);
  cairo_line_to(cr, ax, 39);
  cairo_line_to(cr, ax - 8, 33);
  cairo_close_path(cr);
  set_colour(cr, pal::red);
  cairo_fill(cr);

  // Sensor eye and gun ports near the nose.
  ellipse_path(cr, ax, 98, 6, 4);
  set_colour(cr, hex(0x1A0A0A));
  cairo_fill(cr);
  for (auto [dx, dy] : {std::pair{-7.0, 108.0}, std::pair{7.0, 108.0}, std::pair{-3.0, 116.0},
                        std::pair{3.0, 116.0}}) {
    cairo_arc(cr, ax + dx, dy, dy > 110 ? 1.6 : 2.2, 0, 2 * kPi);
    set_colour(cr, hex(0x101318));
    cairo_fill(cr);
  }

  outline_silhouette(s.get(), hex(0x0E131A));

  glow(cr, ax, 98, 6, hex(0xFFD0C0), pal::red, 1.0);
  for (auto [dx, dy] : {std::pair{-7.0, 108.0}, std::pair{7.0, 108.0}}) {
    glow(cr, ax + dx, dy, 1.6, hex(0xFF8060), pal::red, 0.9);
  }
  for (double dx : {-24.0, -9.0, 9.0, 24.0}) {
    engine_glow(cr, ax + dx, 7, 5.5, hex(0xFFF2C0), pal::orange);
  }
  return s;
}

}  // namespace artgen
