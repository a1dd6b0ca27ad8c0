/*
 * Builds the pause picture in the caller's bitmap: the game's picture is copied in, two
 * translucent black fills darken it, and two centred lines of text go on top. The game's own
 * bitmap is only read.
 */
#include "UMain/overlay.h"

#include "platform/canvas.h"
#include "platform/text_layout.h"

namespace umain {

namespace {

using plat::TCanvas;
using plat::TTextAlign;
using plat::TTextLayout;

void Copy(const plat::TBitmap& from, plat::TBitmap& to) {
  // A bitmap that already has the right size is kept, so composing again into the same one
  // replaces no bitmap.
  if (to.Width() != from.Width() || to.Height() != from.Height()) to = plat::TBitmap(from.Width(), from.Height());
  TCanvas c(to);
  const float w = static_cast<float>(from.Width()), h = static_cast<float>(from.Height());
  c.DrawBitmap(from, {0, 0, w, h}, {0, 0, w, h}, 1.0f, true);
}

// The box spans x 0 to 640, so centring puts the words mid-picture.
TTextLayout Line(const char* text, float top, float height, float size, plat::TAlphaColor color) {
  TTextLayout t;
  t.TopLeft = {0, top};
  t.MaxSize = {640, height};
  t.FontSize = size;
  t.Color = color;
  t.HorizontalAlign = TTextAlign::Center;
  t.VerticalAlign = TTextAlign::Center;
  t.Text = text;
  return t;
}

}  // namespace

void ComposePaused(const plat::TBitmap& game, plat::TBitmap& out) {
  Copy(game, out);
  TCanvas c(out);
  c.FillRect({0, 0, 640, 640}, 0xFF000000, 0.55f);
  // A darker band keeps the words readable over the stage message.
  c.FillRect({0, 238, 640, 368}, 0xFF000000, 0.6f);
  c.DrawText(Line("Paused", 250, 70, 52, 0xFFFFFFFF));
  c.DrawText(Line("P / Esc: resume \u00b7 Q: quit to title", 325, 30, 18, 0xFFB8D8E8));
}

}  // namespace umain
