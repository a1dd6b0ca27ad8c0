#pragma once
// A one-line-or-more text block laid out in a box and drawn by the build's
// text engine (text_engine.h): Pango with fontconfig's fonts on the desktop,
// or HarfBuzz and FreeType through Cairo. A family that is not installed is
// reported (on standard error unless a ScopedReports is alive) and replaced by
// the nearest match.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/pictures/bitmap.h"
#include "platform/pictures/geometry.h"

typedef struct _cairo cairo_t;

namespace plat {

class TCanvas;

// The score's lettering: a Japanese-style gothic with half-width monospaced
// Latin letters and digits, named as the game names it (ＭＳ ゴシック); the
// layout draws it with the closest face installed.
inline constexpr const char* kScoreFamily =
    "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";

enum class TTextAlign { Center, Leading, Trailing };

class TTextLayout {
 public:
  static constexpr const char* kDefaultFamily = "DejaVu Sans";

  TPointF TopLeft;
  TPointF MaxSize{640.0f, 640.0f};
  std::string FontFamily = kDefaultFamily;
  float FontSize = 12.0f;  // pixels
  TAlphaColor Color = 0xFF000000;
  bool WordWrap = false;
  TTextAlign HorizontalAlign = TTextAlign::Leading;
  TTextAlign VerticalAlign = TTextAlign::Leading;
  std::string Text;  // UTF-8
  // An outline around every letter, drawn under it: the letters read over
  // any ground. 0: none.
  float OutlineWidth = 0.0f;  // pixels beyond the letters' edge
  TAlphaColor OutlineColor = 0xFF000000;

  // The installed family that `family` is drawn with. Windows-era family
  // names the game asks for map onto the Debian fonts that look like them.
  static std::string ResolveFamily(const std::string& family);

  // Loads the font lookup's configuration and caches (fontconfig's, or the
  // default font's file). Safe to call from a second thread while the first
  // starts the window; text drawn later then skips that cost.
  static void PreloadFonts();

  // Where a missing font family is told: one line of text (no newline) per
  // family, once for each sink however often the family is drawn. The
  // process's own sink writes to standard error; this puts another, with a
  // memory of its own, in its place for its lifetime. Scopes nest and must
  // end in reverse order.
  class ScopedReports {
   public:
    using Sink = std::function<void(std::string_view line)>;
    explicit ScopedReports(Sink sink);
    ~ScopedReports();
    ScopedReports(const ScopedReports&) = delete;
    ScopedReports& operator=(const ScopedReports&) = delete;
    struct State;  // the sink and what it has been told

   private:
    std::unique_ptr<State> state_;
    State* previous_;
  };

  // Size in pixels of the laid-out text (its logical extents).
  TPointF TextSize() const;

  // For TCanvas: draws the text with the current settings.
  void Render(cairo_t* cr) const;

  bool operator==(const TTextLayout&) const = default;
};

// A text drawn once into a picture of its own and blended from there while
// its layout stays the same: for a text drawn in every frame that seldom
// changes, such as the score or a message. Laying out and rasterising text
// (and stroking an outline) costs far more than blending its few pixels.
// Without an outline it is to the bit what drawing it anew gives; with one,
// a few pixels of the outline's edge may differ by one step of a channel,
// since Cairo rounds that edge over a drawn ground its own way.
class TTextPicture {
 public:
  // Draws `layout` on `canvas` as TCanvas::DrawText would (see above); lays
  // it out and draws it into the kept picture only when it differs from the
  // layout of the last call.
  void Draw(TCanvas& canvas, const TTextLayout& layout);

 private:
  void Render();

  TTextLayout layout_;   // what picture_ shows
  bool current_ = false; // layout_ has been rendered
  bool direct_ = false;  // its pixels reach past any picture placed for them: drawn anew each time
  TBitmap picture_;      // the letters over transparency; empty for a text that draws none
  int left_ = 0;         // where the picture's top-left pixel goes on the canvas
  int top_ = 0;
};

}  // namespace plat
