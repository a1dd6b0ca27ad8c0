// Ways of looking at the finished pictures: a contact sheet of all of them,
// an in-play scene, the scroll seams, and enlarged close-ups of the sprites.
#include "art.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace artgen {
namespace {

constexpr int kSmall = 128;  // pictures up to this size also get a close-up

void checkerboard(cairo_t* cr, int w, int h) {
  // Mid greys, so both white and black pixels stand out and alpha shows.
  set_colour(cr, hex(0x7C7C7C));
  cairo_paint(cr);
  set_colour(cr, hex(0x929292));
  for (int y = 0; y < h; y += 8) {
    for (int x = (y / 8) % 2 * 8; x < w; x += 16) cairo_rectangle(cr, x, y, 8, 8);
  }
  cairo_fill(cr);
}

// The same checks over one rectangle of a larger picture.
void checkerboard_at(cairo_t* cr, double x0, double y0, int w, int h) {
  cairo_save(cr);
  cairo_rectangle(cr, x0, y0, w, h);
  cairo_clip(cr);
  cairo_translate(cr, x0, y0);
  checkerboard(cr, w, h);
  cairo_restore(cr);
}

// Draws `src` with its top-left at (x, y), scaled by (sx, sy).
void place(cairo_t* cr, cairo_surface_t* src, double x, double y, double sx, double sy,
           bool nearest, double alpha = 1.0) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, sx, sy);
  cairo_set_source_surface(cr, src, 0, 0);
  if (nearest) cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
}

// Draws a rectangle of `src` (sx0, sy0, w, h) at (x, y), one to one.
void place_part(cairo_t* cr, cairo_surface_t* src, double sx0, double sy0, double w, double h,
                double x, double y) {
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_set_source_surface(cr, src, x - sx0, y - sy0);
  cairo_paint(cr);
  cairo_restore(cr);
}

// Draws frame `index` of the explosion sheet fitted into a square of `size`.
void place_blast(cairo_t* cr, cairo_surface_t* sheet, int index, double x, double y, double size) {
  const double cx = kBlastCell * (index % kBlastColumns), cy = kBlastCell * (index / kBlastColumns);
  const double k = size / kBlastCell;
  cairo_save(cr);
  cairo_rectangle(cr, x, y, size, size);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, k, k);
  cairo_set_source_surface(cr, sheet, -cx, -cy);
  cairo_paint(cr);
  cairo_restore(cr);
}

constexpr const char* kLabelFont = "DejaVu Sans Bold 13px";

double label_width(const std::string& text) {
  Surface scratch = new_picture(1, 1);
  Context c = draw_on(scratch.get());
  text_path(c.get(), text, kLabelFont, 0, 0);
  double x0, y0, x1, y1;
  cairo_path_extents(c.get(), &x0, &y0, &x1, &y1);
  return x1 - x0;
}

void label(cairo_t* cr, const std::string& text, double x, double y) {
  for (auto [dx, colour] : {std::pair{1.0, Rgb{0, 0, 0}}, std::pair{0.0, Rgb{1, 1, 1}}}) {
    text_path(cr, text, kLabelFont, 0, 0);
    double x0, y0, x1, y1;
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    cairo_new_path(cr);
    text_path(cr, text, kLabelFont, x - x0 + dx, y + 14 - y1 + dx);
    set_colour(cr, colour);
    cairo_fill(cr);
  }
}

cairo_surface_t* get(const std::vector<Loaded>& pictures, const char* file) {
  const Loaded* p = find_picture(pictures, file);
  return p ? p->surface.get() : nullptr;
}

// Rows [first, first + 640) of a 1280-row scrolling picture, wrapping.
void place_scroll(cairo_t* cr, cairo_surface_t* band, int first) {
  const int h = cairo_image_surface_get_height(band);
  first = ((first % h) + h) % h;
  const int upper = std::min(640, h - first);
  place_part(cr, band, 0, first, 640, upper, 0, 0);
  if (upper < 640) place_part(cr, band, 0, 0, 640, 640 - upper, 0, upper);
}

// A made-up moment of play, for judging the sprites against the city and
// the clouds at the sizes the game draws them.
Surface compose_scene(const std::vector<Loaded>& pictures) {
  Surface s = new_picture(640, 640);
  Context c = draw_on(s.get());
  cairo_t* cr = c.get();
  set_colour(cr, {0, 0, 0});
  cairo_paint(cr);
  place_scroll(cr, get(pictures, "im_back.png"), 1000);
  place_scroll(cr, get(pictures, "im_cloud.png"), 1100);

  auto sprite = [&](const char* file, double x, double y) {
    place(cr, get(pictures, file), x, y, 1, 1, true);
  };
  cairo_surface_t* blast = get(pictures, "baku1.png");
  sprite("pow.png", 70, 430);
  sprite("teki5.png", 272, 24);
  sprite("item_1.png", 90, 110);
  sprite("item_1.png", 170, 70);
  sprite("teki2.png", 470, 120);
  sprite("teki3.png", 400, 250);
  sprite("teki4.png", 140, 250);
  sprite("jiki2.png", 288, 540);
  place_blast(cr, blast, 6, 520, 330, 64);
  place_blast(cr, blast, 12, 40, 300, 64);
  place_blast(cr, blast, 3, 330, 80, 96);
  place_blast(cr, blast, 8, 90, 430, 32);
  // The player's volley: the 16 x 17 frame squeezed into 16 x 16 comes out
  // 15 x 16 against the left edge.
  for (double y : {500.0, 450.0, 400.0, 350.0}) {
    place(cr, get(pictures, "tama_red2.png"), 300, y, 15.0 / 16, 16.0 / 17, false);
    place(cr, get(pictures, "tama_red2.png"), 318, y + 10, 15.0 / 16, 16.0 / 17, false);
  }
  for (int i = 0; i < 4; ++i) place_blast(cr, blast, 2 + i * 2, 300 + i * 20, 300, 16);
  sprite("tama_1hon_red.png", 120, 190);
  sprite("tama_1hon_red.png", 128, 240);
  sprite("tama_1hon_red.png", 205, 150);
  sprite("tama_2hon_red.png", 490, 200);
  sprite("tama_2hon_red.png", 470, 250);
  for (int i = 0; i < 12; ++i) {
    const double a = i * 2 * kPi / 12;
    sprite("bullet.png", 320 + std::cos(a) * 120 - 8, 110 + std::sin(a) * 120 - 8);
  }
  // The score line and the hit-point bar as the game lays them over play.
  set_colour(cr, hex(0x00FFFF), 0.7);
  cairo_rectangle(cr, 435, 5, 200, 10);
  cairo_fill(cr);
  text_path(cr, "Score     12340", "DejaVu Sans Mono 20px", 92, 10);
  set_colour(cr, hex(0x00FFFF));
  cairo_fill(cr);
  return s;
}

// The rows either side of the wrap, stacked: the backdrop alone, the clouds
// alone over plain blue, and the two together. The seam is at row 80 of each.
Surface compose_seam(const std::vector<Loaded>& pictures) {
  constexpr int kRows = 80, kStrip = 2 * kRows, kGap = 6;
  Surface s = new_picture(640, 3 * kStrip + 2 * kGap);
  Context c = draw_on(s.get());
  cairo_t* cr = c.get();
  cairo_surface_t* back = get(pictures, "im_back.png");
  cairo_surface_t* cloud = get(pictures, "im_cloud.png");
  auto strip = [&](cairo_surface_t* band, double y) {
    place_part(cr, band, 0, 1280 - kRows, 640, kRows, 0, y);
    place_part(cr, band, 0, 0, 640, kRows, 0, y + kRows);
  };
  strip(back, 0);
  set_colour(cr, hex(0x2E4F78));
  cairo_rectangle(cr, 0, kStrip + kGap, 640, kStrip);
  cairo_fill(cr);
  strip(cloud, kStrip + kGap);
  strip(back, 2 * (kStrip + kGap));
  strip(cloud, 2 * (kStrip + kGap));
  return s;
}

struct Panel {
  std::string title;
  cairo_surface_t* picture;
  int zoom;  // extra enlarged copy beside it; 1 for none
  int x = 0, y = 0;
  int width() const {
    const int w = cairo_image_surface_get_width(picture);
    const int pictures = zoom > 1 ? w + 12 + w * zoom : w;
    return std::max(pictures, static_cast<int>(std::ceil(label_width(title))));
  }
  int height() const { return 20 + cairo_image_surface_get_height(picture) * std::max(zoom, 1); }
};

bool write_png(cairo_surface_t* s, const std::string& path) {
  return cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool write_contact_sheet(const std::vector<Loaded>& pictures, const std::string& path) {
  Surface scene = compose_scene(pictures);
  Surface seam = compose_seam(pictures);
  std::vector<Panel> panels;
  for (const Loaded& p : pictures) {
    const int w = p.art->width, h = p.art->height;
    const int zoom = (w <= kSmall && h <= kSmall) ? (w <= 16 ? 4 : 2) : 1;
    panels.push_back({std::string(p.art->file) + "  " + std::to_string(w) + " x " +
                          std::to_string(h),
                      p.surface.get(), zoom});
  }
  panels.push_back({"in play (composed preview)", scene.get(), 1});
  panels.push_back({"wrap seam: rows 1200-1279 then 0-79", seam.get(), 1});

  // Shelf layout: left to right, a new shelf when the row is full. The
  // scene and seam go right after the big pictures so they sit together.
  std::rotate(panels.begin() + 4, panels.end() - 2, panels.end());
  constexpr int kWidth = 2720, kMargin = 20;
  int x = kMargin, y = kMargin, shelf = 0;
  for (Panel& p : panels) {
    if (x + p.width() > kWidth - kMargin) {
      x = kMargin;
      y += shelf + kMargin;
      shelf = 0;
    }
    p.x = x;
    p.y = y;
    x += p.width() + kMargin;
    shelf = std::max(shelf, p.height());
  }
  const int height = y + shelf + kMargin;

  Surface sheet = new_picture(kWidth, height);
  Context c = draw_on(sheet.get());
  cairo_t* cr = c.get();
  checkerboard(cr, kWidth, height);
  for (const Panel& p : panels) {
    label(cr, p.title, p.x, p.y);
    place(cr, p.picture, p.x, p.y + 20, 1, 1, true);
    if (p.zoom > 1) {
      const int w = cairo_image_surface_get_width(p.picture);
      place(cr, p.picture, p.x + w + 12, p.y + 20, p.zoom, p.zoom, true);
    }
  }
  return write_png(sheet.get(), path);
}

bool write_previews(const std::vector<Loaded>& pictures, const std::string& dir) {
  bool ok = write_png(compose_scene(pictures).get(), dir + "/scene.png") &&
            write_png(compose_seam(pictures).get(), dir + "/seam.png");

  // The whole sky as it scrolls: clouds over the city, at full height.
  {
    Surface sky = new_picture(640, 1280);
    Context c = draw_on(sky.get());
    place(c.get(), get(pictures, "im_back.png"), 0, 0, 1, 1, true);
    place(c.get(), get(pictures, "im_cloud.png"), 0, 0, 1, 1, true);
    ok = ok && write_png(sky.get(), dir + "/sky.png");
  }

  for (const Loaded& p : pictures) {
    const int w = p.art->width, h = p.art->height;
    if (w > kSmall && h > kSmall) continue;
    const int k = w <= kSmall && h <= kSmall ? 8 : 3;
    Surface zoom = new_picture(w * k, h * k);
    Context c = draw_on(zoom.get());
    checkerboard(c.get(), w * k, h * k);
    place(c.get(), p.surface.get(), 0, 0, k, k, true);
    ok = ok && write_png(zoom.get(), dir + "/zoom_" + p.art->file);
  }

  // Every explosion frame as the bullets show it (16 px) and as the ship
  // shows it (64 px), enlarged, over the city.
  if (cairo_surface_t* blast = get(pictures, "baku1.png")) {
    constexpr int k = 6;
    Surface strip = new_picture(kBlastFrames * 16 * k, 16 * k + 64 * 2);
    Context c = draw_on(strip.get());
    cairo_t* cr = c.get();
    for (int x = 0; x < kBlastFrames * 16 * k; x += 640) {
      place_part(cr, get(pictures, "im_back.png"), 0, 300, 640, 16 * k + 128, x, 0);
    }
    Surface small = new_picture(kBlastFrames * 16, 16);
    {
      Context sc = draw_on(small.get());
      for (int f = 0; f < kBlastFrames; ++f) place_blast(sc.get(), blast, f, f * 16, 0, 16);
    }
    place(cr, small.get(), 0, 0, k, k, true);
    for (int f = 0; f < kBlastFrames; ++f) place_blast(cr, blast, f, f * 96 + 16, 16 * k + 32, 64);
    ok = ok && write_png(strip.get(), dir + "/blast_sizes.png");
  }
  return ok;
}

bool write_icon_preview(const std::vector<Surface>& icons, const std::string& dir) {
  // Every size one to one on a dark and on a light desktop, then the small
  // ones enlarged, pixel for pixel, where blur and mush would show.
  constexpr int kGap = 16, kZoom = 8, kZoomedUpTo = 32;
  int row_w = kGap, zoom_w = kGap, zoom_h = 0;
  for (const Surface& icon : icons) {
    const int n = cairo_image_surface_get_width(icon.get());
    row_w += n + kGap;
    if (n <= kZoomedUpTo) {
      zoom_w += n * kZoom + kGap;
      zoom_h = std::max(zoom_h, n * kZoom);
    }
  }
  const int big = icons.empty() ? 0 : cairo_image_surface_get_width(icons.back().get());
  const int w = std::max(row_w, zoom_w), h = 2 * (big + 2 * kGap) + zoom_h + 2 * kGap;
  Surface sheet = new_picture(w, h);
  Context c = draw_on(sheet.get());
  cairo_t* cr = c.get();
  const Rgb grounds[2] = {hex(0x2B2B2E), hex(0xEDEDED)};
  for (int row = 0; row < 2; ++row) {
    const double y0 = row * (big + 2 * kGap);
    set_colour(cr, grounds[row]);
    cairo_rectangle(cr, 0, y0, w, big + 2 * kGap);
    cairo_fill(cr);
    double x = kGap;
    for (const Surface& icon : icons) {
      const int n = cairo_image_surface_get_width(icon.get());
      place(cr, icon.get(), x, y0 + kGap + big - n, 1, 1, true);
      x += n + kGap;
    }
  }
  const double zy = 2 * (big + 2 * kGap);
  checkerboard_at(cr, 0, zy, w, zoom_h + 2 * kGap);
  double x = kGap;
  for (const Surface& icon : icons) {
    const int n = cairo_image_surface_get_width(icon.get());
    if (n > kZoomedUpTo) continue;
    place(cr, icon.get(), x, zy + kGap, kZoom, kZoom, true);
    x += n * kZoom + kGap;
  }
  return write_png(sheet.get(), dir + "/icons.png");
}

}  // namespace artgen
