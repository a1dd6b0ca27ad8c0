// The text engine on the desktop: Pango lays the text out and draws it, with
// fonts found by fontconfig.
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <memory>

#include "platform/text/font_match.h"
#include "platform/text/text_engine.h"

namespace plat::text_engine {

// True only for an exact match; no match and a mere nearest one both count as not installed, which
// makes ResolveFamily report the family.
bool FamilyInstalled(const std::string& family) {
  const std::optional<TFontMatch> m = MatchFontFamily(family);
  return m && m->exact;
}

void Preload() {
  // fontconfig is thread-safe; Pango's context is not, so it is left alone.
  FcInit();
  // The answer is dropped, since the lookup runs only to warm the caches. It bypasses
  // ResolveFamily, whose static map has no lock.
  FamilyInstalled(TTextLayout::kDefaultFamily);
}

namespace {

// One Pango context for every layout: it holds the font map and its caches.
PangoContext* SharedContext() {
  // Built on the first call and kept for the life of the process; callers borrow it and must not
  // unref it.
  static PangoContext* ctx = [] {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* c = pango_font_map_create_context(map);
    // Fixed font options keep text pixels the same in the window and headless.
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(c, opts);
    // The context keeps its own copy of the options.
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
  // An absolute size is in device units, not points, so resolution does not scale it: 12 pixels
  // become 12 * 1024 = 12288.
  pango_font_description_set_absolute_size(fd, t.FontSize * PANGO_SCALE);
  pango_layout_set_font_description(layout.get(), fd);
  pango_font_description_free(fd);
  if (t.WordWrap) {
    // Without this width, lines break only at the text's own line breaks, and Placed shifts the
    // block as a whole.
    pango_layout_set_width(layout.get(), static_cast<int>(t.MaxSize.X * PANGO_SCALE));
    // Breaks between words, or inside a word too long for the width.
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    PangoAlignment a = t.HorizontalAlign == TTextAlign::Center     ? PANGO_ALIGN_CENTER
                       : t.HorizontalAlign == TTextAlign::Trailing ? PANGO_ALIGN_RIGHT
                                                                   : PANGO_ALIGN_LEFT;
    pango_layout_set_alignment(layout.get(), a);
  }
  pango_layout_set_text(layout.get(), t.Text.c_str(), static_cast<int>(t.Text.size()));
  return layout;
}

}  // namespace

struct TShaped::State {
  LayoutPtr layout;
  PangoRectangle ink, logical;  // Pango units
};

TShaped::TShaped(const TTextLayout& t) : state_(std::make_unique<State>(State{MakeLayout(t), {}, {}})) {
  // Measured once here; both box getters only convert the stored units.
  pango_layout_get_extents(state_->layout.get(), &state_->ink, &state_->logical);
}

// Defined here because unique_ptr needs the complete State to delete it.
TShaped::~TShaped() = default;

TShaped::Logical TShaped::LogicalBox() const {
  const PangoRectangle& r = state_->logical;
  // Casting before dividing keeps fractions: 1536 units give 1.5 pixels, not 1.
  return {static_cast<float>(r.x) / PANGO_SCALE, static_cast<float>(r.y) / PANGO_SCALE,
          static_cast<float>(r.width) / PANGO_SCALE, static_cast<float>(r.height) / PANGO_SCALE};
}

TShaped::Ink TShaped::InkBox() const {
  const PangoRectangle& r = state_->ink;
  return {static_cast<double>(r.x) / PANGO_SCALE, static_cast<double>(r.y) / PANGO_SCALE,
          static_cast<double>(r.width) / PANGO_SCALE, static_cast<double>(r.height) / PANGO_SCALE};
}

// Only adds the glyph outlines to the current path, with the layout's origin at (x, y); the caller
// sets the colour and strokes.
void TShaped::AddPath(cairo_t* cr, double x, double y) const {
  cairo_move_to(cr, x, y);
  pango_cairo_layout_path(cr, state_->layout.get());
}

// Paints with the source colour the caller has already set.
void TShaped::Show(cairo_t* cr, double x, double y) const {
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, state_->layout.get());
}

}  // namespace plat::text_engine
