// The pause: the game stands still under "Paused" until the pause key
// resumes it or the quit key ends it, or the pause menu does either. What
// was held as it paused or resumed stays unheard until let go.
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "UMain/screens/options_screen.h"
#include "UMain/screens/overlay.h"
#include "UMain/screens/title_screen.h"

namespace umain {

namespace {

// A pause looks at the joystick five times a second rather than fifty:
// keys and the window's events wake the loop at once anyway.
constexpr std::int64_t kPausedIntervalMs = 200;

// The pause menu's items, as the trace names them and as the player reads
// them.
enum class Item { Resume, Options, QuitToTitle };
constexpr std::pair<const char*, const char*> kItems[] = {
    {"resume", "Resume"},
    {"options", "Options"},
    {"quit", "Quit to title"},
};

class TPauseScreen : public TScreen {
 public:


  PassResult Update(TShell& shell, const Beat& beat, TPasses&) override {
    if (!shell.BeginPass(beat)) return NotDue();
    PassResult r;
    TForm1& form = shell.Form();
    using plat::Action;
    r.paused = true;
    // The menu's keys are the menu's own: the game's keys (the arrows'
    // Up and Down, Return) do what they always did here, which is nothing.
    constexpr int count = static_cast<int>(std::size(kItems));
    if (form.WasPressed(Action::MenuUp) || form.WasPressed(Action::MenuDown)) {
      chosen_ = (chosen_ + (form.WasPressed(Action::MenuDown) ? 1 : count - 1)) % count;
      engaged_ = true;
      composed_ = false;
      r.pictureChanged = true;
    }
    const bool taken = form.WasPressed(Action::Confirm);
    if (taken) engaged_ = true;
    // The same items in every run, so a recording that chose one replays
    // to it whatever settings the replaying run has.
    const Item item = static_cast<Item>(chosen_);
    if (taken && item == Item::Options) {
      composed_ = false;  // the options may change what the pause shows
      shell.Push(OptionsScreen(shell.Settings(), /*overPause=*/true));
    } else if (form.WasPressed(Action::QuitToTitle) || form.WasPressed(Action::Close) ||
               (taken && item == Item::QuitToTitle)) {
      shell.QuitGame(beat.input, r);
    } else if (form.WasPressed(Action::Pause) || form.WentBack() || (taken && item == Item::Resume)) {
      engaged_ = engaged_ || form.WentBack();
      r.resumed = true;
      form.Forget(beat.input);
      shell.Pop();
    }
    // Named on the trace once the player has used the menu: a pause of
    // the game's keys alone is traced as it always was.
    if (engaged_) {
      r.screen = "pause";
      r.item = kItems[static_cast<std::size_t>(item)].first;
    }
    return r;
  }
  const plat::TBitmap& Picture(const TShell& shell) override {
    if (!composed_) {
      std::vector<std::string> texts;
      for (const auto& i : kItems) texts.emplace_back(i.second);
      ComposePaused(shell.Form().Picture(), texts, chosen_, picture_);
    }
    composed_ = true;
    return picture_;
  }
  const plat::TBitmap& Clean(const TShell& shell) override { return shell.Form().Picture(); }
  std::int64_t NextDue(const TShell& shell, std::int64_t now) const override {
    return std::min(shell.Form().tick() + kPausedIntervalMs, now + kPausedIntervalMs);
  }
  bool Pausing() const override { return true; }

 private:
  int chosen_ = 0;          // the menu's item under the cursor (an Item)
  bool engaged_ = false;    // a menu key was used in this pause
  plat::TBitmap picture_;  // the game dimmed, with "Paused" and the menu over it
  bool composed_ = false;
};

}  // namespace

std::unique_ptr<TScreen> PauseScreen() { return std::make_unique<TPauseScreen>(); }

}  // namespace umain
