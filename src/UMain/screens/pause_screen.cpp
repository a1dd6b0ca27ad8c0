// The pause: the game stands still under "Paused" until the pause key
// resumes it or the quit key ends it. What was held as it paused or resumed
// stays unheard until let go.
#include "UMain/screens/overlay.h"
#include "UMain/screens/title_screen.h"

namespace umain {

namespace {

// A pause looks at the joystick five times a second rather than fifty:
// keys and the window's events wake the loop at once anyway.
constexpr std::int64_t kPausedIntervalMs = 200;

class TPauseScreen : public TScreen {
 public:
  // `reported`: the pass that paused said so already (the pause key);
  // otherwise (paused from outside) the next pass does.
  explicit TPauseScreen(bool reported) : reported_(reported) {}

  PassResult Update(TShell& shell, const Beat& beat, TPasses&) override {
    if (!shell.BeginPass(beat)) return NotDue();
    PassResult r;
    TForm1& form = shell.Form();
    r.paused = true;
    r.pausedNow = !reported_;
    reported_ = true;
    if (form.WasPressed(plat::Key::Quit)) {
      form.Forget(beat.input);
      form.EndGame(true);
      r.quit = true;
      r.pictureChanged = true;
      shell.PopToTitle();
    } else if (form.WasPressed(plat::Key::Pause) && !r.pausedNow) {
      r.resumed = true;
      form.Forget(beat.input);
      shell.Pop();
    }
    return r;
  }
  const plat::TBitmap& Picture(const TShell& shell) override {
    if (!composed_) ComposePaused(shell.Form().Picture(), picture_);
    composed_ = true;
    return picture_;
  }
  const plat::TBitmap& Clean(const TShell& shell) override { return shell.Form().Picture(); }
  std::int64_t NextDue(const TShell& shell, std::int64_t now) const override {
    return std::min(shell.Form().tick() + kPausedIntervalMs, now + kPausedIntervalMs);
  }
  bool Pausing() const override { return true; }

 private:
  bool reported_;
  plat::TBitmap picture_;  // the game dimmed, with "Paused" over it
  bool composed_ = false;
};

}  // namespace

std::unique_ptr<TScreen> PauseScreen(bool reported) { return std::make_unique<TPauseScreen>(reported); }

}  // namespace umain
