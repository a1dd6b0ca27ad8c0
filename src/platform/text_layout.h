#pragma once
// A one-line-or-more text block laid out in a box and drawn with Pango. Fonts
// come from fontconfig; a family that is not installed is reported once on
// standard error and replaced by fontconfig's nearest match.
#include <string>

#include "platform/geometry.h"

typedef struct _cairo cairo_t;

namespace plat {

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

  // The installed family that `family` is drawn with. Windows-era family
  // names the game asks for map onto the Debian fonts that look like them.
  static std::string ResolveFamily(const std::string& family);

  // Loads fontconfig's configuration and font caches. Safe to call from a
  // second thread while the first starts the window; text drawn later then
  // skips that cost.
  static void PreloadFonts();

  // Size in pixels of the laid-out text (its logical extents).
  TPointF TextSize() const;

  // For TCanvas: draws the text with the current settings.
  void Render(cairo_t* cr) const;
};

}  // namespace plat
