// Play: the game's frames, every 20 ms, steered by the player; the pause key
// pushes the pause, and the ship's end leaves for the title. While the
// ship's explosion plays out, "GAME OVER" and the score lie over the game.
#include "UMain/screens/overlay.h"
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
  const plat::TBitmap& Picture(const TShell& shell) override {
    const TForm1& form = shell.Form();
    const stg::TEngine* engine = form.engine();
    if (!engine || engine->jiki()->dead() == stg::DeadAlive) return form.Picture();
    // Composed once per frame, however often it is asked for.
    if (composedFrame_ != form.GameFrame()) {
      ComposeGameOver(form.Picture(), engine->Score(), composed_);
      composedFrame_ = form.GameFrame();
    }
    return composed_;
  }
  bool Playing() const override { return true; }

 private:
  plat::TBitmap composed_;  // the game with "GAME OVER" over it
  int composedFrame_ = -1;  // the game's frame composed_ shows
};

}  // namespace

std::unique_ptr<TScreen> PlayScreen() { return std::make_unique<TPlayScreen>(); }

}  // namespace umain
