// Self-checks on the pictures as written: the properties the game relies on
// and that are easy to break while changing the art.
#include "art.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace artgen {
namespace {

// Read access to a loaded picture's pixels (premultiplied ARGB32).
class Pixels {
 public:
  explicit Pixels(cairo_surface_t* s)
      : w_(cairo_image_surface_get_width(s)),
        h_(cairo_image_surface_get_height(s)),
        stride_(cairo_image_surface_get_stride(s) / 4),
        data_(reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s))) {
    cairo_surface_flush(s);
  }
  int width() const { return w_; }
  int height() const { return h_; }
  std::uint32_t at(int x, int y) const { return data_[y * stride_ + x]; }
  int alpha(int x, int y) const { return static_cast<int>(at(x, y) >> 24); }

  // Sum of alpha over a rectangle.
  long long alpha_sum(int x0, int y0, int w, int h) const {
    long long sum = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) sum += alpha(x, y);
    return sum;
  }

  // Mean absolute difference per channel between two rows.
  double row_difference(int ya, int yb) const {
    long long sum = 0;
    for (int x = 0; x < w_; ++x) {
      const std::uint32_t a = at(x, ya), b = at(x, yb);
      for (int shift = 0; shift < 32; shift += 8) {
        sum += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
      }
    }
    return static_cast<double>(sum) / (4.0 * w_);
  }

  // Alpha over the one-pixel ring just inside a rectangle.
  long long ring_alpha(int x0, int y0, int w, int h) const {
    long long sum = 0;
    for (int x = x0; x < x0 + w; ++x) sum += alpha(x, y0) + alpha(x, y0 + h - 1);
    for (int y = y0 + 1; y < y0 + h - 1; ++y) sum += alpha(x0, y) + alpha(x0 + w - 1, y);
    return sum;
  }

 private:
  int w_, h_, stride_;
  const std::uint32_t* data_;
};

std::string fmt(const char* format, double a, double b = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, format, a, b);
  return buf;
}

void check_opaque(const Pixels& px, std::vector<std::string>& problems) {
  int holes = 0;
  for (int y = 0; y < px.height(); ++y)
    for (int x = 0; x < px.width(); ++x) holes += px.alpha(x, y) != 255;
  if (holes) problems.push_back(fmt("%.0f pixels are not fully opaque", holes));
}

// A sprite sits on clear ground: its corners and a good part of it are
// empty, and empty pixels carry no colour. Sheet cells must also keep their
// whole outer ring empty, or a frame would bleed into its neighbour; single
// sprites (a 16-pixel shot, say) may touch their edge.
void check_sprite_cell(const Pixels& px, int x0, int y0, int w, int h, bool clear_ring,
                       std::vector<std::string>& problems, const std::string& where) {
  if (clear_ring && px.ring_alpha(x0, y0, w, h) != 0) problems.push_back(where + "touches its edge");
  const long long corners = px.alpha_sum(x0, y0, 2, 2) + px.alpha_sum(x0 + w - 2, y0, 2, 2) +
                            px.alpha_sum(x0, y0 + h - 2, 2, 2) +
                            px.alpha_sum(x0 + w - 2, y0 + h - 2, 2, 2);
  if (corners != 0) problems.push_back(where + "has something in a corner");
  int clear = 0, tinted = 0;
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) {
      if (px.alpha(x, y) != 0) continue;
      ++clear;
      tinted += px.at(x, y) != 0;
    }
  }
  if (tinted) problems.push_back(where + fmt("has %.0f transparent pixels with colour", tinted));
  if (clear < w * h / 8) problems.push_back(where + "has almost no transparent background");
}

void check_blast_sheet(const Pixels& px, std::vector<std::string>& problems) {
  std::vector<long long> cover;
  for (int f = 0; f < kBlastFrames; ++f) {
    const int x = kBlastCell * (f % kBlastColumns), y = kBlastCell * (f / kBlastColumns);
    check_sprite_cell(px, x, y, kBlastCell, kBlastCell, true, problems,
                      "frame " + std::to_string(f) + " ");
    cover.push_back(px.alpha_sum(x, y, kBlastCell, kBlastCell));
  }
  const long long cell = 255LL * kBlastCell * kBlastCell;
  for (int f = 0; f + 1 < kBlastFrames; ++f) {
    if (cover[static_cast<std::size_t>(f)] < cell / 50) problems.push_back(fmt("explosion frame %.0f is nearly empty", f));
  }
  for (int f = 1; f < kBlastFrames; ++f) {
    const int ax = kBlastCell * ((f - 1) % kBlastColumns), ay = kBlastCell * ((f - 1) / kBlastColumns);
    const int bx = kBlastCell * (f % kBlastColumns), by = kBlastCell * (f / kBlastColumns);
    long long change = 0;
    for (int y = 0; y < kBlastCell; ++y)
      for (int x = 0; x < kBlastCell; ++x)
        change += std::abs(px.alpha(ax + x, ay + y) - px.alpha(bx + x, by + y));
    if (change < cell / 200) {
      problems.push_back(fmt("explosion frames %.0f and %.0f look the same", f - 1, f));
    }
  }
  if (cover.back() * 10 > *std::max_element(cover.begin(), cover.end())) {
    problems.push_back("the last explosion frame has not died down");
  }
}

// Soft and see-through: never close to solid, and clouds over only part of
// the sky.
void check_veil(const Pixels& px, std::vector<std::string>& problems) {
  int densest = 0;
  long long covered = 0;
  for (int y = 0; y < px.height(); ++y) {
    for (int x = 0; x < px.width(); ++x) {
      densest = std::max(densest, px.alpha(x, y));
      covered += px.alpha(x, y) > 25;
    }
  }
  const double share = double(covered) / (double(px.width()) * px.height());
  if (densest > 200) problems.push_back(fmt("densest pixel has alpha %.0f", densest));
  if (share < 0.12 || share > 0.35) problems.push_back(fmt("%.0f%% of the area is clouded", share * 100));
}

// The last row runs straight into the first when the picture wraps, so that
// step should look like any other step between neighbouring rows.
void check_wrap(const Pixels& px, std::vector<std::string>& problems) {
  double total = 0;
  for (int y = 0; y + 1 < px.height(); ++y) total += px.row_difference(y, y + 1);
  const double typical = total / (px.height() - 1);
  const double seam = px.row_difference(px.height() - 1, 0);
  if (seam > 3 * typical + 2) {
    problems.push_back(fmt("wrap seam differs by %.2f per channel (typical step %.2f)", seam, typical));
  }
}

}  // namespace

std::vector<std::string> check_pictures(const std::vector<Loaded>& pictures) {
  std::vector<std::string> problems;
  for (const Loaded& p : pictures) {
    const Artwork& art = *p.art;
    std::vector<std::string> found;
    const Pixels px(p.surface.get());
    if (px.width() != art.width || px.height() != art.height) {
      found.push_back(fmt("is %.0f x %.0f", px.width(), px.height()));
    } else {
      switch (art.coverage) {
        case Coverage::Opaque: check_opaque(px, found); break;
        case Coverage::Sprite: check_sprite_cell(px, 0, 0, px.width(), px.height(), false, found, ""); break;
        case Coverage::SpriteSheet: check_blast_sheet(px, found); break;
        case Coverage::Veil: check_veil(px, found); break;
      }
      if (art.wraps_vertically) check_wrap(px, found);
    }
    for (const std::string& f : found) problems.push_back(std::string(art.file) + ": " + f);
  }
  return problems;
}

std::vector<std::string> check_icon(cairo_surface_t* icon, int size) {
  const Pixels px(icon);
  if (px.width() != size || px.height() != size) return {fmt("is %.0f x %.0f", px.width(), px.height())};
  std::vector<std::string> problems;
  // Rounded corners: a desktop draws the icon on any colour.
  if (px.alpha(0, 0) + px.alpha(size - 1, 0) + px.alpha(0, size - 1) + px.alpha(size - 1, size - 1) != 0) {
    problems.push_back("has something in a corner");
  }
  // The tile is solid across the middle, so the ship never shows the desktop through it.
  for (int x = size / 8; x < size - size / 8; ++x) {
    if (px.alpha(x, size / 2) != 255) {
      problems.push_back(fmt("is not opaque at (%.0f, %.0f)", x, size / 2));
      break;
    }
  }
  return problems;
}

}  // namespace artgen
