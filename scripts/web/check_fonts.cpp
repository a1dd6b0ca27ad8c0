// Holds a cut-down font to the whole one it came from, drawn as the game
// draws text in the browser build (platform/text/text_ft.cpp): HarfBuzz shapes
// with unhinted advances rounded to whole pixels, Cairo's FreeType backend
// draws with slight hinting and grey antialiasing. Every character the cut
// font maps is drawn alone and in runs with its neighbours in code order,
// with some words that shaping changes (ligatures, kerning), at sizes from
// 8 to 72 pixels and a few in between; a character neither font has must
// draw the same missing-glyph box. Each drawing's pixels and pen advance
// must match.
//
//   check_fonts WHOLE.ttf CUT.ttf
//
// Prints one line; exits 1 when any drawing differs, 2 when a font cannot
// be read.
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  return library;
}

// A font file with a face for Cairo and one for HarfBuzz, as the game has.
struct Font {
  std::vector<unsigned char> bytes;
  FT_Face drawn = nullptr;
  FT_Face shaped = nullptr;
  cairo_font_face_t* face = nullptr;

  bool Open(const char* path) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const auto size = static_cast<FT_Long>(bytes.size());
    if (bytes.empty() || !Library() || FT_New_Memory_Face(Library(), bytes.data(), size, 0, &drawn) != 0 ||
        FT_New_Memory_Face(Library(), bytes.data(), size, 0, &shaped) != 0) {
      return false;
    }
    face = cairo_ft_font_face_create_for_ft_face(drawn, 0);
    return cairo_font_face_status(face) == CAIRO_STATUS_SUCCESS;
  }
};

// The pixels of `text` drawn in `font` at `size`, then its pen advance.
std::vector<unsigned char> Draw(Font& font, double size, const std::string& text) {
  FT_Set_Char_Size(font.shaped, 0, std::lround(size * 1024), 72, 72);
  hb_font_t* shaper = hb_ft_font_create(font.shaped, nullptr);
  hb_ft_font_set_load_flags(shaper, FT_LOAD_NO_HINTING);
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, -1);
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(shaper, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
  const auto whole = [](hb_position_t v) { return std::floor((v + 512) / 1024.0); };
  std::vector<cairo_glyph_t> glyphs;
  double x = size;
  for (unsigned i = 0; i < count; ++i) {
    glyphs.push_back({info[i].codepoint, x + whole(pos[i].x_offset), 2 * size - whole(pos[i].y_offset)});
    x += whole(pos[i].x_advance);
  }
  hb_buffer_destroy(buffer);
  hb_font_destroy(shaper);

  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_matrix_t em, identity;
  cairo_matrix_init_scale(&em, size, size);
  cairo_matrix_init_identity(&identity);
  cairo_scaled_font_t* scaled = cairo_scaled_font_create(font.face, &em, &identity, options);
  const int width = static_cast<int>(x + 2 * size), height = static_cast<int>(3 * size);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_scaled_font(cr, scaled);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<unsigned char> pixels(data, data + cairo_image_surface_get_stride(surface) * height);
  const std::string advance = std::to_string(x);
  pixels.insert(pixels.end(), advance.begin(), advance.end());
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  cairo_scaled_font_destroy(scaled);
  cairo_font_options_destroy(options);
  return pixels;
}

std::string Utf8(FT_ULong c) {
  std::string s;
  const auto byte = [&](FT_ULong b) { s += static_cast<char>(b); };
  if (c < 0x80) {
    byte(c);
    return s;
  }
  const int tail = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
  static constexpr FT_ULong kLead[] = {0, 0xC0, 0xE0, 0xF0};
  byte(kLead[tail] | c >> (6 * tail));
  for (int i = tail - 1; i >= 0; --i) byte(0x80 | (c >> (6 * i) & 63));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: check_fonts WHOLE.ttf CUT.ttf\n");
    return 2;
  }
  Font whole, cut;
  for (auto [font, path] : {std::pair{&whole, argv[1]}, std::pair{&cut, argv[2]}}) {
    if (!font->Open(path)) {
      std::fprintf(stderr, "check_fonts: cannot read the font %s\n", path);
      return 2;
    }
  }
  std::vector<std::string> texts;
  std::string run;
  FT_UInt index = 0;
  int characters = 0;
  for (FT_ULong c = FT_Get_First_Char(cut.shaped, &index); index != 0; c = FT_Get_Next_Char(cut.shaped, c, &index)) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) continue;  // controls are never drawn
    ++characters;
    texts.push_back(Utf8(c));
    run += Utf8(c);
    if (characters % 16 == 0) texts.push_back(std::move(run)), run.clear();
  }
  if (!run.empty()) texts.push_back(run);
  texts.push_back("office affluent fifty flow ffi ffl AVAWAT To. Yo, Ty 0123456789 \u00b7 Esc\u2026");
  texts.push_back(Utf8(0x10FFFD));  // in neither: the box

  std::vector<double> sizes;
  for (int s = 8; s <= 72; ++s) sizes.push_back(s);
  for (double s : {10.5, 13.3, 17.75, 22.5, 31.2}) sizes.push_back(s);
  int differ = 0;
  for (double size : sizes) {
    for (const std::string& text : texts) {
      if (Draw(whole, size, text) != Draw(cut, size, text) && ++differ <= 10) {
        std::printf("check_fonts: %s: \"%s\" at %g pixels differs\n", argv[2], text.c_str(), size);
      }
    }
  }
  std::printf("check_fonts: %s: %d characters, %zu texts at %zu sizes: ", argv[2], characters, texts.size(),
              sizes.size());
  if (differ == 0) {
    std::printf("every drawing the same as the whole font's\n");
  } else {
    std::printf("%d drawings differ from the whole font's\n", differ);
  }
  return differ == 0 ? 0 : 1;
}
