// Fire and energy: the explosion sheet, the shots and the power-up capsule.
#include "art.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace artgen {
namespace {

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Position of `t` between `a` and `b`, clamped to 0..1.
double phase(double t, double a, double b) { return clamp01((t - a) / (b - a)); }

// A round fire blob: hot centre, coloured body, soft edge.
void fire_blob(cairo_t* cr, double x, double y, double r, Rgb core, Rgb body, Rgb edge,
               double alpha) {
  if (r <= 0.2 || alpha <= 0.01) return;
  cairo_pattern_t* p = cairo_pattern_create_radial(x - r * 0.2, y - r * 0.25, 0, x, y, r);
  add_stop(p, 0.0, core, alpha);
  add_stop(p, 0.45, body, alpha);
  add_stop(p, 0.8, edge, alpha * 0.85);
  add_stop(p, 1.0, edge, 0.0);
  cairo_set_source(cr, p);
  cairo_arc(cr, x, y, r, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void smoke_puff(cairo_t* cr, double x, double y, double r, double alpha) {
  if (r <= 0.2 || alpha <= 0.01) return;
  cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, r);
  add_stop(p, 0.0, pal::smoke, alpha);
  add_stop(p, 0.6, darken(pal::smoke, 0.2), alpha * 0.7);
  add_stop(p, 1.0, darken(pal::smoke, 0.3), 0.0);
  cairo_set_source(cr, p);
  cairo_arc(cr, x, y, r, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// Colour of burning matter as it cools: white, yellow, orange, red, soot.
Rgb heat_colour(double heat) {
  heat = clamp01(heat);
  if (heat > 0.75) return mix(pal::yellow, pal::flash, (heat - 0.75) / 0.25);
  if (heat > 0.5) return mix(pal::orange, pal::yellow, (heat - 0.5) / 0.25);
  if (heat > 0.25) return mix(pal::red, pal::orange, (heat - 0.25) / 0.25);
  return mix(pal::ember, pal::red, heat / 0.25);
}

struct Ember {
  double angle, speed, size, heat;
};

struct Blast {
  std::vector<Ember> embers;
  std::vector<Ember> lobes;  // the fireball's bulges
  std::vector<Ember> smoke;
};

Blast blast_plan() {
  Rng rng(0xB1A57ull);
  Blast b;
  for (int i = 0; i < 18; ++i) {
    const double a = (i + rng.range(-0.4, 0.4)) * 2 * kPi / 18;
    b.embers.push_back({a, rng.range(0.5, 1.0), rng.range(1.6, 3.0), rng.range(0.75, 1.0)});
  }
  for (int i = 0; i < 7; ++i) {
    const double a = (i + rng.range(-0.3, 0.3)) * 2 * kPi / 7;
    b.lobes.push_back({a, rng.range(0.6, 1.0), rng.range(0.8, 1.0), 1});
  }
  for (int i = 0; i < 5; ++i) {
    const double a = (i + rng.range(-0.4, 0.4)) * 2 * kPi / 5;
    b.smoke.push_back({a, rng.range(0.5, 1.0), rng.range(0.8, 1.0), 1});
  }
  return b;
}

// One frame of the explosion, centred on (cx, cy). Frames 0-2 flash white
// and swell, frame 3 is the full white-yellow ball; then the fireball cools
// from the inside out and breaks apart while embers fly off, and the last
// frames keep only thin smoke and a few sparks. The first ten frames are
// large and bright on purpose: bullets show them shrunk to 16 pixels.
void draw_blast_frame(cairo_t* cr, const Blast& plan, int frame, double cx, double cy) {
  // Smoke underneath everything, spreading and thinning out.
  const double smoke_in = phase(frame, 6, 10), smoke_out = phase(frame, 11, 19);
  for (const Ember& s : plan.smoke) {
    const double d = 5 + 12 * s.speed * phase(frame, 6, 19);
    const double r = (8 + 6 * phase(frame, 6, 19)) * s.size;
    smoke_puff(cr, cx + std::cos(s.angle) * d, cy + std::sin(s.angle) * d, r,
               0.42 * smoke_in * (1 - smoke_out * 0.93));
  }

  // Embers: thrown out of the fireball from frame 5, trailing short streaks,
  // cooling from yellow to dull red as they slow down. They go under the
  // fireball so they seem to burst out of it rather than sit on it.
  if (frame >= 5) {
    const double fly = phase(frame, 5, 19);
    const double reach = 12 + 17 * (1 - (1 - fly) * (1 - fly));  // fast, then slowing
    const double cool = phase(frame, 6, 18);
    for (std::size_t i = 0; i < plan.embers.size(); ++i) {
      const Ember& e = plan.embers[i];
      // By the end only every fifth ember still glows.
      const bool survivor = i % 5 == 0;
      const double life = survivor ? 1 - 0.75 * phase(frame, 14, 19) : 1 - phase(frame, 10, 16 + static_cast<double>(i % 3));
      if (life <= 0.02) continue;
      const double d = reach * e.speed;
      const double x = cx + std::cos(e.angle) * d, y = cy + std::sin(e.angle) * d;
      const double size = std::max(0.8, e.size * (1 - 0.6 * cool));
      const double heat = e.heat * (1 - 0.75 * cool) + 0.1;
      const double trail = (2 + 4 * (1 - cool)) * e.speed;
      set_colour(cr, heat_colour(heat - 0.2), 0.55 * life);
      cairo_set_line_width(cr, size);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_move_to(cr, x, y);
      cairo_line_to(cr, x - std::cos(e.angle) * trail, y - std::sin(e.angle) * trail);
      cairo_stroke(cr);
      fire_blob(cr, x, y, size * 1.25, heat_colour(heat), heat_colour(heat - 0.15),
                heat_colour(heat - 0.4), life);
    }
  }

  // The fireball in three shells, red outside, yellow, then white-hot; the
  // inner shells burn out first and the lobes drift apart as it breaks up.
  if (frame >= 3 && frame <= 14) {
    const double spread = 3 + 10 * phase(frame, 4, 14);
    const double swell = 18 + 3 * phase(frame, 3, 6) - 9 * phase(frame, 7, 14);
    struct Shell {
      double scale, dies_at;
      Rgb core, body, edge;
    };
    const Shell shells[] = {
        {1.0, 14, pal::orange, pal::red, pal::ember},
        {0.8, 11.5, pal::yellow, pal::orange, pal::red},
        {0.5, 9, pal::flash, pal::yellow, pal::orange},
    };
    for (const Shell& sh : shells) {
      const double life = 1 - phase(frame, 5, sh.dies_at);
      if (life <= 0) continue;
      for (const Ember& l : plan.lobes) {
        const double d = spread * l.speed;
        fire_blob(cr, cx + std::cos(l.angle) * d, cy + std::sin(l.angle) * d,
                  swell * sh.scale * l.size * (0.55 + 0.45 * life) * 0.8, sh.core, sh.body,
                  sh.edge, std::min(1.0, life * 1.6));
      }
    }
  }

  // The white-hot flash: a bright disc with four short rays.
  if (frame <= 4) {
    const double r = std::min(12.0 + 5 * frame, 22.0);
    const double a = frame <= 2 ? 1.0 : frame == 3 ? 0.75 : 0.3;
    glow(cr, cx, cy, r, pal::flash, pal::yellow, a);
    if (frame <= 2) {
      set_colour(cr, pal::flash, 0.9);
      for (int i = 0; i < 4; ++i) {
        const double ang = kPi / 4 + i * kPi / 2 + frame * 0.2;
        const double len = r * (1.5 - frame * 0.1), w = 2.6 - frame * 0.4;
        cairo_move_to(cr, cx + std::cos(ang) * len, cy + std::sin(ang) * len);
        cairo_line_to(cr, cx + std::cos(ang + kPi / 2) * w, cy + std::sin(ang + kPi / 2) * w);
        cairo_line_to(cr, cx - std::cos(ang) * 2, cy - std::sin(ang) * 2);
        cairo_line_to(cr, cx + std::cos(ang - kPi / 2) * w, cy + std::sin(ang - kPi / 2) * w);
        cairo_close_path(cr);
      }
      cairo_fill(cr);
    }
  }

}

// A pointed crystal standing upright: lit left facet, shaded right facet and
// a bright core running down the middle.
void crystal(cairo_t* cr, double cx, double top, double bottom, double half, Rgb light,
             Rgb dark, Rgb core) {
  const double shoulder = top + (bottom - top) * 0.4;
  const double heel = top + (bottom - top) * 0.8;
  for (int side : {-1, 1}) {
    cairo_move_to(cr, cx, top);
    cairo_line_to(cr, cx + side * half, shoulder);
    cairo_line_to(cr, cx + side * half, heel);
    cairo_line_to(cr, cx, bottom);
    cairo_close_path(cr);
    set_colour(cr, side < 0 ? light : dark);
    cairo_fill(cr);
  }
  set_colour(cr, core);
  cairo_set_line_width(cr, 1.2);
  cairo_move_to(cr, cx - 0.3, top + 3);
  cairo_line_to(cr, cx - 0.3, bottom - 3.5);
  cairo_stroke(cr);
}

// A drop pointing up, ball at the bottom.
void drop_path(cairo_t* cr, double cx, double tip, double ball_y, double r) {
  cairo_move_to(cr, cx, tip);
  cairo_curve_to(cr, cx + r * 0.4, tip + (ball_y - tip) * 0.45, cx + r, ball_y - r * 0.6, cx + r,
                 ball_y);
  cairo_arc(cr, cx, ball_y, r, 0, kPi);
  cairo_curve_to(cr, cx - r, ball_y - r * 0.6, cx - r * 0.4, tip + (ball_y - tip) * 0.45, cx, tip);
  cairo_close_path(cr);
}

// A fireball falling down the screen, its flame streaming up behind it.
void falling_fireball(cairo_t* cr, double cx, double tip, double ball_y, double r) {
  drop_path(cr, cx, tip, ball_y, r);
  cairo_pattern_t* tail = cairo_pattern_create_linear(0, tip, 0, ball_y);
  add_stop(tail, 0, pal::red);
  add_stop(tail, 1, pal::orange);
  cairo_set_source(cr, tail);
  cairo_fill(cr);
  cairo_pattern_destroy(tail);
  // The inner, hotter tongue of the flame.
  drop_path(cr, cx - 0.2, tip + (ball_y - tip) * 0.3, ball_y, r * 0.55);
  set_colour(cr, pal::yellow, 0.8);
  cairo_fill(cr);
  cairo_pattern_t* p = cairo_pattern_create_radial(cx - r * 0.25, ball_y - r * 0.3, 0, cx, ball_y, r);
  add_stop(p, 0, pal::flash);
  add_stop(p, 0.35, pal::yellow);
  add_stop(p, 0.75, pal::orange);
  add_stop(p, 1, pal::red);
  cairo_set_source(cr, p);
  cairo_arc(cr, cx, ball_y, r, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

}  // namespace

Surface draw_explosion() {
  Surface s = new_picture(kBlastCell * kBlastColumns, kBlastCell * (kBlastFrames / kBlastColumns));
  Context c = draw_on(s.get());
  cairo_t* cr = c.get();
  const Blast plan = blast_plan();
  for (int f = 0; f < kBlastFrames; ++f) {
    const double x = kBlastCell * (f % kBlastColumns), y = kBlastCell * (f / kBlastColumns);
    cairo_save(cr);
    // Keep a clear pixel round every cell so frames never bleed into each
    // other, even when the game samples them scaled.
    cairo_rectangle(cr, x + 1, y + 1, kBlastCell - 2, kBlastCell - 2);
    cairo_clip(cr);
    draw_blast_frame(cr, plan, f, x + kBlastCell / 2.0, y + kBlastCell / 2.0);
    cairo_restore(cr);
  }
  return s;
}

// The player's twin shot: two red crystals with pink light sides and hot
// cores. 16 x 17; the game squeezes it into 16 x 16.
Surface draw_twin_crystals() {
  Surface s = new_picture(16, 17);
  Context c = draw_on(s.get());
  for (double cx : {4.5, 11.5}) {
    crystal(c.get(), cx, 0.8, 15.5, 2.6, hex(0xFF8FB8), hex(0xD9183A), hex(0xFFF4F8));
  }
  outline_silhouette(s.get(), hex(0x4A0612));
  return s;
}

Surface draw_blue_drops() {
  Surface s = new_picture(16, 16);
  Context c = draw_on(s.get());
  cairo_t* cr = c.get();
  for (double cx : {4.6, 11.4}) {
    drop_path(cr, cx, 1.2, 10, 2.7);
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - 1, 9, 0, cx, 10, 4.2);
    add_stop(p, 0, pal::blue_light);
    add_stop(p, 0.5, pal::blue);
    add_stop(p, 1, pal::blue_dark);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    set_colour(cr, {1, 1, 1}, 0.9);
    cairo_arc(cr, cx - 0.9, 8.9, 0.85, 0, 2 * kPi);
    cairo_fill(cr);
  }
  outline_silhouette(s.get(), hex(0x061838));
  return s;
}

Surface draw_red_bars() {
  Surface s = new_picture(16, 16);
  Context c = draw_on(s.get());
  cairo_t* cr = c.get();
  for (double x : {3.0, 9.5}) {
    cairo_rectangle(cr, x, 2.5, 3.5, 11);
    fill_rounded_x(cr, pal::red, 0.5, 0.4);
    cairo_new_path(cr);
    set_colour(cr, hex(0xFFD0C0), 0.9);
    cairo_rectangle(cr, x + 1, 3.5, 1, 9);
    cairo_fill(cr);
  }
  outline_silhouette(s.get(), hex(0x4A0808));
  return s;
}

Surface draw_fireball_shot() {
  Surface s = new_picture(16, 16);
  Context c = draw_on(s.get());
  falling_fireball(c.get(), 8, 0.8, 10.2, 4.3);
  outline_silhouette(s.get(), hex(0x4A0C02));
  return s;
}

Surface draw_twin_fireballs() {
  Surface s = new_picture(16, 16);
  Context c = draw_on(s.get());
  for (double cx : {4.1, 11.9}) falling_fireball(c.get(), cx, 2.5, 10, 2.8);
  outline_silhouette(s.get(), hex(0x4A0C02));
  return s;
}

// The boss's ring shot: a glossy cyan energy ball. It is the one enemy shot
// that is not fire-coloured, so it gets the strongest rim.
Surface draw_energy_orb() {
  Surface s = new_picture(16, 16);
  Context c = draw_on(s.get());
  cairo_t* cr = c.get();
  cairo_pattern_t* p = cairo_pattern_create_radial(6.6, 6.2, 0.3, 8, 8, 6.2);
  add_stop(p, 0, hex(0xC8FCFF));
  add_stop(p, 0.35, pal::cyan);
  add_stop(p, 0.8, pal::teal);
  add_stop(p, 1, darken(pal::teal, 0.3));
  cairo_set_source(cr, p);
  cairo_arc(cr, 8, 8, 6.2, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  set_colour(cr, {1, 1, 1});
  cairo_save(cr);
  cairo_translate(cr, 5.9, 5.4);
  cairo_rotate(cr, -0.7);
  cairo_scale(cr, 2.0, 1.3);
  cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  cairo_restore(cr);
  cairo_fill(cr);
  outline_silhouette(s.get(), hex(0x02262C));
  return s;
}

Surface draw_powerup() {
  Surface s = new_picture(64, 32);
  Context c = draw_on(s.get());
  cairo_t* cr = c.get();
  const double x = 3, y = 4, w = 58, h = 24, r = 12;
  auto capsule = [&](double inset) {
    const double rr = r - inset;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, rr, -kPi / 2, kPi / 2);
    cairo_arc(cr, x + r, y + r, rr, kPi / 2, 1.5 * kPi);
    cairo_close_path(cr);
  };
  capsule(0);
  cairo_pattern_t* body = cairo_pattern_create_linear(0, y, 0, y + h);
  add_stop(body, 0, lighten(pal::cyan, 0.45));
  add_stop(body, 0.45, pal::cyan);
  add_stop(body, 1, pal::teal);
  cairo_set_source(cr, body);
  cairo_fill(cr);
  cairo_pattern_destroy(body);
  capsule(1.5);
  set_colour(cr, pal::teal_dark, 0.45);
  cairo_set_line_width(cr, 1.4);
  cairo_stroke(cr);

  // Gloss across the upper half.
  cairo_pattern_t* gloss = cairo_pattern_create_linear(0, y + 2, 0, y + 11);
  add_stop(gloss, 0, {1, 1, 1}, 0.75);
  add_stop(gloss, 1, {1, 1, 1}, 0.05);
  cairo_set_source(cr, gloss);
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + 8, 5, -kPi / 2, kPi / 2);
  cairo_arc(cr, x + r, y + 8, 5, kPi / 2, 1.5 * kPi);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_pattern_destroy(gloss);

  // Lettering: white with a dark edge so it reads on the bright capsule.
  text_path(cr, "POW", "DejaVu Sans Bold 16px", 32, 16.5);
  set_colour(cr, pal::teal_dark);
  cairo_set_line_width(cr, 3);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke_preserve(cr);
  set_colour(cr, {1, 1, 1});
  cairo_fill(cr);

  outline_silhouette(s.get(), hex(0x032C33));
  return s;
}

}  // namespace artgen
