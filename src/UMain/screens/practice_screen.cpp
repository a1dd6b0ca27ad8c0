// Stage practice: the chooser over the title, where the player picks a stage
// already reached in a full game and plays it from its start with the ship
// as a new game has it; and the start of a practice asked for before the
// first pass (--practice N, a practice recording played again).
#include <algorithm>
#include <string>

#include "UMain/files/scores.h"
#include "UMain/screens/title_screen.h"
#include "platform/pictures/canvas.h"
#include "platform/text/text_layout.h"

namespace umain {

namespace {

using plat::Action;
using plat::TCanvas;
using plat::TTextAlign;
using plat::TTextLayout;

void DrawLine(TCanvas& c, const std::string& text, float left, float width, float top, float height, float size,
              plat::TAlphaColor color, TTextAlign align, const char* family = nullptr) {
  TTextLayout t;
  t.TopLeft = {left, top};
  t.MaxSize = {width, height};
  t.FontSize = size;
  if (family) t.FontFamily = family;
  t.Color = color;
  t.HorizontalAlign = align;
  t.VerticalAlign = TTextAlign::Center;
  t.Text = text;
  c.DrawText(t);
}

class TPracticeScreen : public TScreen {
 public:
  PassResult Update(TShell& shell, const Beat& beat, TPasses&) override {
    if (!shell.BeginPass(beat)) return NotDue();
    PassResult r;
    TForm1& form = shell.Form();
    // The game's start inputs do nothing here: Return reaches a menu as
    // Confirm as well, which starts the practice chosen.
    if (form.WasPressed(Action::MenuUp)) chosen_ = std::max(chosen_ - 1, 1);
    if (form.WasPressed(Action::MenuDown)) chosen_ = std::min(chosen_ + 1, kPracticeStages);
    r.screen = "practice";
    r.item = "stage" + std::to_string(chosen_);
    if (form.WentBack()) {
      shell.Pop();
    } else if (form.WasPressed(Action::Confirm) && PracticeOpen(shell, chosen_)) {
      // As on the title: the game's first frame comes a pass later.
      form.StartGame(r, chosen_);
      shell.Pop();
      shell.Push(PlayScreen());
    }
    return r;
  }

  const plat::TBitmap& Picture(const TShell& shell) override {
    if (!Stale(shell)) return picture_;
    composedChosen_ = chosen_;
    composedVersion_ = Version(shell);
    Compose(shell);
    return picture_;
  }
  bool Stale(const TShell& shell) const override {
    return composedChosen_ != chosen_ || composedVersion_ != Version(shell);
  }

 private:
  static int Version(const TShell& shell) {
    return shell.Options().scoresVersion ? *shell.Options().scoresVersion : 0;
  }

  // The title dimmed, and a panel in the lettering of the title's score
  // table: a row per stage, the chosen one marked, those not yet reached
  // shown locked.
  void Compose(const TShell& shell) {
    const plat::TBitmap& title = shell.Form().Picture();
    picture_ = plat::TBitmap(title.Width(), title.Height());
    TCanvas c(picture_);
    const float w = static_cast<float>(title.Width()), h = static_cast<float>(title.Height());
    c.DrawBitmap(title, {0, 0, w, h}, {0, 0, w, h}, 1.0f, true);
    c.FillRect({0, 0, 640, 640}, 0xFF000000, 0.35f);
    // The title's "Press Space" does not hold here: covered, and replaced.
    c.FillRect({0, 252, 640, 308}, 0xFF03050A, 1.0f);
    DrawLine(c, "Choose a stage to practise", 0, 640, 252, 56, 24, 0xFF8FB3D0, TTextAlign::Center);
    constexpr float kLeft = 170, kRight = 470, kTop = 318, kRow = 40;
    const float bottom = kTop + 52 + kRow * kPracticeStages + 40;
    c.FillRect({kLeft, kTop, kRight, bottom}, 0xFF000814, 0.8f);
    c.DrawRectOutline({kLeft + 0.5f, kTop + 0.5f, kRight - 0.5f, bottom - 0.5f}, 0xFF3A6EA5, 1.0f, 0.9f);
    DrawLine(c, "PRACTICE", kLeft, kRight - kLeft, kTop + 10, 30, 20, 0xFFFFD75A, TTextAlign::Center,
             plat::kScoreFamily);
    float y = kTop + 52;
    for (int stage = 1; stage <= kPracticeStages; ++stage, y += kRow) {
      const bool open = PracticeOpen(shell, stage);
      const bool chosen = stage == chosen_;
      if (chosen) {
        c.FillRect({kLeft + 12, y, kRight - 12, y + kRow - 6}, 0xFF3A6EA5, 0.45f);
        c.DrawRectOutline({kLeft + 12.5f, y + 0.5f, kRight - 12.5f, y + kRow - 6.5f}, 0xFF00FFFF, 1.0f, 0.9f);
      }
      const plat::TAlphaColor color = !open ? 0xFF5F7388 : chosen ? 0xFFFFFFFF : 0xFF00FFFF;
      DrawLine(c, chosen ? ">" : "", kLeft + 20, 24, y, kRow - 6, 19, color, TTextAlign::Leading, plat::kScoreFamily);
      DrawLine(c, "STAGE " + std::to_string(stage), kLeft + 50, 140, y, kRow - 6, 19, color, TTextAlign::Leading,
               plat::kScoreFamily);
      DrawLine(c, open ? "" : "LOCKED", kLeft + 170, 110, y, kRow - 6, 15, color, TTextAlign::Trailing,
               plat::kScoreFamily);
    }
    DrawLine(c, "\u2191\u2193: choose \u00b7 Enter: play \u00b7 Esc: back", kLeft, kRight - kLeft, bottom - 36, 28,
             14, 0xFFB8D8E8, TTextAlign::Center);
  }

  int chosen_ = 1;  // the stage the marker is on, from 1
  plat::TBitmap picture_;
  int composedChosen_ = 0;  // what picture_ shows; 0: nothing yet
  int composedVersion_ = -1;
};

// Starts a practice of one stage at the first pass it is given, as a start
// input on the title would start a game, then leaves play on top.
class TPracticeStart : public TScreen {
 public:
  explicit TPracticeStart(int stage) : stage_(stage) {}
  PassResult Update(TShell& shell, const Beat& beat, TPasses&) override {
    if (!shell.BeginPass(beat)) return NotDue();
    PassResult r;
    shell.Form().StartGame(r, stage_);
    shell.Pop();
    shell.Push(PlayScreen());
    return r;
  }
  const plat::TBitmap& Picture(const TShell& shell) override { return shell.Form().Picture(); }

 private:
  int stage_;
};

}  // namespace

int StageReachedInFullGames(const ScoreTable* table) {
  int reached = 0;
  if (table) {
    for (const ScoreEntry& e : table->Entries()) reached = std::max(reached, static_cast<int>(e.stage));
  }
  return reached;
}

bool PracticeOpen(const TShell& shell, int stage) {
  if (stage < 1 || stage > kPracticeStages) return false;
  return stage == 1 || StageReachedInFullGames(shell.Options().scores) >= stage;
}

std::unique_ptr<TScreen> PracticeScreen() { return std::make_unique<TPracticeScreen>(); }
std::unique_ptr<TScreen> PracticeStartScreen(int stage) { return std::make_unique<TPracticeStart>(stage); }

}  // namespace umain
