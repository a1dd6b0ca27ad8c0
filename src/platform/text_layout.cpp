#include "platform/text_layout.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <map>
#include <memory>
#include <set>
#include <strings.h>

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

void TTextLayout::Render(cairo_t* cr) const {
  if (Text.empty()) return;
  LayoutPtr layout = MakeLayout(*this);
  PangoRectangle logical;
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  const float w = static_cast<float>(logical.width) / PANGO_SCALE;
  const float h = static_cast<float>(logical.height) / PANGO_SCALE;
  // With word wrap Pango aligns the lines inside the width itself.
  const float x = TopLeft.X + (WordWrap ? 0.0f : AlignOffset(HorizontalAlign, MaxSize.X - w)) -
                  static_cast<float>(logical.x) / PANGO_SCALE;
  const float y = TopLeft.Y + AlignOffset(VerticalAlign, MaxSize.Y - h) - static_cast<float>(logical.y) / PANGO_SCALE;

  cairo_save(cr);
  if (OutlineWidth > 0.0f) {
    // The letters' outlines stroked twice as wide, so that half lies
    // outside them; round joins keep the corners soft.
    cairo_move_to(cr, x, y);
    pango_cairo_layout_path(cr, layout.get());
    cairo_set_source_rgba(cr, ((OutlineColor >> 16) & 0xFF) / 255.0, ((OutlineColor >> 8) & 0xFF) / 255.0,
                          (OutlineColor & 0xFF) / 255.0, ((OutlineColor >> 24) & 0xFF) / 255.0);
    cairo_set_line_width(cr, 2.0 * OutlineWidth);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
  }
  cairo_set_source_rgba(cr, ((Color >> 16) & 0xFF) / 255.0, ((Color >> 8) & 0xFF) / 255.0,
                        (Color & 0xFF) / 255.0, ((Color >> 24) & 0xFF) / 255.0);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout.get());
  cairo_restore(cr);
}

}  // namespace plat
