// Shared painting vocabulary of the art generator: colours and the game's
// palette, a seeded random source, owned Cairo objects and the few shading
// tricks every picture uses (light from the upper left, dark silhouette rim).
#pragma once

#include <cairo.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace artgen {

inline constexpr double kPi = 3.14159265358979323846;

struct Rgb {
  double r, g, b;
};

constexpr Rgb hex(std::uint32_t v) {
  return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

Rgb mix(Rgb a, Rgb b, double t);
inline Rgb lighten(Rgb c, double t) { return mix(c, {1, 1, 1}, t); }
inline Rgb darken(Rgb c, double t) { return mix(c, {0, 0, 0}, t); }

// One palette for the whole game, so craft, shots and effects belong together.
namespace pal {
// Craft: steel greys and whites.
inline constexpr Rgb white = hex(0xF4F6F8);
inline constexpr Rgb pale = hex(0xD9DEE4);
inline constexpr Rgb steel = hex(0xA4AEB9);
inline constexpr Rgb gunmetal = hex(0x6C7681);
inline constexpr Rgb deep = hex(0x3A424B);
inline constexpr Rgb ink = hex(0x14181E);  // silhouette rims of grey craft
// Canopies and the player's accents.
inline constexpr Rgb blue = hex(0x2F86E6);
inline constexpr Rgb blue_light = hex(0x9ED2FF);
inline constexpr Rgb blue_dark = hex(0x123E82);
// Energy: power-up, boss ring shots, teal markings.
inline constexpr Rgb cyan = hex(0x2EE0F0);
inline constexpr Rgb teal = hex(0x12A8B8);
inline constexpr Rgb teal_dark = hex(0x064550);
// Fire.
inline constexpr Rgb flash = hex(0xFFFBEA);
inline constexpr Rgb yellow = hex(0xFFE45C);
inline constexpr Rgb orange = hex(0xFF8F1F);
inline constexpr Rgb red = hex(0xE8321A);
inline constexpr Rgb ember = hex(0x8A1A08);
inline constexpr Rgb smoke = hex(0x4A4644);
// Enemy hulls that are not steel.
inline constexpr Rgb green = hex(0x4FAE3C);
inline constexpr Rgb green_light = hex(0xB4E66E);
inline constexpr Rgb green_dark = hex(0x1C4A16);
inline constexpr Rgb bluegrey = hex(0x627A94);
}  // namespace pal

// splitmix64: tiny, fast and, unlike rand(), the same sequence everywhere.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  double uniform();                   // [0, 1)
  double range(double lo, double hi); // [lo, hi)
  int below(int n);                   // 0 .. n-1
  bool chance(double p) { return uniform() < p; }

 private:
  std::uint64_t state_;
};

struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using Context = std::unique_ptr<cairo_t, ContextFree>;

// A cleared ARGB32 picture (all four channels 0) and a context drawing on it.
Surface new_picture(int w, int h);
Context draw_on(cairo_surface_t* s);

void set_colour(cairo_t* cr, Rgb c, double alpha = 1.0);
void add_stop(cairo_pattern_t* p, double offset, Rgb c, double alpha = 1.0);

// Fills the current path (kept) with `base` lit from the upper left: lighter
// at the top-left corner of the path's extents, darker at the bottom-right.
void fill_lit(cairo_t* cr, Rgb base, double light = 0.35, double dark = 0.35);

// Fills the current path (kept) with a gradient across it from left to right,
// the usual look of a rounded fuselage lit from the left.
void fill_rounded_x(cairo_t* cr, Rgb base, double light = 0.45, double dark = 0.45);

// Strokes the current path (kept) as a thin panel line.
void panel_line(cairo_t* cr, Rgb c, double width = 0.8, double alpha = 0.7);

// A soft round glow: `core` at the centre fading to transparent `rim`.
void glow(cairo_t* cr, double x, double y, double radius, Rgb core, Rgb rim,
          double alpha = 1.0);

// Closed outline of a left-right symmetric shape. `right_half` lists points of
// the right side (dx from the axis, y), in order; the left side is mirrored
// back so the path runs clockwise.
void mirrored_path(cairo_t* cr, double axis_x,
                   std::initializer_list<std::pair<double, double>> right_half);

// A chevron band centred on `axis_x`: its arms end `half` to either side at
// `wing_y`, its point is at `tip_y` (above or below the arms), and the band
// is `thick` pixels deep.
void chevron_path(cairo_t* cr, double axis_x, double wing_y, double tip_y, double half, double thick);

// Puts a dark rim of about one pixel around the silhouette of everything
// already drawn, so small craft read against the city and the clouds.
void outline_silhouette(cairo_surface_t* s, Rgb rim, double alpha = 1.0);

// Bold lettering laid out with Pango; the path is added to the current path
// with its ink box centred on (cx, cy).
void text_path(cairo_t* cr, const std::string& text, const std::string& font,
               double cx, double cy);

}  // namespace artgen
