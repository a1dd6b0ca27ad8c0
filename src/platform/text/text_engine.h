#pragma once
// The seam under TTextLayout: what the layout needs of the engine that shapes
// and rasterises its letters. The build links one engine (SKYLANCE_TEXT):
// Pango with fontconfig (text_pango.cpp), or HarfBuzz and FreeType drawn
// through Cairo's FreeType backend (text_ft.cpp). Both place the text in its
// box by the same rules (text_layout.cpp); only the shaping, the metrics and
// the glyphs come from here.
#include <memory>
#include <string>

#include "platform/text/text_layout.h"

typedef struct _cairo cairo_t;

namespace plat::text_engine {

// Whether `family` (already resolved from the game's names) is installed,
// rather than replaced by the nearest face.
bool FamilyInstalled(const std::string& family);

// Warms the engine's font lookup; safe to call from a second thread once,
// before any text is drawn on the first.
void Preload();

// A text shaped in its font and laid out from an origin at the top-left of
// its logical box, in pixels.
class TShaped {
 public:
  explicit TShaped(const TTextLayout& t);
  ~TShaped();
  TShaped(const TShaped&) = delete;
  TShaped& operator=(const TShaped&) = delete;

  // The logical box (advances and the font's line height) from the origin,
  // in pixels; it need not start at the origin.
  struct Logical {
    float x = 0, y = 0, width = 0, height = 0;
  };
  Logical LogicalBox() const;
  // The ink box from the origin, in pixels; no width or height for a text
  // that draws nothing, such as spaces.
  struct Ink {
    double x = 0, y = 0, width = 0, height = 0;
  };
  Ink InkBox() const;
  // Appends the letters' outlines to the path of `cr`, the origin at (x, y).
  void AddPath(cairo_t* cr, double x, double y) const;
  // Fills the letters with the source of `cr`, the origin at (x, y).
  void Show(cairo_t* cr, double x, double y) const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace plat::text_engine
