#include "platform/text_layout.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <strings.h>

#include "platform/canvas.h"
#include "platform/warn.h"

namespace plat {

namespace {

// Families named by the game that Debian does not ship, and the installed face
// closest to each: a gothic face with half-width monospaced Latin letters and
// digits, so a right-aligned score keeps its columns.
const std::map<std::string, std::string>& FamilyAliases() {
  static const std::map<std::string, std::string> aliases = {
      {kScoreFamily, "IPAGothic"},
      {"MS Gothic", "IPAGothic"},
  };
  return aliases;
}

bool FamilyInstalled(const std::string& family) {
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  bool found = false;
  if (match) {
    FcChar8* got = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &got) == FcResultMatch; ++i) {
      if (strcasecmp(reinterpret_cast<const char*>(got), family.c_str()) == 0) {
        found = true;
        break;
      }
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return found;
}

// One Pango context for every layout: it holds the font map and its caches.
PangoContext* SharedContext() {
  static PangoContext* ctx = [] {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* c = pango_font_map_create_context(map);
    // Fixed font options keep text pixels the same in the window and headless.
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(c, opts);
    cairo_font_options_destroy(opts);
    return c;
  }();
  return ctx;
}

struct LayoutDeleter {
  void operator()(PangoLayout* l) const { g_object_unref(l); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

LayoutPtr MakeLayout(const TTextLayout& t) {
  LayoutPtr layout(pango_layout_new(SharedContext()));
  PangoFontDescription* fd = pango_font_description_new();
  pango_font_description_set_family(fd, TTextLayout::ResolveFamily(t.FontFamily).c_str());
  pango_font_description_set_absolute_size(fd, t.FontSize * PANGO_SCALE);
  pango_layout_set_font_description(layout.get(), fd);
  pango_font_description_free(fd);
  if (t.WordWrap) {
    pango_layout_set_width(layout.get(), static_cast<int>(t.MaxSize.X * PANGO_SCALE));
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    PangoAlignment a = t.HorizontalAlign == TTextAlign::Center     ? PANGO_ALIGN_CENTER
                       : t.HorizontalAlign == TTextAlign::Trailing ? PANGO_ALIGN_RIGHT
                                                                   : PANGO_ALIGN_LEFT;
    pango_layout_set_alignment(layout.get(), a);
  }
  pango_layout_set_text(layout.get(), t.Text.c_str(), static_cast<int>(t.Text.size()));
  return layout;
}

float AlignOffset(TTextAlign a, float room) {
  switch (a) {
    case TTextAlign::Center: return room / 2.0f;
    case TTextAlign::Trailing: return room;
    case TTextAlign::Leading: break;
  }
  return 0.0f;
}

}  // namespace

void TTextLayout::PreloadFonts() {
  // fontconfig is thread-safe; Pango's context is not, so it is left alone.
  FcInit();
  FamilyInstalled(kDefaultFamily);
}

struct TTextLayout::ScopedReports::State {
  Sink sink;
  std::set<std::string> told;  // requested families already reported
};

namespace {

TTextLayout::ScopedReports::State*& CurrentFontReports() {
  static TTextLayout::ScopedReports::State process{&Warn, {}};
  static TTextLayout::ScopedReports::State* current = &process;
  return current;
}

}  // namespace

TTextLayout::ScopedReports::ScopedReports(Sink sink)
    : state_(std::make_unique<State>(State{std::move(sink), {}})), previous_(CurrentFontReports()) {
  CurrentFontReports() = state_.get();
}

TTextLayout::ScopedReports::~ScopedReports() { CurrentFontReports() = previous_; }

std::string TTextLayout::ResolveFamily(const std::string& family) {
  struct Resolved {
    std::string wanted;  // the family drawn with
    bool installed;
  };
  // Asking fontconfig is slow and text is drawn every frame: each family is
  // looked up once per process. Only the telling goes to the sink in force.
  static std::map<std::string, Resolved> resolved;
  auto hit = resolved.find(family);
  if (hit == resolved.end()) {
    auto alias = FamilyAliases().find(family);
    std::string wanted = alias != FamilyAliases().end() ? alias->second : family;
    const bool installed = FamilyInstalled(wanted);
    hit = resolved.emplace(family, Resolved{std::move(wanted), installed}).first;
  }
  if (!hit->second.installed) {
    ScopedReports::State& reports = *CurrentFontReports();
    if (reports.told.insert(family).second) {
      reports.sink("font family \"" + hit->second.wanted + "\" is not installed; using the nearest match");
    }
  }
  return hit->second.wanted;
}

TPointF TTextLayout::TextSize() const {
  LayoutPtr layout = MakeLayout(*this);
  PangoRectangle logical;
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  return {static_cast<float>(logical.width) / PANGO_SCALE, static_cast<float>(logical.height) / PANGO_SCALE};
}

namespace {

// A layout placed in its box: where its origin goes, and its ink.
struct Placed {
  LayoutPtr layout;
  float x, y;         // the layout's origin on the target
  PangoRectangle ink; // Pango units, from the origin
};

Placed Place(const TTextLayout& t) {
  Placed p{MakeLayout(t), 0, 0, {}};
  PangoRectangle logical;
  pango_layout_get_extents(p.layout.get(), &p.ink, &logical);
  const float w = static_cast<float>(logical.width) / PANGO_SCALE;
  const float h = static_cast<float>(logical.height) / PANGO_SCALE;
  // With word wrap Pango aligns the lines inside the width itself.
  p.x = t.TopLeft.X + (t.WordWrap ? 0.0f : AlignOffset(t.HorizontalAlign, t.MaxSize.X - w)) -
        static_cast<float>(logical.x) / PANGO_SCALE;
  p.y = t.TopLeft.Y + AlignOffset(t.VerticalAlign, t.MaxSize.Y - h) - static_cast<float>(logical.y) / PANGO_SCALE;
  return p;
}

// The outline, when the layout has one, and the letters over it.
void StrokeOutline(cairo_t* cr, const TTextLayout& t, const Placed& p) {
  const TAlphaColor c = t.OutlineColor;
  cairo_save(cr);
  // The letters' outlines stroked twice as wide, so that half lies outside
  // them; round joins keep the corners soft.
  cairo_move_to(cr, p.x, p.y);
  pango_cairo_layout_path(cr, p.layout.get());
  cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                        ((c >> 24) & 0xFF) / 255.0);
  cairo_set_line_width(cr, 2.0 * t.OutlineWidth);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void ShowLetters(cairo_t* cr, const TTextLayout& t, const Placed& p) {
  const TAlphaColor c = t.Color;
  cairo_save(cr);
  cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                        ((c >> 24) & 0xFF) / 255.0);
  cairo_move_to(cr, p.x, p.y);
  pango_cairo_show_layout(cr, p.layout.get());
  cairo_restore(cr);
}

}  // namespace

void TTextLayout::Render(cairo_t* cr) const {
  if (Text.empty()) return;
  const Placed p = Place(*this);
  if (OutlineWidth > 0.0f) StrokeOutline(cr, *this, p);
  ShowLetters(cr, *this, p);
}

void TTextPicture::Render() {
  picture_ = TBitmap();
  direct_ = false;
  if (layout_.Text.empty()) return;
  const Placed p = Place(layout_);
  if (p.ink.width <= 0 || p.ink.height <= 0) return;  // only spaces: nothing drawn
  // Pango's ink box, widened by the outline and by what antialiasing and
  // hinting may add; a picture whose border is not left blank shows that
  // this was not enough, and the text is then drawn anew every time instead.
  const double kMargin = 3 + std::max(0.0, static_cast<double>(layout_.OutlineWidth));
  const double left = std::floor(p.x + static_cast<double>(p.ink.x) / PANGO_SCALE - kMargin);
  const double top = std::floor(p.y + static_cast<double>(p.ink.y) / PANGO_SCALE - kMargin);
  const double right = std::ceil(p.x + static_cast<double>(p.ink.x + p.ink.width) / PANGO_SCALE + kMargin);
  const double bottom = std::ceil(p.y + static_cast<double>(p.ink.y + p.ink.height) / PANGO_SCALE + kMargin);
  constexpr double kReach = 1 << 20;  // far beyond any picture drawn on, and no int overflows
  if (!(std::fabs(left) < kReach && std::fabs(top) < kReach && right - left < 8192 && bottom - top < 8192)) {
    direct_ = true;
    return;
  }
  left_ = static_cast<int>(left);
  top_ = static_cast<int>(top);
  picture_ = TBitmap(static_cast<int>(right - left), static_cast<int>(bottom - top));
  cairo_t* cr = cairo_create(picture_.Surface());
  // Whole pixels: the glyphs land on the same pixel grid as on the canvas.
  cairo_translate(cr, -left, -top);
  if (layout_.OutlineWidth > 0.0f) StrokeOutline(cr, layout_, p);
  ShowLetters(cr, layout_, p);
  cairo_destroy(cr);
  cairo_surface_flush(picture_.Surface());
  const int w = picture_.Width(), h = picture_.Height();
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* row = picture_.Row(y);
    const bool edge = y == 0 || y == h - 1;
    for (int x = 0; x < w; x += edge ? 1 : w - 1) direct_ = direct_ || row[x] != 0;
  }
  if (direct_) {
    picture_ = TBitmap();
    return;
  }
  picture_.FindSpans();
}

void TTextPicture::Draw(TCanvas& canvas, const TTextLayout& layout) {
  if (!current_ || !(layout == layout_)) {
    layout_ = layout;
    Render();
    current_ = true;
  }
  if (direct_) {
    canvas.DrawText(layout_);
    return;
  }
  if (picture_.Empty()) return;
  const float w = static_cast<float>(picture_.Width()), h = static_cast<float>(picture_.Height());
  const float x = static_cast<float>(left_), y = static_cast<float>(top_);
  canvas.DrawBitmap(picture_, {0, 0, w, h}, {x, y, x + w, y + h}, 1.0f, true);
}

}  // namespace plat
