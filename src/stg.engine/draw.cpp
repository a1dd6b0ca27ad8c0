// Composition of one frame: black ground, the two scrolling layers, the
// sprites, the score line, the hit-point bar and the message, then one copy
// into the window picture.
#include <string>

#include "platform/canvas.h"
#include "platform/text_layout.h"
#include "stg.engine/engine.h"
#include "stg/form_img.h"

namespace stg {

namespace {

using plat::TCanvas;
using plat::TTextAlign;
using plat::TTextLayout;

constexpr const char* kScoreFamily = "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";  // ＭＳ ゴシック

}  // namespace

// The right and bottom edges stop at 639, so the last column and row stay
// black. All values are multiples of 0.5 and exact in single precision.
void DrawScrollLayer(TCanvas& c, const TBitmap& pic, float& line, float overlap, float step) {
  const float L = line;
  float top = L - 639.0f;
  if (top < 0) top = 0;
  c.DrawBitmap(pic, {0, top, 639, L}, {0, 639.0f - (L - top), 639, 639}, 1.0f, false);
  if (L < 639.0f) {
    c.DrawBitmap(pic, {0, 1279.0f - (639.0f - L), 639, 1279}, {0, 0, 639, 639.0f - L + overlap}, 1.0f, false);
  }
  line = line - step;
  if (line < 0) line = 1279.0f;
}

namespace {

bool Blank(const std::string& s) {
  for (unsigned char ch : s) {
    if (ch > 32) return false;
  }
  return true;
}

}  // namespace

std::string ScoreText(std::int32_t score) {
  const std::string padded = std::string(9, ' ') + std::to_string(score);
  return "Score " + padded.substr(padded.size() - 9);
}

void TEngine::DoDraw(TBitmap& bmp) {
  TFormImg& img = FormImg();
  {
    TCanvas c(FTmpBmp, FDrawPixels);
    c.FillRect({0, 0, static_cast<float>(FTmpBmp.Width()), static_cast<float>(FTmpBmp.Height())}, 0xFF000000, 1.0f);
    DrawScrollLayer(c, img.im_back, FBackLine, 0.5f, 0.5f);
    DrawScrollLayer(c, img.im_cloud, FCloudLine, 0.0f, 2.0f);

    const int n = count();
    for (int i = n - 1; i >= 0; --i) {
      if (auto* s = dynamic_cast<TImgSprite*>(&getChild(i))) s->Draw(c);
    }
    if (!FDrawPixels) return;  // the rest is pixels only

    TTextLayout score;
    score.TopLeft = {0, 0};
    score.MaxSize = {160, 20};
    score.FontSize = 20;
    score.Color = 0xFF00FFFF;
    score.WordWrap = false;
    score.HorizontalAlign = TTextAlign::Trailing;
    score.FontFamily = kScoreFamily;
    score.VerticalAlign = TTextAlign::Center;
    score.Text = ScoreText(FScore);
    c.DrawText(score);

    const float right = static_cast<float>(Fjiki->hp() * 20 + 435);
    c.FillRect({435, 5, right, 15}, 0xFF00FFFF, 0.7f);
  }

  if (!Blank(FPrintString)) {
    TTextLayout msg;
    msg.TopLeft = {0, 0};
    msg.MaxSize = {640, 640};
    msg.FontSize = 30;
    msg.Color = 0xFFA52A2A;
    msg.WordWrap = false;
    msg.HorizontalAlign = TTextAlign::Center;
    msg.VerticalAlign = TTextAlign::Center;
    msg.Text = FPrintString;
    TCanvas c(FTmpBmp, FDrawPixels);
    c.DrawText(msg);
  }

  TCanvas out(bmp, FDrawPixels);
  out.DrawBitmap(FTmpBmp, {0, 0, 639, 639}, {0, 0, 639, 639}, 1.0f, true);
}

}  // namespace stg
