#pragma once
// Drawing onto a TBitmap. A TCanvas is one scene: it begins when the canvas is
// made and ends, with every stroke flushed into the picture, when it goes.
#include "platform/pictures/bitmap.h"
#include "platform/pictures/geometry.h"

typedef struct _cairo cairo_t;

namespace plat {

class TTextLayout;

class TCanvas {
 public:
  explicit TCanvas(TBitmap& target);
  // A canvas that draws only within the top-left `width` x `height` pixels
  // of `target` (at most its own size); the rest of it is left as it was.
  TCanvas(TBitmap& target, int width, int height);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TBitmap& Target() { return target_; }

  // Makes `picture`'s half rows (TBitmap::HalfRow), with the very blend a
  // draw at a half-row offset would do, so such a draw becomes a copy.
  static void KeepHalfRows(TBitmap& picture);

  // Solid fill; fractional edges cover their pixels partly.
  void FillRect(const TRectF& r, TAlphaColor color, float opacity);
  // A rectangle's outline, centred on its edges.
  void DrawRectOutline(const TRectF& r, TAlphaColor color, float thickness, float opacity);
  // Draws `src` rectangle of `picture` stretched over `dst`, blended at
  // `opacity`. `highSpeed` samples the nearest pixel, otherwise linearly.
  // An empty source or destination draws nothing. A picture whose spans were
  // found (TBitmap::FindSpans) is blended over them alone where it can be.
  void DrawBitmap(const TBitmap& picture, const TRectF& src, const TRectF& dst, float opacity,
                  bool highSpeed);
  void DrawText(const TTextLayout& layout);
  // A soft round glow of `color`: full `opacity` at `centre`, fading to
  // nothing at `radius`.
  void FillGlow(TPointF centre, float radius, TAlphaColor color, float opacity);

 private:
  bool TryCopyRows(const TBitmap& picture, const TRectF& src, const TRectF& dst, float opacity);
  bool TryBlit(const TBitmap& picture, const TRectF& src, const TRectF& dst, float opacity);
  bool TryVerticalResample(const TBitmap& picture, const TRectF& src, const TRectF& dst, float opacity,
                           bool highSpeed);

  TBitmap& target_;
  int limitW_, limitH_;  // the part of target_ drawn in: [0, limitW_) x [0, limitH_)
  cairo_t* cr_;
};

}  // namespace plat
