/*
 * Runs one shell as a stack of screens over a single form. Each beat goes to the top screen, and
 * when that screen leaves and passes the beat on, the screen now on top gets the same beat. Popped
 * screens wait in leaving_ until the beat ends, so a screen can pop itself from inside its own
 * Update.
 */
#include "UMain/screens/screen.h"

#include <algorithm>

#include "UMain/files/scores.h"
#include "UMain/screens/options_screen.h"
#include "UMain/screens/title_screen.h"

namespace umain {

// With the last pass at 1000 and now at 1007 this gives 1020. The second bound wins only if the
// tick lies ahead of now.
std::int64_t TScreen::NextDue(const TShell& shell, std::int64_t now) const {
  // The title and play check the inputs every 20 ms, so a joystick button
  // alone starts a game.
  return std::min(shell.Form().tick() + kFrameIntervalMs, now + kFrameIntervalMs);
}

TShell::TShell(std::int64_t nowMs, Setup setup)
    : form_(nowMs),
      setup_(setup),
      ownSettings_(setup.settings ? nullptr : std::make_unique<TRunSettings>()),
      settings_(setup.settings ? setup.settings : ownSettings_.get()) {
  screens_.push_back(std::make_unique<TTitleScreen>());
  if (setup.practice > 0) screens_.push_back(PracticeStartScreen(setup.practice));
}

TShell::~TShell() = default;

void TShell::Start() { form_.TimerOnCreateTimer(); }

std::optional<InputSnapshot> TShell::BeginPass(const Beat& beat) {
  InputSnapshot input;
  if (!form_.BeginPass(beat.now, beat.input, input)) return std::nullopt;
  return input;
}

PassResult TShell::Update(const Beat& beat, TPasses& passes) {
  for (;;) {
    // Top() is looked up again on each round, because the call may have changed the stack.
    PassResult r = Top().Update(*this, beat, passes);
    if (!r.passOn) {
      leaving_.clear();
      return r;
    }
  }
}

PassResult TShell::Pass(std::int64_t nowMs, const InputSnapshot& input) {
  static TPasses none;  // hears nothing
  Beat beat;
  beat.now = nowMs;
  beat.input = input;
  return Update(beat, none);
}

// Needs a game under way, since ending it reads the engine. The calling screen may be among those
// popped.
void TShell::QuitGame(const InputSnapshot& held, PassResult& r) {
  form_.Forget(held);
  form_.EndGame(true);
  r.quit = true;
  r.pictureChanged = true;
  PopToTitle();
}

void TShell::Push(std::unique_ptr<TScreen> screen) {
  screens_.push_back(std::move(screen));
  ++pushes_;
}

void TShell::Pop() {
  if (screens_.size() <= 1) return;  // the title stays
  leaving_.push_back(std::move(screens_.back()));
  screens_.pop_back();
  ++pushes_;
}

void TShell::PopToTitle() {
  while (screens_.size() > 1) Pop();
}

const plat::TBitmap& TShell::Picture() { return Top().Picture(*this); }

bool TShell::PictureChanged() const { return pushes_ != shownPushes_ || Top().Stale(*this); }

}  // namespace umain
