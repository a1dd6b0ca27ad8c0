// Play: the game's frames, every 20 ms, steered by the player; the pause key
// pushes the pause, and the ship's end leaves for the title.
#include "UMain/screens/title_screen.h"

namespace umain {

namespace {

class TPlayScreen : public TScreen {
 public:
  PassResult Update(TShell& shell, const Beat& beat, TPasses&) override {
    const std::optional<InputSnapshot> input = shell.BeginPass(beat);
    if (!input) return NotDue();
    PassResult r;
    TForm1& form = shell.Form();
    if (form.WasPressed(plat::Key::Pause)) {
      // The pass that pauses runs no frame.
      r.paused = r.pausedNow = true;
      form.Forget(beat.input);
      shell.Push(PauseScreen(/*reported=*/true));
      return r;
    }
    form.RunFrame(*input, r);
    if (r.gameOver) shell.Pop();
    return r;
  }
  const plat::TBitmap& Picture(const TShell& shell) override { return shell.Form().Picture(); }
  bool Playing() const override { return true; }
};

}  // namespace

std::unique_ptr<TScreen> PlayScreen() { return std::make_unique<TPlayScreen>(); }

}  // namespace umain
