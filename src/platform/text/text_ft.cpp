// The text engine for builds without Pango (the browser's): HarfBuzz shapes
// the text in a font FreeType reads from memory, and Cairo's FreeType backend
// draws the glyphs. Sizes, metrics and hinting follow what the Pango engine
// gets from pangocairo with the same font options, so both place and draw the
// game's texts alike: advances rounded to whole pixels, the line's ascent
// and height rounded outwards to whole pixels, slight hinting, grey
// antialiasing. Characters the font lacks are drawn as its missing-glyph box:
// there is no fallback to other fonts.
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text/font_source.h"
#include "platform/text/text_engine.h"
#include "platform/system/warn.h"

namespace plat::text_engine {

bool FamilyInstalled(const std::string& family) {
  const std::shared_ptr<const TFontFile> font = FindFontFile(family);
  return font && font->exact;
}

void Preload() { FindFontFile(TTextLayout::kDefaultFamily); }

namespace {

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return library;
}

// A FreeType face over a font file's bytes, which it keeps alive with it.
FT_Face OpenFace(const std::shared_ptr<const TFontFile>& file) {
  FT_Face face = nullptr;
  if (!Library() ||
      FT_New_Memory_Face(Library(), file->bytes.data(), static_cast<FT_Long>(file->bytes.size()), file->index,
                         &face) != 0) {
    return nullptr;
  }
  // The bytes outlive the face: the face holds a reference to them.
  face->generic.data = new std::shared_ptr<const TFontFile>(file);
  face->generic.finalizer = [](void* object) {
    auto* f = static_cast<FT_Face>(object);
    delete static_cast<std::shared_ptr<const TFontFile>*>(f->generic.data);
  };
  return face;
}

// One family at one size, ready to shape and draw; kept for the process (the
// game draws a handful of families and sizes).
struct SizedFont {
  cairo_scaled_font_t* scaled = nullptr;  // for Cairo: metrics, ink, glyphs
  hb_font_t* shaper = nullptr;            // for HarfBuzz, over a face of its own set to the size
  double ascent = 0;                      // pixels above the baseline, whole
  double height = 0;                      // the line's height, whole pixels
};

const cairo_font_options_t* Options() {
  static cairo_font_options_t* options = [] {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
    return o;
  }();
  return options;
}

// Cairo's face for a font file; nullptr when the file cannot be read as a
// font (told once).
cairo_font_face_t* CairoFace(const std::string& family) {
  // Never destroyed: the faces stay reachable, and in use, to the very end.
  static auto& faces = *new std::map<std::string, cairo_font_face_t*>;
  auto it = faces.find(family);
  if (it != faces.end()) return it->second;
  cairo_font_face_t* made = nullptr;
  const std::shared_ptr<const TFontFile> file = FindFontFile(family);
  if (FT_Face face = file ? OpenFace(file) : nullptr) {
    made = cairo_ft_font_face_create_for_ft_face(face, 0);
    static const cairo_user_data_key_t kFaceKey{};
    // Cairo releases the FreeType face with its own.
    if (cairo_font_face_set_user_data(made, &kFaceKey, face, [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); }) !=
        CAIRO_STATUS_SUCCESS) {
      cairo_font_face_destroy(made);
      FT_Done_Face(face);
      made = nullptr;
    }
  }
  if (!made) {
    Warn(std::string("no font could be read for family \"").append(family).append("\"; its text is not drawn"));
  }
  return faces.emplace(family, made).first->second;
}

constexpr double kUnitsPerPixel = 1024;  // Pango's units

// A length in Pango's units, as Pango takes it from a double.
double Units(double pixels) { return std::floor(pixels * kUnitsPerPixel + 0.5); }

// The font for `family` at `size` pixels; nullptr for a size no text can
// have (not above 0, beyond kLargestSize, not a number) or a font that
// cannot be read.
constexpr float kLargestSize = 1024;  // FreeType takes 16 times that
const SizedFont* Sized(const std::string& family, float size) {
  if (!(size > 0 && size <= kLargestSize)) return nullptr;
  static auto& fonts = *new std::map<std::pair<std::string, float>, SizedFont>;  // never destroyed, as the faces
  const auto key = std::make_pair(family, size);
  auto it = fonts.find(key);
  if (it != fonts.end()) return it->second.scaled ? &it->second : nullptr;
  SizedFont& font = fonts[key];
  cairo_font_face_t* face = CairoFace(family);
  FT_Face shaping = face ? OpenFace(FindFontFile(family)) : nullptr;
  if (!shaping) return nullptr;
  // HarfBuzz positions in Pango's units, 1/1024 of a pixel: FreeType's 26.6
  // units at sixteen times the size (Pango's sizes are pixels, a 72 dpi em).
  if (FT_Set_Char_Size(shaping, 0, std::lround(static_cast<double>(size) * kUnitsPerPixel), 72, 72) != 0) {
    FT_Done_Face(shaping);
    return nullptr;
  }
  font.shaper = hb_ft_font_create_referenced(shaping);
  FT_Done_Face(shaping);  // HarfBuzz holds its own reference
  // Unhinted advances, rounded to whole pixels after shaping as Pango rounds them.
  hb_ft_font_set_load_flags(font.shaper, FT_LOAD_NO_HINTING);
  cairo_matrix_t em, identity;
  cairo_matrix_init_scale(&em, size, size);
  cairo_matrix_init_identity(&identity);
  font.scaled = cairo_scaled_font_create(face, &em, &identity, Options());
  if (cairo_scaled_font_status(font.scaled) != CAIRO_STATUS_SUCCESS) {
    cairo_scaled_font_destroy(font.scaled);
    font.scaled = nullptr;
    return nullptr;
  }
  cairo_font_extents_t extents;
  cairo_scaled_font_extents(font.scaled, &extents);
  // Pango's line: the ascent and the height in its units, rounded outwards
  // to whole pixels.
  font.ascent = -std::floor(-Units(extents.ascent) / kUnitsPerPixel);
  font.height = std::ceil(Units(extents.ascent + extents.descent) / kUnitsPerPixel);
  return &font;
}

// Pango's rounding of a position in its units to whole pixels: halves go up.
double WholePixels(hb_position_t v) { return std::floor((v + kUnitsPerPixel / 2) / kUnitsPerPixel); }

// A glyph as shaped, before its line is placed.
struct Shaped {
  unsigned index;
  double dx, dy, advance;  // pixels
  bool space;              // a line may break after it
};

// One line of glyphs [first, end) and the width its pen covers.
struct Line {
  std::size_t first, end;
  double width;
};

std::vector<Shaped> ShapeParagraph(hb_font_t* font, hb_buffer_t* buffer, std::string_view text, std::size_t start,
                                   std::size_t stop) {
  hb_buffer_clear_contents(buffer);
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(start),
                     static_cast<int>(stop - start));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
  std::vector<Shaped> glyphs;
  glyphs.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    const char c = info[i].cluster < text.size() ? text[info[i].cluster] : '\0';
    glyphs.push_back({info[i].codepoint, WholePixels(pos[i].x_offset), -WholePixels(pos[i].y_offset),
                      WholePixels(pos[i].x_advance), c == ' '});
  }
  return glyphs;
}

// Breaks a paragraph's glyphs (from `first` in `all`) into lines no wider
// than `width`: after the last space that fits, else before the glyph that
// does not (a word wider than the box). Spaces that end a broken line do not
// count in its width.
void BreakLines(const std::vector<Shaped>& all, std::size_t first, bool wrap, double width, std::vector<Line>& lines) {
  Line line{first, first, 0};
  std::size_t lastBreak = first;  // the glyph after the line's last space; `first`: none yet
  double breakWidth = 0;          // the line's width before that space
  for (std::size_t g = first; g < all.size(); ++g) {
    if (wrap && line.end > line.first && !all[g].space && line.width + all[g].advance > width) {
      const bool atSpace = lastBreak > line.first;
      const std::size_t cut = atSpace ? lastBreak : g;
      lines.push_back({line.first, cut, atSpace ? breakWidth : line.width});
      line = {cut, cut, 0};
      for (std::size_t k = cut; k < g; ++k) line.width += all[k].advance;
      line.end = g;
      lastBreak = cut;
    }
    if (all[g].space && (g == line.first || !all[g - 1].space)) breakWidth = line.width;
    line.width += all[g].advance;
    line.end = g + 1;
    if (all[g].space) lastBreak = g + 1;
  }
  lines.push_back(line);
}

}  // namespace

struct TShaped::State {
  const SizedFont* font = nullptr;
  std::vector<cairo_glyph_t> glyphs;  // every line's, from the origin (baselines included)
  Logical logical;
  Ink ink;
};

TShaped::TShaped(const TTextLayout& t) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.font = Sized(TTextLayout::ResolveFamily(t.FontFamily), t.FontSize);
  if (!s.font) return;
  // Paragraphs end at line breaks; with word wrap each is broken further to
  // fit the box's width.
  std::vector<Shaped> shaped;
  std::vector<Line> lines;
  hb_buffer_t* buffer = hb_buffer_create();
  const std::string_view text = t.Text;
  const double width = static_cast<double>(t.MaxSize.X);
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t stop = text.find('\n', start);
    if (stop == std::string_view::npos) stop = text.size();
    const std::size_t first = shaped.size();
    std::vector<Shaped> paragraph = ShapeParagraph(s.font->shaper, buffer, text, start, stop);
    shaped.insert(shaped.end(), paragraph.begin(), paragraph.end());
    BreakLines(shaped, first, t.WordWrap, width, lines);
    start = stop + 1;
  }
  hb_buffer_destroy(buffer);
  // Lines stack a line's height apart. Wrapped lines align inside the box's
  // width, and the text's logical box starts at the leftmost; unwrapped ones
  // start at the origin.
  double left = 0, right = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    double x = 0;
    if (t.WordWrap) {
      x = t.HorizontalAlign == TTextAlign::Center     ? std::floor((width - l.width) / 2)
          : t.HorizontalAlign == TTextAlign::Trailing ? width - l.width
                                                      : 0;
    }
    left = i == 0 ? x : std::min(left, x);
    right = i == 0 ? x + l.width : std::max(right, x + l.width);
    const double baseline = static_cast<double>(i) * s.font->height + s.font->ascent;
    for (std::size_t g = l.first; g < l.end; ++g) {
      s.glyphs.push_back({shaped[g].index, x + shaped[g].dx, baseline + shaped[g].dy});
      x += shaped[g].advance;
    }
  }
  s.logical = {static_cast<float>(left), 0, static_cast<float>(right - left),
               static_cast<float>(static_cast<double>(lines.size()) * s.font->height)};
  if (!s.glyphs.empty()) {
    cairo_text_extents_t e;
    cairo_scaled_font_glyph_extents(s.font->scaled, s.glyphs.data(), static_cast<int>(s.glyphs.size()), &e);
    // Cairo measures from the first glyph's origin.
    if (e.width > 0 && e.height > 0) {
      s.ink = {s.glyphs[0].x + e.x_bearing, s.glyphs[0].y + e.y_bearing, e.width, e.height};
    }
  }
}

TShaped::~TShaped() = default;

TShaped::Logical TShaped::LogicalBox() const { return state_->logical; }

TShaped::Ink TShaped::InkBox() const { return state_->ink; }

namespace {

// The glyphs moved to an origin at (x, y), in a font set on `cr`.
std::vector<cairo_glyph_t> Placed(cairo_t* cr, const SizedFont& font, const std::vector<cairo_glyph_t>& glyphs,
                                  double x, double y) {
  cairo_set_scaled_font(cr, font.scaled);
  std::vector<cairo_glyph_t> placed = glyphs;
  for (cairo_glyph_t& g : placed) {
    g.x += x;
    g.y += y;
  }
  return placed;
}

}  // namespace

void TShaped::AddPath(cairo_t* cr, double x, double y) const {
  if (!state_->font || state_->glyphs.empty()) return;
  const std::vector<cairo_glyph_t> glyphs = Placed(cr, *state_->font, state_->glyphs, x, y);
  cairo_glyph_path(cr, glyphs.data(), static_cast<int>(glyphs.size()));
}

void TShaped::Show(cairo_t* cr, double x, double y) const {
  if (!state_->font || state_->glyphs.empty()) return;
  const std::vector<cairo_glyph_t> glyphs = Placed(cr, *state_->font, state_->glyphs, x, y);
  cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
}

}  // namespace plat::text_engine
