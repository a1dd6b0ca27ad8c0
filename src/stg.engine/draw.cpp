// Composition of one frame, straight in the window picture: black ground
// where the backdrop leaves any, the two scrolling layers, the sprites, the
// score line, the hit-point bar and the message.
#include <cmath>
#include <string>

#include "platform/pictures/canvas.h"
#include "platform/text/text_layout.h"
#include "stg.engine/engine.h"
#include "stg/form_img.h"

namespace stg {

namespace {

using plat::TCanvas;
using plat::TTextAlign;
using plat::TTextLayout;

}  // namespace

// The right and bottom edges stop at PlayfieldEdge, so the last column and
// row stay black. All values are multiples of 0.5 and exact in single
// precision.
void DrawScrollLayer(TCanvas& c, const TBitmap& pic, float line, float overlap) {
  constexpr float E = PlayfieldEdge;
  const float L = line;
  float top = L - E;
  if (top < 0) top = 0;
  c.DrawBitmap(pic, {0, top, E, L}, {0, E - (L - top), E, E}, 1.0f, false);
  if (L < E) {
    c.DrawBitmap(pic, {0, LayerEdge - (E - L), E, LayerEdge}, {0, 0, E, E - L + overlap}, 1.0f, false);
  }
}

void StepScrollLine(float& line, float step) {
  line = line - step;
  if (line < 0) line = LayerEdge;
}

bool ScrollLayerCovers(const TBitmap& pic, float line, float overlap) {
  // DrawScrollLayer's pieces: the lower one over rows [E - L, E) (all of
  // them when L reaches E), the upper one over [0, E - L + overlap). A row
  // one piece covers only partly blends with what is under it unless the
  // other covers it whole. Written so that a NaN fails it.
  constexpr float E = PlayfieldEdge;
  const float L = line;
  if (!pic.Opaque() || !(L >= 0 && L <= LayerEdge) || !(overlap >= 0 && overlap <= 1)) return false;
  if (L >= E) return true;
  return std::floor(E - L + overlap) >= std::ceil(E - L);
}

namespace {

bool Blank(const std::string& s) {
  for (const char c : s) {
    const auto ch = static_cast<unsigned char>(c);
    if (ch > 32) return false;
  }
  return true;
}

}  // namespace

std::string ScoreText(std::int32_t score) {
  constexpr std::size_t kDigits = 9;  // the score's columns
  const std::string padded = std::string(kDigits, ' ') + std::to_string(score);
  return "Score " + padded.substr(padded.size() - kDigits);
}

void TEngine::DoAnimate() {
  FShownBackLine = FBackLine;
  FShownCloudLine = FCloudLine;
  StepScrollLine(FBackLine, BackdropStep);
  StepScrollLine(FCloudLine, CloudStep);
  const int n = count();
  for (int i = n - 1; i >= 0; --i) {
    if (auto* s = dynamic_cast<TImgSprite*>(&getChild(i))) s->Animate();
  }
}

void TEngine::DoDraw(TBitmap& bmp) const {
  TFormImg& img = FormImg();
  // Only [0, PlayfieldEdge) on either axis is drawn: the window picture's
  // last row and column keep what they had.
  constexpr int kDrawn = static_cast<int>(PlayfieldEdge);
  {
    TCanvas c(bmp, kDrawn, kDrawn);
    // A backdrop that covers every pixel wholly leaves nothing of the ground.
    if (!ScrollLayerCovers(img.im_back, FShownBackLine, BackdropOverlap)) {
      c.FillRect({0, 0, PlayfieldSize, PlayfieldSize}, 0xFF000000, 1.0f);
    }
    DrawScrollLayer(c, img.im_back, FShownBackLine, BackdropOverlap);
    DrawScrollLayer(c, img.im_cloud, FShownCloudLine, 0.0f);

    const int n = count();
    for (int i = n - 1; i >= 0; --i) {
      if (auto* s = dynamic_cast<const TImgSprite*>(&getChild(i))) s->Draw(c);
    }

    // The HUD's quiet ground and frame, over the play: a bullet passing
    // under the bar is not the bar.
    const float barEnd = static_cast<float>(hud::BarLeft + ShipHitPoints * hud::BarPerHitPoint);
    for (const plat::TRectF r : {plat::TRectF{0, 0, hud::ScoreWidth + 6, hud::ScoreHeight + 3},
                                 plat::TRectF{hud::BarLeft - 4.0f, hud::BarTop - 4.0f, barEnd + 4, hud::BarBottom + 4.0f}}) {
      c.FillRect(r, hud::HudBacking, hud::HudBackingOpacity);
      c.DrawRectOutline({r.Left + 0.5f, r.Top + 0.5f, r.Right - 0.5f, r.Bottom - 0.5f}, hud::HudFrame, 1.0f, 0.8f);
    }

    TTextLayout score;
    score.TopLeft = {0, 0};
    score.MaxSize = {hud::ScoreWidth, hud::ScoreHeight};
    score.FontSize = hud::ScoreFontSize;
    score.Color = hud::Cyan;
    score.WordWrap = false;
    score.HorizontalAlign = TTextAlign::Trailing;
    score.FontFamily = plat::kScoreFamily;
    score.VerticalAlign = TTextAlign::Center;
    score.Text = ScoreText(FScore);
    FScorePicture.Draw(c, score);

    const float right = static_cast<float>(Fjiki->hp() * hud::BarPerHitPoint + hud::BarLeft);
    c.FillRect({hud::BarLeft, hud::BarTop, right, hud::BarBottom}, hud::Cyan, hud::BarOpacity);

    if (!Blank(FPrintString)) {
      TTextLayout msg;
      msg.TopLeft = {0, 0};
      msg.MaxSize = {PlayfieldSize, PlayfieldSize};
      msg.FontSize = hud::MessageFontSize;
      msg.Color = hud::MessageColor;
      msg.WordWrap = false;
      msg.HorizontalAlign = TTextAlign::Center;
      msg.VerticalAlign = TTextAlign::Center;
      msg.Text = FPrintString;
      msg.OutlineWidth = hud::MessageOutline;
      msg.OutlineColor = hud::MessageOutlineColor;
      FMessagePicture.Draw(c, msg);
    }
  }
}

}  // namespace stg
