#pragma once
// The title, with the score table and the last game's result over it, at
// the bottom of every shell's
// stack. It checks the start inputs every 20 ms: one starts a game (play is
// pushed); the practice key opens the practice chooser; Back (Escape) here
// closes the run. Left alone for 30 s on a shell that
// has it, it plays the attract demo.
#include "UMain/screens/screen.h"

namespace umain {

class TTitleScreen : public TScreen {
 public:
  static constexpr int kIdlePasses = 1500;  // 30 s of 20 ms passes before the demo

  PassResult Update(TShell& shell, const Beat& beat, TPasses& passes) override;
  const plat::TBitmap& Picture(const TShell& shell) override;
  bool Stale(const TShell& shell) const override;

 private:
  // Whether this beat is the 1500th due title pass in a row with nothing held.
  bool IdleLongEnough(const TShell& shell, const Beat& beat);

  int idle_ = 0;
  // Whether the shell has anything to lay over the bare title.
  static bool Dressed(const TShell& shell);

  plat::TBitmap composed_;  // the title with the score table and the result
  int composedVersion_ = -1;
  int composedGames_ = -1;  // LastGame::ended when composed_ was made
};

// The screens a title leads to, made where they are needed.
std::unique_ptr<TScreen> PlayScreen();
std::unique_ptr<TScreen> PauseScreen();
// The practice chooser (Action::Practice on the title), and the start of a
// practice of `stage` at the first pass (see TShell::Setup::practice).
std::unique_ptr<TScreen> PracticeScreen();
std::unique_ptr<TScreen> PracticeStartScreen(int stage);

// The highest stage reached in the full games of `table` (whose every entry
// is one); 0 for none. Stage 4 and on, through the loops, open all three.
int StageReachedInFullGames(const ScoreTable* table);
// Whether the chooser lets a practice of `stage` start: stage 1 always,
// the others once a full game in the shell's score table reached them.
bool PracticeOpen(const TShell& shell, int stage);

// Nothing held: no key, no button, the stick inside its dead zone.
bool NothingHeld(const plat::InputSnapshot& in);

}  // namespace umain
