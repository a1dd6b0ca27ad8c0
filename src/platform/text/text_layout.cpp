#include "platform/text/text_layout.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "platform/pictures/canvas.h"
#include "platform/text/text_engine.h"
#include "platform/system/warn.h"

namespace plat {

namespace {

using text_engine::TShaped;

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

float AlignOffset(TTextAlign a, float room) {
  switch (a) {
    case TTextAlign::Center: return room / 2.0f;
    case TTextAlign::Trailing: return room;
    case TTextAlign::Leading: break;
  }
  return 0.0f;
}

}  // namespace

void TTextLayout::PreloadFonts() { text_engine::Preload(); }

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
    const bool installed = text_engine::FamilyInstalled(wanted);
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
  const TShaped::Logical logical = TShaped(*this).LogicalBox();
  return {logical.width, logical.height};
}

namespace {

// A text shaped and placed in its box: where its origin goes, and its ink.
struct Placed {
  TShaped shaped;
  float x, y;        // the layout's origin on the target
  TShaped::Ink ink;  // from the origin

  explicit Placed(const TTextLayout& t) : shaped(t) {
    const TShaped::Logical logical = shaped.LogicalBox();
    // With word wrap the engine aligns the lines inside the width itself.
    x = t.TopLeft.X + (t.WordWrap ? 0.0f : AlignOffset(t.HorizontalAlign, t.MaxSize.X - logical.width)) - logical.x;
    y = t.TopLeft.Y + AlignOffset(t.VerticalAlign, t.MaxSize.Y - logical.height) - logical.y;
    ink = shaped.InkBox();
  }
};

void SetSource(cairo_t* cr, TAlphaColor argb) {
  const TAlphaColor c = InPictureOrder(argb);
  cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                        ((c >> 24) & 0xFF) / 255.0);
}

// The outline, when the layout has one, and the letters over it.
void StrokeOutline(cairo_t* cr, const TTextLayout& t, const Placed& p) {
  cairo_save(cr);
  // The letters' outlines stroked twice as wide, so that half lies outside
  // them; round joins keep the corners soft.
  p.shaped.AddPath(cr, p.x, p.y);
  SetSource(cr, t.OutlineColor);
  cairo_set_line_width(cr, 2.0 * t.OutlineWidth);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void ShowLetters(cairo_t* cr, const TTextLayout& t, const Placed& p) {
  cairo_save(cr);
  SetSource(cr, t.Color);
  p.shaped.Show(cr, p.x, p.y);
  cairo_restore(cr);
}

}  // namespace

void TTextLayout::Render(cairo_t* cr) const {
  if (Text.empty()) return;
  const Placed p(*this);
  if (OutlineWidth > 0.0f) StrokeOutline(cr, *this, p);
  ShowLetters(cr, *this, p);
}

void TTextPicture::Render() {
  picture_ = TBitmap();
  direct_ = false;
  if (layout_.Text.empty()) return;
  const Placed p(layout_);
  if (p.ink.width <= 0 || p.ink.height <= 0) return;  // only spaces: nothing drawn
  // The engine's ink box, widened by the outline and by what antialiasing and
  // hinting may add; a picture whose border is not left blank shows that
  // this was not enough, and the text is then drawn anew every time instead.
  const double kMargin = 3 + std::max(0.0, static_cast<double>(layout_.OutlineWidth));
  const double left = std::floor(p.x + p.ink.x - kMargin);
  const double top = std::floor(p.y + p.ink.y - kMargin);
  const double right = std::ceil(p.x + (p.ink.x + p.ink.width) + kMargin);
  const double bottom = std::ceil(p.y + (p.ink.y + p.ink.height) + kMargin);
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
