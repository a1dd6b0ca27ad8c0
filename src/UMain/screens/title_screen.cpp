#include "UMain/screens/title_screen.h"

#include "UMain/screens/demo_screen.h"
#include "UMain/screens/options_screen.h"
#include "UMain/screens/overlay.h"

namespace umain {

bool NothingHeld(const plat::InputSnapshot& in) {
  // The window's events are no key or button of the player's.
  if ((in.actions & ~plat::kEventMask) != 0) return false;
  if (!in.joyOk) return true;
  const auto centred = [](std::uint32_t axis) { return axis > kJoyLow && axis < kJoyHigh; };
  return in.joy.wButtons == 0 && centred(in.joy.wXpos) && centred(in.joy.wYpos);
}

bool TTitleScreen::IdleLongEnough(const TShell& shell, const Beat& beat) {
  // Only a due title pass with nothing held counts.
  if (beat.now - shell.Form().tick() < kFrameIntervalMs) return false;
  if (!NothingHeld(beat.input)) {
    idle_ = 0;
    return false;
  }
  if (++idle_ < kIdlePasses) return false;
  idle_ = 0;
  return true;
}

PassResult TTitleScreen::Update(TShell& shell, const Beat& beat, TPasses& passes) {
  // The demo starts over the title; this beat is still the title's pass.
  if (shell.Options().attract && IdleLongEnough(shell, beat)) shell.Push(DemoScreen(beat.now, passes));
  const std::optional<InputSnapshot> input = shell.BeginPass(beat);
  if (!input) return NotDue();
  PassResult r;
  TForm1& form = shell.Form();
  // A window closing starts nothing; Back asks to leave the game (where
  // the run lets it).
  if (input->Held(plat::Action::Close)) return r;
  if (form.WasPressed(plat::Action::Back)) {
    r.leave = true;
    return r;
  }
  // No frame in this pass: a new game's first frame comes a pass later.
  if (form.StartInputs(*input)) {
    form.StartGame(r);
    shell.Push(PlayScreen());
  } else if (form.WasPressed(plat::Action::Options)) {
    shell.Push(OptionsScreen(shell.Settings(), /*overPause=*/false));
  } else if (form.WasPressed(plat::Action::Practice)) {
    shell.Push(PracticeScreen());
  }
  return r;
}

bool TTitleScreen::Dressed(const TShell& shell) {
  const TShell::Setup& o = shell.Options();
  return (o.scores && !o.scores->Entries().empty()) || (o.lastGame && o.lastGame->ended > 0);
}

const plat::TBitmap& TTitleScreen::Picture(const TShell& shell) {
  if (!Dressed(shell)) return shell.Form().Picture();
  if (Stale(shell)) {
    const TShell::Setup& o = shell.Options();
    static const ScoreTable kNone;
    ComposeTitle(shell.Form().Picture(), o.scores ? *o.scores : kNone, o.lastGame, composed_);
    composedVersion_ = o.scoresVersion ? *o.scoresVersion : 0;
    composedGames_ = o.lastGame ? o.lastGame->ended : 0;
  }
  return composed_;
}

bool TTitleScreen::Stale(const TShell& shell) const {
  if (!Dressed(shell)) return false;
  const TShell::Setup& o = shell.Options();
  return composedVersion_ != (o.scoresVersion ? *o.scoresVersion : 0) ||
         composedGames_ != (o.lastGame ? o.lastGame->ended : 0);
}

}  // namespace umain
