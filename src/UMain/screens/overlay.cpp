/*
 * Composes the pictures laid over the game and title: pause, banner, game over, score table, hit
 * effect and the dimmed ground under menus. Each composer first puts its source picture into `out`
 * and then draws over it, so the source stays as it was and the order of drawing decides what
 * covers what. Text positions are fixed for a picture 640 wide, while copying, dimming and the hit
 * effect follow the bitmap's own size.
 */
#include "UMain/screens/overlay.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/pictures/canvas.h"
#include "platform/text/text_layout.h"
#include "stg.engine/engine.h"

namespace umain {

namespace {

using plat::TCanvas;
using plat::TTextAlign;
using plat::TTextLayout;

// Makes a new bitmap only when the sizes differ, so a caller that keeps `to` between frames reuses
// it. The two must be different bitmaps, since one is drawn onto the other.
void Copy(const plat::TBitmap& from, plat::TBitmap& to) {
  if (to.Width() != from.Width() || to.Height() != from.Height()) to = plat::TBitmap(from.Width(), from.Height());
  TCanvas c(to);
  const float w = static_cast<float>(from.Width()), h = static_cast<float>(from.Height());
  c.DrawBitmap(from, {0, 0, w, h}, {0, 0, w, h}, 1.0f, true);
}

// The box spans the full 640 from the left edge and is centred both ways, so the caller picks only
// the band and the words centre themselves.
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

// The box is 22 high whatever the size, and text is centred in it, so the score at size 20 stays
// level with its neighbours at 17.
void Cell(TCanvas& c, const std::string& text, float left, float width, float top, TTextAlign align,
          plat::TAlphaColor color, float size = 17) {
  TTextLayout t;
  t.TopLeft = {left, top};
  t.MaxSize = {width, 22};
  t.FontSize = size;
  t.FontFamily = plat::kScoreFamily;
  t.Color = color;
  t.HorizontalAlign = align;
  t.VerticalAlign = TTextAlign::Center;
  t.Text = text;
  c.DrawText(t);
}

// Colours of the title's panels.
constexpr plat::TAlphaColor kPanelFill = 0xFF000814;
constexpr plat::TAlphaColor kPanelEdge = 0xFF3A6EA5;
constexpr plat::TAlphaColor kGold = 0xFFFFD75A;
constexpr plat::TAlphaColor kDate = 0xFF8FB3D0;

void Panel(TCanvas& c, float left, float top, float right, float bottom) {
  c.FillRect({left, top, right, bottom}, kPanelFill, 0.72f);
  // Half a pixel inwards, so that a line one pixel wide covers whole pixels inside the fill
  // instead of straddling its edge.
  c.DrawRectOutline({left + 0.5f, top + 0.5f, right - 0.5f, bottom - 0.5f}, kPanelEdge, 1.0f, 0.9f);
}

// Large words in the score's lettering, a dark copy under them so they read
// over any part of the stage.
void Shouted(TCanvas& c, const std::string& text, float top, float height, float size, plat::TAlphaColor color) {
  TTextLayout t;
  t.TopLeft = {3, top + 3};
  t.MaxSize = {640, height};
  t.FontSize = size;
  t.FontFamily = plat::kScoreFamily;
  t.Color = 0xFF000000;
  t.HorizontalAlign = TTextAlign::Center;
  t.VerticalAlign = TTextAlign::Center;
  t.Text = text;
  c.DrawText(t);
  // Only position and colour change for the second drawing. The dark copy has to come first, or it
  // would cover the words.
  t.TopLeft = {0, top};
  t.Color = color;
  c.DrawText(t);
}

// The stages of one round of the game's own script: where it loops.
int StagesPerLoop() {
  // Counted on the first call and kept for the life of the program; each true entry marks one
  // stage's start.
  static const int n = [] {
    const std::vector<bool>& starts = stg::BuiltInStageScript()->stageStart;
    return static_cast<int>(std::count(starts.begin(), starts.end(), true));
  }();
  return n;
}

// The last game between the name and "Press Space": what it scored, where
// it got, how long it lasted and its place in the table.
void ResultPanel(TCanvas& c, const LastGame& last) {
  constexpr float kLeft = 100, kRight = 540, kTop = 211, kRow = 22;
  // Three equal columns inside margins of 10: (540 - 100 - 20) / 3 = 140.
  constexpr float kWidth = (kRight - kLeft - 20) / 3;
  Panel(c, kLeft, kTop, kRight, kTop + 2 * kRow + 8);
  const GameResult& g = last.game;
  // Places count from 0, and an empty place never equals 0, so a game that missed the table is no
  // record.
  const bool record = last.place == 0;
  float y = kTop + 4;
  Cell(c, "LAST GAME", kLeft + 10, kWidth, y, TTextAlign::Leading, kGold);
  Cell(c, std::to_string(g.score), kLeft + 10 + kWidth, kWidth, y, TTextAlign::Center, 0xFFFFFFFF, 20);
  if (record) Cell(c, "NEW RECORD", kLeft + 10 + 2 * kWidth, kWidth, y, TTextAlign::Trailing, 0xFFFF7A5A);
  y += kRow;
  // Given 20 more than its column because the text of a later loop is longer. It may reach into
  // the next box, whose own text is centred.
  Cell(c, StageText(g.stage), kLeft + 10, kWidth + 20, y, TTextAlign::Leading, 0xFF00FFFF);
  Cell(c, "Time " + PlayTimeText(g.frames), kLeft + 10 + kWidth, kWidth, y, TTextAlign::Center, 0xFF00FFFF);
  if (last.place) {
    Cell(c, "Rank " + std::to_string(*last.place + 1), kLeft + 10 + 2 * kWidth, kWidth, y, TTextAlign::Trailing,
         0xFF00FFFF);
  }
}

}  // namespace

void MenuText(TCanvas& c, const std::string& text, float left, float top, float width, float height, float size,
              plat::TAlphaColor color, TTextAlign align) {
  TTextLayout t;
  t.TopLeft = {left, top};
  t.MaxSize = {width, height};
  t.FontSize = size;
  t.Color = color;
  t.HorizontalAlign = align;
  t.VerticalAlign = TTextAlign::Center;
  t.Text = text;
  c.DrawText(t);
}

// `dim` is the opacity of the black laid on top: 0 leaves the picture as it is, 1 hides it.
void Dimmed(const plat::TBitmap& under, float dim, plat::TBitmap& out) {
  Copy(under, out);
  TCanvas c(out);
  c.FillRect({0, 0, static_cast<float>(out.Width()), static_cast<float>(out.Height())}, 0xFF000000, dim);
}

// Counting from 0 inside the sums keeps a loop's last stage in its own loop: with 10 stages a
// loop, stage 20 gives 19 % 10 + 1 = 10 and 19 / 10 + 1 = 2, so "Stage 10 (loop 2)". A script with
// no stage starts gets the plain number, which also avoids dividing by zero.
std::string StageText(int stage) {
  const int perLoop = StagesPerLoop();
  if (perLoop <= 0 || stage <= perLoop) return "Stage " + std::to_string(stage);
  return std::string("Stage ")
      .append(std::to_string((stage - 1) % perLoop + 1))
      .append(" (loop ")
      .append(std::to_string((stage - 1) / perLoop + 1))
      .append(")");
}

std::string PlayTimeText(int frames) {
  // A frame counts as 20 ms and part seconds are dropped: 4599 frames are 91980 ms, so 91 seconds,
  // shown as "1:31". Negative counts become 0, the product is taken in long long so it cannot
  // overflow, and minutes run on past 59.
  const long long seconds = std::max(frames, 0) * 20LL / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
  return text;
}

void ComposePaused(const plat::TBitmap& game, const std::vector<std::string>& items, int chosen,
                   plat::TBitmap& out) {
  Copy(game, out);
  TCanvas c(out);
  c.FillRect({0, 0, 640, 640}, 0xFF000000, 0.55f);
  // A darker band keeps the words readable over the stage message.
  constexpr float kItemTop = 322, kItemRow = 34;
  // The 44 below the items holds the help line: with three items the band ends at 468, and that
  // line's box runs from 434 to 464.
  const float bottom = kItemTop + kItemRow * static_cast<float>(items.size()) + 44;
  c.FillRect({0, 218, 640, bottom}, 0xFF000000, 0.72f);
  c.DrawText(Line("Paused", 236, 70, 52, 0xFFFFFFFF));
  float y = kItemTop;
  for (std::size_t i = 0; i < items.size(); ++i, y += kItemRow) {
    // A `chosen` outside the list simply marks no row.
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
  // The same top and height as the band, 26 to 70, so the word sits in its middle; move both
  // together.
  c.DrawText(Line(word, 26, 44, 30, 0xFFFFD75A));
}

void ComposeGameOver(const plat::TBitmap& game, std::int32_t score, plat::TBitmap& out) {
  Copy(game, out);
  TCanvas c(out);
  // Above the middle, where the stage's message goes: a band darkens the
  // stage behind the words, not the ship's explosion.
  c.FillRect({0, 196, 640, 298}, 0xFF000000, 0.55f);
  Shouted(c, "GAME OVER", 200, 66, 64, 0xFFFF5A3C);
  // The score's box ends at 294 and its shadow's at 297, just inside the band's 298.
  Shouted(c, "Score " + std::to_string(score), 262, 32, 26, stg::hud::Cyan);
}

void ComposeTitle(const plat::TBitmap& title, const ScoreTable& table, const LastGame* last, plat::TBitmap& out) {
  Copy(title, out);
  const auto& entries = table.Entries();
  // `last` may be null, and a game counts only once `ended` is above 0. With neither a result nor
  // entries the title is left as a plain copy.
  const bool result = last && last->ended > 0;
  if (entries.empty() && !result) return;
  TCanvas c(out);
  if (result) ResultPanel(c, *last);
  if (entries.empty()) return;
  // The last game's row, if the table still holds it there.
  std::optional<std::size_t> mine;
  // The place was noted for one state of the table, so the score must still match before the row
  // is marked as the player's.
  if (result && last->place && static_cast<std::size_t>(*last->place) < entries.size() &&
      entries[static_cast<std::size_t>(*last->place)].score == last->game.score) {
    mine = static_cast<std::size_t>(*last->place);
  }
  // Below "Press Space", over the ship, which still shows through.
  constexpr float kLeft = 130, kRight = 510, kTop = 318, kRow = 26;
  // Grows with the table: 40 for the heading, 26 a row and 8 below, so five entries end at 496.
  const float bottom = kTop + 40 + kRow * static_cast<float>(entries.size()) + 8;
  Panel(c, kLeft, kTop, kRight, bottom);
  Cell(c, "HIGH SCORES", kLeft, kRight - kLeft, kTop + 8, TTextAlign::Center, kGold);
  float y = kTop + 40;
  for (std::size_t i = 0; i < entries.size(); ++i, y += kRow) {
    const ScoreEntry& e = entries[i];
    plat::TAlphaColor color = i == 0 ? 0xFFFFFFFF : 0xFF00FFFF;
    plat::TAlphaColor dateColor = kDate;
    // An empty `mine` equals no index, so without a match no row is marked.
    if (mine == i) {
      c.FillRect({kLeft + 4, y - 2, kRight - 4, y + kRow - 2}, kPanelEdge, 0.75f);
      color = dateColor = kGold;
    }
    Cell(c, std::to_string(i + 1) + ".", kLeft + 10, 34, y, TTextAlign::Trailing, color);
    Cell(c, std::to_string(e.score), kLeft + 50, 120, y, TTextAlign::Trailing, color);
    // The running stage number, without the loop form that the result panel uses.
    Cell(c, "ST " + std::to_string(e.stage), kLeft + 190, 60, y, TTextAlign::Leading, color);
    Cell(c, DateText(e.date), kLeft + 255, 115, y, TTextAlign::Trailing, dateColor);
  }
}

void ComposeHit(const plat::TBitmap& game, const HitLook& look, plat::TBitmap& out) {
  if (out.Width() != game.Width() || out.Height() != game.Height()) out = plat::TBitmap(game.Width(), game.Height());
  TCanvas c(out);
  const float w = static_cast<float>(game.Width()), h = static_cast<float>(game.Height());
  // A shifted picture leaves strips along the edges uncovered; black hides what `out` held there
  // from the frame before.
  if (look.dx != 0 || look.dy != 0) c.FillRect({0, 0, w, h}, 0xFF000000, 1.0f);
  c.DrawBitmap(game, {0, 0, w, h}, {look.dx, look.dy, w + look.dx, h + look.dy}, 1.0f, true);
  if (look.flash > 0) {
    // The ship's place is given for the unshifted picture, so it moves by the same offset to keep
    // the glow on the ship. The radius is three quarters of its width: 30 for a ship 40 wide.
    const plat::TRectF s = look.ship.Offset({look.dx, look.dy});
    c.FillGlow({(s.Left + s.Right) / 2, (s.Top + s.Bottom) / 2}, (s.Right - s.Left) * 0.75f, 0xFFFFFFFF,
               0.85f * look.flash);
  }
  // Drawn last and unshifted, so it tints the whole picture, edge strips and glow included; a full
  // burst is still only half opaque.
  if (look.burst > 0) c.FillRect({0, 0, w, h}, 0xFFFFF4E0, 0.5f * look.burst);
}

}  // namespace umain
