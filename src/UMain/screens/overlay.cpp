#include "UMain/screens/overlay.h"

#include "platform/canvas.h"
#include "platform/text_layout.h"

namespace umain {

namespace {

using plat::TCanvas;
using plat::TTextAlign;
using plat::TTextLayout;

void Copy(const plat::TBitmap& from, plat::TBitmap& to) {
  if (to.Width() != from.Width() || to.Height() != from.Height()) to = plat::TBitmap(from.Width(), from.Height());
  TCanvas c(to);
  const float w = static_cast<float>(from.Width()), h = static_cast<float>(from.Height());
  c.DrawBitmap(from, {0, 0, w, h}, {0, 0, w, h}, 1.0f, true);
}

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

void Cell(TCanvas& c, const std::string& text, float left, float width, float top, TTextAlign align,
          plat::TAlphaColor color) {
  TTextLayout t;
  t.TopLeft = {left, top};
  t.MaxSize = {width, 22};
  t.FontSize = 17;
  t.FontFamily = plat::kScoreFamily;
  t.Color = color;
  t.HorizontalAlign = align;
  t.VerticalAlign = TTextAlign::Center;
  t.Text = text;
  c.DrawText(t);
}

}  // namespace

void ComposePaused(const plat::TBitmap& game, const std::vector<std::string>& items, int chosen,
                   plat::TBitmap& out) {
  Copy(game, out);
  TCanvas c(out);
  c.FillRect({0, 0, 640, 640}, 0xFF000000, 0.55f);
  // A darker band keeps the words readable over the stage message.
  constexpr float kItemTop = 322, kItemRow = 34;
  const float bottom = kItemTop + kItemRow * static_cast<float>(items.size()) + 44;
  c.FillRect({0, 218, 640, bottom}, 0xFF000000, 0.72f);
  c.DrawText(Line("Paused", 236, 70, 52, 0xFFFFFFFF));
  float y = kItemTop;
  for (std::size_t i = 0; i < items.size(); ++i, y += kItemRow) {
    const bool on = static_cast<int>(i) == chosen;
    if (on) {
      c.FillRect({220, y + 2, 420, y + kItemRow - 2}, 0xFF3A6EA5, 0.55f);
      c.DrawRectOutline({220.5f, y + 2.5f, 419.5f, y + kItemRow - 2.5f}, 0xFFFFD75A, 1.0f, 0.9f);
    }
    c.DrawText(Line(items[i].c_str(), y, kItemRow, 22, on ? 0xFFFFD75A : 0xFFD8E4EC));
  }
  c.DrawText(Line("\u2191\u2193 choose \u00b7 Enter: take \u00b7 P / Esc: resume \u00b7 Q: quit to title", y + 10, 30, 16,
                  0xFFB8D8E8));
}

void ComposeBanner(const plat::TBitmap& picture, const char* word, plat::TBitmap& out) {
  Copy(picture, out);
  TCanvas c(out);
  c.FillRect({0, 26, 640, 70}, 0xFF000000, 0.45f);
  c.DrawText(Line(word, 26, 44, 30, 0xFFFFD75A));
}

void ComposeTitle(const plat::TBitmap& title, const ScoreTable& table, plat::TBitmap& out) {
  Copy(title, out);
  const auto& entries = table.Entries();
  if (entries.empty()) return;
  TCanvas c(out);
  // Below "Press Space", over the ship, which still shows through.
  constexpr float kLeft = 130, kRight = 510, kTop = 318, kRow = 26;
  const float bottom = kTop + 40 + kRow * static_cast<float>(entries.size()) + 8;
  c.FillRect({kLeft, kTop, kRight, bottom}, 0xFF000814, 0.72f);
  c.DrawRectOutline({kLeft + 0.5f, kTop + 0.5f, kRight - 0.5f, bottom - 0.5f}, 0xFF3A6EA5, 1.0f, 0.9f);
  Cell(c, "HIGH SCORES", kLeft, kRight - kLeft, kTop + 8, TTextAlign::Center, 0xFFFFD75A);
  float y = kTop + 40;
  for (std::size_t i = 0; i < entries.size(); ++i, y += kRow) {
    const ScoreEntry& e = entries[i];
    const plat::TAlphaColor color = i == 0 ? 0xFFFFFFFF : 0xFF00FFFF;
    Cell(c, std::to_string(i + 1) + ".", kLeft + 10, 34, y, TTextAlign::Trailing, color);
    Cell(c, std::to_string(e.score), kLeft + 50, 120, y, TTextAlign::Trailing, color);
    Cell(c, "ST " + std::to_string(e.stage), kLeft + 190, 60, y, TTextAlign::Leading, color);
    Cell(c, DateText(e.date), kLeft + 255, 115, y, TTextAlign::Trailing, 0xFF8FB3D0);
  }
}

}  // namespace umain
