// The scrolling layers: the city backdrop and the cloud layer.
//
// The backdrop and the clouds scroll down and wrap, row 1279 running into row
// 0. Both are laid out in a band that repeats every 1280 rows and every layer
// is drawn three times, shifted by -1280, 0 and +1280, so whatever sticks out
// past one edge comes back in at the other and the seam cannot be seen.
#include "art.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace artgen {
namespace {

constexpr int kFieldW = 640;
constexpr int kBandH = 1280;  // the scrolling pictures' height and period

struct Box {
  double x, y, w, h;
  double right() const { return x + w; }
  double bottom() const { return y + h; }
  Box inset(double d) const { return {x + d, y + d, w - 2 * d, h - 2 * d}; }
};

void rect_path(cairo_t* cr, const Box& b) { cairo_rectangle(cr, b.x, b.y, b.w, b.h); }

void rounded_path(cairo_t* cr, const Box& b, double r) {
  r = std::min({r, b.w / 2, b.h / 2});
  cairo_new_sub_path(cr);
  cairo_arc(cr, b.right() - r, b.y + r, r, -kPi / 2, 0);
  cairo_arc(cr, b.right() - r, b.bottom() - r, r, 0, kPi / 2);
  cairo_arc(cr, b.x + r, b.bottom() - r, r, kPi / 2, kPi);
  cairo_arc(cr, b.x + r, b.y + r, r, kPi, 1.5 * kPi);
  cairo_close_path(cr);
}

// Runs `layer` once for each copy of the repeating band that can touch the
// picture, so shapes crossing the top or bottom edge show on both sides.
void draw_wrapped(cairo_t* cr, const std::function<void(cairo_t*)>& layer) {
  for (int shift : {-kBandH, 0, kBandH}) {
    cairo_save(cr);
    cairo_translate(cr, 0, shift);
    layer(cr);
    cairo_restore(cr);
  }
}

// ---------------------------------------------------------------- backdrop

// The city is kept dark and grey so that craft, shots and the cyan score
// line stay the brightest things on screen.
namespace city {
constexpr Rgb asphalt = hex(0x26282C);
constexpr Rgb sidewalk = hex(0x45484D);
constexpr Rgb alley = hex(0x35383C);
constexpr Rgb marking = hex(0xB8A870);
constexpr Rgb grass = hex(0x33432F);
constexpr Rgb tree = hex(0x2E4A2A);
constexpr Rgb water = hex(0x27394A);
}  // namespace city

struct Street {
  double centre, width;
};

// Horizontal streets: block rows of varied depth adding up to the band height,
// so the street pattern repeats exactly once per picture. The first street
// sits a little below the top so the seam runs through the middle of a block.
std::vector<Street> cross_streets() {
  const std::array<double, 8> rows = {150, 170, 140, 180, 160, 150, 170, 160};
  std::vector<Street> s;
  double y = 56;
  for (double depth : rows) {
    s.push_back({y, 24});
    y += depth;
  }
  return s;
}

// Vertical streets run the whole height, so they tile by themselves; the
// middle one is a wider avenue with a median.
const std::array<Street, 3> kAvenues = {{{150, 24}, {336, 38}, {520, 24}}};

enum class Lot { Buildings, Park, Parking, Plaza };

struct CityBlock {
  Box area;
  Lot kind;
  std::uint64_t seed;
};

std::vector<CityBlock> city_blocks() {
  const std::vector<Street> rows = cross_streets();
  std::vector<double> xs = {-20};
  for (const Street& a : kAvenues) {
    xs.push_back(a.centre - a.width / 2);
    xs.push_back(a.centre + a.width / 2);
  }
  xs.push_back(kFieldW + 20);

  Rng pick(0x5EED'C17Eull);
  std::vector<CityBlock> blocks;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const double top = rows[r].centre + rows[r].width / 2;
    const double next = (r + 1 < rows.size()) ? rows[r + 1].centre : rows[0].centre + kBandH;
    const double bottom = next - 12;
    for (std::size_t c = 0; c + 1 < xs.size(); c += 2) {
      const double roll = pick.uniform();
      Lot kind = Lot::Buildings;
      if (roll < 0.08) kind = Lot::Park;
      else if (roll < 0.11) kind = Lot::Parking;
      else if (roll < 0.14) kind = Lot::Plaza;
      blocks.push_back({{xs[c], top, xs[c + 1] - xs[c], bottom - top}, kind, pick.next()});
    }
  }
  // A city needs some green: make sure a few parks exist whatever the dice said.
  blocks[9].kind = Lot::Park;
  blocks[22].kind = Lot::Park;
  blocks[29].kind = Lot::Parking;
  return blocks;
}

void draw_tree(cairo_t* cr, double x, double y, double r) {
  set_colour(cr, {0, 0, 0}, 0.35);
  cairo_arc(cr, x + r * 0.35, y + r * 0.4, r, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_pattern_t* p = cairo_pattern_create_radial(x - r * 0.35, y - r * 0.35, r * 0.1, x, y, r);
  add_stop(p, 0, lighten(city::tree, 0.18));
  add_stop(p, 1, darken(city::tree, 0.3));
  cairo_set_source(cr, p);
  cairo_arc(cr, x, y, r, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void draw_park(cairo_t* cr, const Box& lot, Rng& rng) {
  set_colour(cr, city::grass);
  rect_path(cr, lot);
  cairo_fill(cr);
  // A footpath wandering across, in pale gravel.
  set_colour(cr, hex(0x5B5A4E));
  cairo_set_line_width(cr, 3);
  cairo_move_to(cr, lot.x, lot.y + lot.h * rng.range(0.2, 0.8));
  cairo_curve_to(cr, lot.x + lot.w * 0.35, lot.y + lot.h * rng.range(0, 1),
                 lot.x + lot.w * 0.65, lot.y + lot.h * rng.range(0, 1), lot.right(),
                 lot.y + lot.h * rng.range(0.2, 0.8));
  cairo_stroke(cr);
  if (rng.chance(0.5)) {
    const double cx = lot.x + lot.w * rng.range(0.3, 0.7);
    const double cy = lot.y + lot.h * rng.range(0.3, 0.7);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, lot.w * 0.22, lot.h * 0.16);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    set_colour(cr, city::water);
    cairo_fill_preserve(cr);
    panel_line(cr, hex(0x4D6070), 1.5, 0.8);
    cairo_new_path(cr);
  }
  const int trees = static_cast<int>(lot.w * lot.h / 420);
  for (int i = 0; i < trees; ++i) {
    const double r = rng.range(4, 8.5);
    draw_tree(cr, rng.range(lot.x + r, lot.right() - r), rng.range(lot.y + r, lot.bottom() - r), r);
  }
}

void draw_car(cairo_t* cr, double x, double y, bool vertical, Rng& rng) {
  static const std::array<Rgb, 6> paints = {hex(0x6E2A2A), hex(0x2B3A5C), hex(0x9A9CA0),
                                            hex(0x1E1F22), hex(0x5C5A3A), hex(0x7F8588)};
  const Rgb paint = paints[static_cast<std::size_t>(rng.below(static_cast<int>(paints.size())))];
  const Box body = vertical ? Box{x - 2.5, y - 5, 5, 10} : Box{x - 5, y - 2.5, 10, 5};
  rounded_path(cr, body, 1.5);
  set_colour(cr, paint);
  cairo_fill(cr);
  set_colour(cr, hex(0x15171A), 0.8);
  if (vertical) cairo_rectangle(cr, x - 2, y - 2.5, 4, 2);
  else cairo_rectangle(cr, x - 2.5, y - 2, 2, 4);
  cairo_fill(cr);
}

void draw_parking(cairo_t* cr, const Box& lot, Rng& rng) {
  set_colour(cr, hex(0x323438));
  rect_path(cr, lot);
  cairo_fill(cr);
  set_colour(cr, {1, 1, 1}, 0.18);
  cairo_set_line_width(cr, 1);
  for (double y = lot.y + 6; y + 14 < lot.bottom(); y += 30) {
    for (double x = lot.x + 4; x < lot.right() - 4; x += 8) {
      cairo_move_to(cr, x + 0.5, y);
      cairo_line_to(cr, x + 0.5, y + 12);
      cairo_stroke(cr);
      if (x + 8 < lot.right() - 4 && rng.chance(0.55)) draw_car(cr, x + 4.5, y + 6, true, rng);
    }
  }
}

void draw_plaza(cairo_t* cr, const Box& lot, Rng& rng) {
  set_colour(cr, hex(0x4E5054));
  rect_path(cr, lot);
  cairo_fill(cr);
  set_colour(cr, hex(0x5A5C60));
  cairo_set_line_width(cr, 1);
  for (double x = lot.x + 10; x < lot.right(); x += 10) {
    cairo_move_to(cr, x + 0.5, lot.y);
    cairo_line_to(cr, x + 0.5, lot.bottom());
  }
  cairo_stroke(cr);
  const double cx = lot.x + lot.w / 2, cy = lot.y + lot.h / 2;
  const double r = std::min(lot.w, lot.h) * 0.22;
  set_colour(cr, hex(0x3C4046));
  cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
  cairo_fill(cr);
  set_colour(cr, city::water);
  cairo_arc(cr, cx, cy, r * 0.7, 0, 2 * kPi);
  cairo_fill(cr);
  for (int i = 0; i < 4; ++i) {
    const double a = kPi / 4 + i * kPi / 2;
    draw_tree(cr, cx + std::cos(a) * r * 1.9, cy + std::sin(a) * r * 1.6, rng.range(4, 6));
  }
}

void draw_roof_detail(cairo_t* cr, const Box& roof, Rgb base, Rng& rng) {
  const int kind = rng.below(5);
  const double w = rng.range(5, 12), h = rng.range(4, 9);
  if (roof.w < w + 6 || roof.h < h + 6) return;
  const double x = std::floor(rng.range(roof.x + 3, roof.right() - w - 3));
  const double y = std::floor(rng.range(roof.y + 3, roof.bottom() - h - 3));
  switch (kind) {
    case 0:
    case 1: {  // air-conditioning box casting a small shadow
      set_colour(cr, {0, 0, 0}, 0.3);
      cairo_rectangle(cr, x + 2, y + 2, w, h);
      cairo_fill(cr);
      cairo_rectangle(cr, x, y, w, h);
      fill_lit(cr, lighten(base, 0.18), 0.25, 0.25);
      cairo_new_path(cr);
      break;
    }
    case 2: {  // water tank
      const double r = h / 2 + 1;
      set_colour(cr, {0, 0, 0}, 0.3);
      cairo_arc(cr, x + r + 1.5, y + r + 1.5, r, 0, 2 * kPi);
      cairo_fill(cr);
      cairo_arc(cr, x + r, y + r, r, 0, 2 * kPi);
      fill_lit(cr, hex(0x6A645C), 0.3, 0.3);
      cairo_new_path(cr);
      break;
    }
    case 3: {  // row of vents
      set_colour(cr, darken(base, 0.35));
      for (double vx = x; vx + 3 <= std::min(x + 4 * 5.0, roof.right() - 3); vx += 5) {
        cairo_rectangle(cr, vx, y, 3, 3);
      }
      cairo_fill(cr);
      break;
    }
    default: {  // skylight strip
      const double len = std::min(roof.w - 8, rng.range(14, 30));
      set_colour(cr, hex(0x2C3644));
      cairo_rectangle(cr, roof.x + 4, y, len, 3);
      cairo_fill(cr);
      set_colour(cr, hex(0x51606E), 0.8);
      cairo_rectangle(cr, roof.x + 4, y, len, 1);
      cairo_fill(cr);
    }
  }
}

struct Building {
  Box roof;
  Rgb base;
  double height;  // sets the length of its shadow
};

// A flat roof behind a parapet: lit on the top and left edges, shaded on
// the bottom and right.
void flat_roof(cairo_t* cr, const Box& r, Rgb base) {
  set_colour(cr, base);
  rect_path(cr, r);
  cairo_fill(cr);
  set_colour(cr, lighten(base, 0.14));
  cairo_rectangle(cr, r.x, r.y, r.w, 1.5);
  cairo_rectangle(cr, r.x, r.y, 1.5, r.h);
  cairo_fill(cr);
  set_colour(cr, darken(base, 0.3));
  cairo_rectangle(cr, r.x, r.bottom() - 1.5, r.w, 1.5);
  cairo_rectangle(cr, r.right() - 1.5, r.y, 1.5, r.h);
  cairo_fill(cr);
  if (r.w > 22 && r.h > 22) {
    set_colour(cr, darken(base, 0.08));
    rect_path(cr, r.inset(3.5));
    cairo_fill(cr);
  }
}

// A pitched roof: the slope facing the light is paler than the other.
void pitched_roof(cairo_t* cr, const Box& r, Rgb base) {
  const bool ridge_across = r.w >= r.h;
  Box lit = r, shade = r;
  if (ridge_across) {
    lit.h = shade.h = r.h / 2;
    shade.y = r.y + r.h / 2;
  } else {
    lit.w = shade.w = r.w / 2;
    shade.x = r.x + r.w / 2;
  }
  set_colour(cr, lighten(base, 0.1));
  rect_path(cr, lit);
  cairo_fill(cr);
  set_colour(cr, darken(base, 0.22));
  rect_path(cr, shade);
  cairo_fill(cr);
  set_colour(cr, lighten(base, 0.28));
  if (ridge_across) cairo_rectangle(cr, r.x, shade.y - 0.5, r.w, 1);
  else cairo_rectangle(cr, shade.x - 0.5, r.y, 1, r.h);
  cairo_fill(cr);
  set_colour(cr, darken(base, 0.35));
  rect_path(cr, r.inset(0.5));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void helipad(cairo_t* cr, const Box& r, Rgb base) {
  const double cx = r.x + r.w / 2, cy = r.y + r.h / 2, rad = 12;
  set_colour(cr, darken(base, 0.25));
  cairo_arc(cr, cx, cy, rad, 0, 2 * kPi);
  cairo_fill(cr);
  set_colour(cr, hex(0x9A9A8E), 0.7);
  cairo_set_line_width(cr, 1.2);
  cairo_arc(cr, cx, cy, rad - 2, 0, 2 * kPi);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 1.6);
  cairo_move_to(cr, cx - 4, cy - 5);
  cairo_line_to(cr, cx - 4, cy + 5);
  cairo_move_to(cr, cx + 4, cy - 5);
  cairo_line_to(cr, cx + 4, cy + 5);
  cairo_move_to(cr, cx - 4, cy);
  cairo_line_to(cr, cx + 4, cy);
  cairo_stroke(cr);
}

void roof_clutter(cairo_t* cr, const Box& r, Rgb base, Rng& rng) {
  const int details = std::min(5, rng.below(static_cast<int>(2 + r.w * r.h / 700)));
  for (int i = 0; i < details; ++i) draw_roof_detail(cr, r.inset(2), base, rng);
}

void draw_roof(cairo_t* cr, const Building& b, Rng& rng) {
  const Box& r = b.roof;
  const double roll = rng.uniform();
  if (roll < 0.22 && std::min(r.w, r.h) >= 14 && std::max(r.w, r.h) < 90) {
    pitched_roof(cr, r, b.base);
  } else if (roll < 0.5 && std::min(r.w, r.h) >= 40) {
    // A tower rising from a lower podium, throwing its shadow onto it.
    flat_roof(cr, r, darken(b.base, 0.1));
    const Box tower{r.x + std::round(r.w * rng.range(0.12, 0.3)), r.y + std::round(r.h * rng.range(0.12, 0.3)),
                    std::round(r.w * rng.range(0.45, 0.6)), std::round(r.h * rng.range(0.45, 0.6))};
    set_colour(cr, {0, 0, 0}, 0.35);
    cairo_rectangle(cr, tower.x + 4, tower.y + 4, tower.w, tower.h);
    cairo_fill(cr);
    flat_roof(cr, tower, lighten(b.base, 0.06));
    if (tower.w > 40 && tower.h > 40 && rng.chance(0.4)) helipad(cr, tower, b.base);
    else roof_clutter(cr, tower, b.base, rng);
  } else {
    flat_roof(cr, r, b.base);
    roof_clutter(cr, r, b.base, rng);
  }
}

void split_lot(const Box& lot, Rng& rng, int depth, std::vector<Box>& out) {
  const bool wide = lot.w >= lot.h;
  const double span = wide ? lot.w : lot.h;
  if (depth == 0 || span < 44 || (depth < 3 && rng.chance(0.25))) {
    out.push_back(lot);
    return;
  }
  const double gap = 4;
  const double cut = std::round(span * rng.range(0.35, 0.65));
  Box a = lot, b = lot;
  if (wide) {
    a.w = cut - gap / 2;
    b.x = lot.x + cut + gap / 2;
    b.w = lot.w - cut - gap / 2;
  } else {
    a.h = cut - gap / 2;
    b.y = lot.y + cut + gap / 2;
    b.h = lot.h - cut - gap / 2;
  }
  split_lot(a, rng, depth - 1, out);
  split_lot(b, rng, depth - 1, out);
}

void draw_buildings(cairo_t* cr, const Box& lot, Rng& rng) {
  set_colour(cr, city::alley);
  rect_path(cr, lot);
  cairo_fill(cr);

  std::vector<Box> plots;
  split_lot(lot, rng, 3, plots);
  std::vector<Building> buildings;
  for (const Box& p : plots) {
    const double g = rng.range(0.27, 0.41);
    const double tint = rng.range(-0.05, 0.05);  // a touch warm or a touch cool
    const Rgb base = {g * (1 + tint), g, g * (1 - tint + 0.03)};
    const double setback = rng.chance(0.3) ? 3 : 0;
    buildings.push_back({p.inset(setback), base, rng.range(2, 7)});
  }
  // Shadows first, all of them, so no shadow falls across a neighbour's roof.
  cairo_save(cr);
  rect_path(cr, lot);
  cairo_clip(cr);
  for (const Building& b : buildings) {
    set_colour(cr, {0, 0, 0}, 0.38);
    cairo_move_to(cr, b.roof.right(), b.roof.y);
    cairo_line_to(cr, b.roof.right() + b.height, b.roof.y + b.height);
    cairo_line_to(cr, b.roof.right() + b.height, b.roof.bottom() + b.height);
    cairo_line_to(cr, b.roof.x + b.height, b.roof.bottom() + b.height);
    cairo_line_to(cr, b.roof.x, b.roof.bottom());
    cairo_line_to(cr, b.roof.right(), b.roof.bottom());
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  cairo_restore(cr);

  for (const Building& b : buildings) draw_roof(cr, b, rng);
}

void draw_block(cairo_t* cr, const CityBlock& block) {
  Rng rng(block.seed);
  set_colour(cr, city::sidewalk);
  rounded_path(cr, block.area, 4);
  cairo_fill(cr);
  const Box lot = block.area.inset(5);
  switch (block.kind) {
    case Lot::Park: draw_park(cr, lot, rng); break;
    case Lot::Parking: draw_parking(cr, lot, rng); break;
    case Lot::Plaza: draw_plaza(cr, lot, rng); break;
    case Lot::Buildings: draw_buildings(cr, lot, rng); break;
  }
}

void draw_dashes(cairo_t* cr, double x0, double y0, double x1, double y1, double width) {
  static const double dash[] = {10, 10};  // period 20 divides the band height
  cairo_set_dash(cr, dash, 2, 0);
  set_colour(cr, city::marking, 0.5);
  cairo_set_line_width(cr, width);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
}

void draw_street_markings(cairo_t* cr) {
  const std::vector<Street> rows = cross_streets();
  for (const Street& s : rows) draw_dashes(cr, -5, s.centre, kFieldW + 5, s.centre, 1.5);
  for (const Street& a : kAvenues) {
    if (a.width > 30) {
      // The avenue: a planted median and a dashed lane line on each side.
      set_colour(cr, hex(0x3A4436));
      cairo_rectangle(cr, a.centre - 2.5, 0, 5, kBandH);
      cairo_fill(cr);
      draw_dashes(cr, a.centre - 9, 0, a.centre - 9, kBandH, 1.2);
      draw_dashes(cr, a.centre + 9, 0, a.centre + 9, kBandH, 1.2);
    } else {
      draw_dashes(cr, a.centre, 0, a.centre, kBandH, 1.5);
    }
  }
  // Junctions: clear the dashes, then paint zebra crossings on every side.
  for (const Street& s : rows) {
    for (const Street& a : kAvenues) {
      const Box junction{a.centre - a.width / 2, s.centre - s.width / 2, a.width, s.width};
      set_colour(cr, city::asphalt);
      rect_path(cr, junction);
      cairo_fill(cr);
      set_colour(cr, hex(0xC8C8C0), 0.28);
      for (double x = junction.x + 2; x + 2 <= junction.right() - 1; x += 4) {
        cairo_rectangle(cr, x, junction.y - 7, 2, 5);
        cairo_rectangle(cr, x, junction.bottom() + 2, 2, 5);
      }
      for (double y = junction.y + 2; y + 2 <= junction.bottom() - 1; y += 4) {
        cairo_rectangle(cr, junction.x - 7, y, 5, 2);
        cairo_rectangle(cr, junction.right() + 2, y, 5, 2);
      }
      cairo_fill(cr);
    }
  }
}

void draw_traffic(cairo_t* cr) {
  Rng rng(0x7AFF1Cull);
  for (const Street& a : kAvenues) {
    const int cars = a.width > 30 ? 14 : 7;
    for (int i = 0; i < cars; ++i) {
      const double lane = (rng.chance(0.5) ? -1 : 1) * (a.width > 30 ? rng.chance(0.5) ? 5 : 13 : 5);
      draw_car(cr, a.centre + lane, rng.range(0, kBandH), true, rng);
    }
  }
  for (const Street& s : cross_streets()) {
    const int cars = rng.below(3);
    for (int i = 0; i < cars; ++i) {
      // Keep cars out of the junctions.
      double x;
      do x = rng.range(0, kFieldW);
      while (std::any_of(kAvenues.begin(), kAvenues.end(),
                         [&](const Street& a) { return std::abs(x - a.centre) < a.width / 2 + 12; }));
      draw_car(cr, x, s.centre + (rng.chance(0.5) ? -5 : 5), false, rng);
    }
  }
}

// ------------------------------------------------------------------ clouds

struct Puff {
  double dx, dy, r;
};

struct Cloud {
  double x, y;
  std::vector<Puff> puffs;
};

// Clouds on a jittered grid: ten bands down the picture, two or three clouds
// to a band, alternating sides, so the sky is neither crowded nor bare
// anywhere along the scroll.
std::vector<Cloud> cloud_field() {
  Rng rng(0xC10D5ull);
  std::vector<Cloud> clouds;
  constexpr int kBands = 10;
  for (int band = 0; band < kBands; ++band) {
    const int count = rng.chance(0.3) ? 3 : 2;
    for (int i = 0; i < count; ++i) {
      const double slot = (i + (band % 2 ? 0.5 : 0.15)) / count;
      const double x = kFieldW * (slot + rng.range(-0.08, 0.08));
      const double y = (band + rng.range(0.1, 0.9)) * kBandH / kBands;
      const double size = rng.chance(0.2) ? rng.range(0.95, 1.2) : rng.range(0.4, 0.75);
      Cloud cloud{x, y, {}};
      const int puffs = 6 + static_cast<int>(size * 6) + rng.below(4);
      for (int k = 0; k < puffs; ++k) {
        const double t = rng.range(-1, 1);
        cloud.puffs.push_back({t * 95 * size, rng.range(-16, 16) * size + std::abs(t) * 8 * size,
                               rng.range(22, 44) * size * (1.1 - 0.45 * std::abs(t))});
      }
      clouds.push_back(std::move(cloud));
    }
  }
  return clouds;
}

void soft_disc(cairo_t* cr, double x, double y, double r, Rgb c) {
  cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, r);
  add_stop(p, 0.0, c, 1.0);
  add_stop(p, 0.4, c, 0.85);
  add_stop(p, 0.75, c, 0.3);
  add_stop(p, 1.0, c, 0.0);
  cairo_set_source(cr, p);
  cairo_arc(cr, x, y, r, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// Puffs are drawn solid here; the whole sky is laid down at one opacity
// afterwards, so overlapping puffs and clouds merge instead of piling up into
// an opaque core.
void draw_cloud(cairo_t* cr, const Cloud& cloud) {
  for (const Puff& p : cloud.puffs) {
    soft_disc(cr, cloud.x + p.dx + p.r * 0.18, cloud.y + p.dy + p.r * 0.22, p.r, hex(0xA7B3C2));
  }
  for (const Puff& p : cloud.puffs) {
    soft_disc(cr, cloud.x + p.dx - p.r * 0.1, cloud.y + p.dy - p.r * 0.12, p.r * 0.85,
              hex(0xFFFFFF));
  }
}

}  // namespace

Surface draw_backdrop() {
  Surface s = new_picture(kFieldW, kBandH);
  Context c = draw_on(s.get());
  cairo_t* cr = c.get();
  set_colour(cr, city::asphalt);
  cairo_paint(cr);
  const std::vector<CityBlock> blocks = city_blocks();
  draw_wrapped(cr, [&](cairo_t* layer) {
    for (const CityBlock& b : blocks) draw_block(layer, b);
  });
  draw_wrapped(cr, draw_street_markings);
  draw_wrapped(cr, draw_traffic);
  return s;
}

Surface draw_clouds() {
  Surface s = new_picture(kFieldW, kBandH);
  Context c = draw_on(s.get());
  const std::vector<Cloud> clouds = cloud_field();
  cairo_push_group(c.get());
  draw_wrapped(c.get(), [&](cairo_t* cr) {
    for (const Cloud& cloud : clouds) draw_cloud(cr, cloud);
  });
  cairo_pop_group_to_source(c.get());
  cairo_paint_with_alpha(c.get(), 0.62);
  return s;
}

}  // namespace artgen
