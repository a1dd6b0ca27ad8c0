// The keys screen: every action with its keys, one row each. Confirm on an
// action waits for the next key pressed and gives it to that action as its
// first key; an action that had the key gets the old one in its place, so
// no key is ever lost or doubled by a change here. The pad's buttons are
// shown as they are, not changed.
#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "UMain/screens/options_screen.h"
#include "UMain/screens/overlay.h"

namespace umain {

namespace {

using plat::Action;

constexpr const char* kLabels[plat::kBindableCount] = {
    "Up", "Down", "Left", "Right", "Fire", "Start", "Pause", "Quit to title", "Fullscreen", "Screenshot",
    "Fast forward", "Back", "Music on/off", "Effects on/off", "Confirm", "Options", "Practice",
};
// The rows after the actions.
constexpr int kResetRow = plat::kBindableCount;
constexpr int kBackRow = plat::kBindableCount + 1;
constexpr int kRowCount = plat::kBindableCount + 2;

std::string KeyNames(const std::vector<int>& codes) {
  std::string out;
  for (int c : codes) {
    if (!out.empty()) out += ", ";
    out += plat::ScancodeName(c);
  }
  return out.empty() ? "none" : out;
}

// `keys` with `code` as the first key of `action`; an action that held it
// takes the key `action` had first in its place. Returns what was swapped
// with, or nothing.
std::optional<Action> Bind(plat::KeyBindings& keys, Action action, int code) {
  auto& mine = keys[static_cast<std::size_t>(action)];
  const int old = mine.empty() ? 0 : mine.front();
  if (old == code) return std::nullopt;
  // A key the action already has (Return, Start's second key) clashes with
  // nobody: it only moves to the front.
  if (std::find(mine.begin(), mine.end(), code) != mine.end()) {
    mine.erase(std::remove(mine.begin(), mine.end(), code), mine.end());
    mine.insert(mine.begin(), code);
    return std::nullopt;
  }
  std::optional<Action> swapped;
  for (int a = 0; a < plat::kBindableCount; ++a) {
    if (a == static_cast<int>(action)) continue;
    auto& theirs = keys[static_cast<std::size_t>(a)];
    const auto at = std::find(theirs.begin(), theirs.end(), code);
    if (at == theirs.end()) continue;
    // Keys an action shares by design (Space fires and starts) stay
    // shared when the one being changed never had the key.
    if (old != 0) {
      *at = old;
    } else {
      theirs.erase(at);
    }
    if (!swapped) swapped = static_cast<Action>(a);
  }
  mine.erase(std::remove(mine.begin(), mine.end(), code), mine.end());
  if (mine.empty()) {
    mine.push_back(code);
  } else {
    mine.front() = code;
  }
  return swapped;
}

class TKeysScreen : public TScreen {
 public:
  TKeysScreen(TSettingsAccess& access, bool overPause) : access_(access), overPause_(overPause) {}

  PassResult Update(TShell& shell, const Beat& beat, TPasses&) override {
    // Over a pause the quit key ends the game, as in the options; closing
    // the window does even while a key is awaited.
    if (overPause_ && ((!waiting_ && beat.input.Held(Action::QuitToTitle)) || beat.input.Held(Action::Close))) {
      shell.Pop();
      return HandedOn();
    }
    const std::optional<InputSnapshot> held = shell.BeginPass(beat);
    if (!held) return NotDue();
    PassResult r;
    r.paused = overPause_;
    const TForm1& form = shell.Form();
    if (waiting_) {
      Await(beat.input, form, r);
    } else {
      Choose(shell, beat.input, form, r);
    }
    r.screen = "keys";
    r.item = chosen_ < plat::kBindableCount ? plat::ActionName(static_cast<Action>(chosen_))
                                          : chosen_ == kResetRow ? "reset" : "back";
    if (waiting_) r.item += ":waiting";
    // Stale tells the loop when the picture changed: an idle pass draws nothing.
    return r;
  }


  const plat::TBitmap& Picture(const TShell& shell) override {
    if (Stale(shell)) Compose(shell);
    return picture_;
  }
  // The keys may change from outside this screen too (the defaults reset).
  bool Stale(const TShell&) const override {
    return !shown_ || shown_->chosen != chosen_ || shown_->waiting != waiting_ || shown_->note != note_ ||
           shown_->keys != access_.Current().keys;
  }
  bool Pausing() const override { return overPause_; }

 private:
  // A pass while a key is awaited: the key that went down is bound, and
  // nothing else it does in the shell happens (the loop hears bindingKey).
  void Await(const InputSnapshot& in, const TForm1& form, PassResult& r) {
    r.readKey = true;
    r.bindingKey = true;
    // The key that opened the wait is not the key awaited while it is
    // still held (a key's repeat can look like a new press).
    if (!in.Held(Action::Confirm)) openedWith_ = 0;
    const int code = in.pressedKey;
    if (code != 0 && code != openedWith_) {
      if (plat::ScancodeName(code).empty()) {
        note_ = "That key has no name to keep; press another";
        return;
      }
      Settings now = access_.Current();
      const Action action = static_cast<Action>(chosen_);
      const auto& before = now.keys[static_cast<std::size_t>(chosen_)];
      const std::string oldKey = before.empty() ? std::string() : plat::ScancodeName(before.front());
      const std::optional<Action> swapped = Bind(now.keys, action, code);
      note_ = std::string(kLabels[chosen_]) + " is now on " + plat::ScancodeName(code);
      if (swapped && !oldKey.empty()) {
        note_ += std::string("; ") + kLabels[static_cast<int>(*swapped)] + " takes " + oldKey;
      }
      if (!(now == access_.Current())) access_.Change(now);
      waiting_ = false;
    } else if (form.WentBack()) {
      waiting_ = false;  // a pad's B: nothing changes
      note_.clear();
    }
  }

  // A pass choosing a row.
  void Choose(TShell& shell, const InputSnapshot& in, const TForm1& form, PassResult& r) {
    if (form.WasPressed(Action::MenuUp)) chosen_ = (chosen_ + kRowCount - 1) % kRowCount;
    if (form.WasPressed(Action::MenuDown)) chosen_ = (chosen_ + 1) % kRowCount;
    if (form.WasPressed(Action::Confirm)) {
      if (chosen_ < plat::kBindableCount) {
        // The key that confirmed is this pass's; the next one is bound.
        waiting_ = true;
        openedWith_ = in.pressedKey;
        r.readKey = true;  // recorded, so a replay knows it too
        note_.clear();
      } else if (chosen_ == kResetRow) {
        Settings now = access_.Current();
        now.keys = plat::DefaultBindings();
        if (!(now == access_.Current())) access_.Change(now);
        note_ = "Every key is back to its default";
      }
    }
    if (form.WentBack() || (form.WasPressed(Action::Confirm) && chosen_ == kBackRow)) shell.Pop();
  }

  // What the composed picture shows.
  struct Shown {
    int chosen;
    bool waiting;
    std::string note;
    plat::KeyBindings keys;
  };

  void Compose(const TShell& shell) {
    Dimmed(shell.Form().Picture(), 0.94f, picture_);
    plat::TCanvas c(picture_);
    constexpr float kLeft = 70, kRight = 570, kTop = 52, kRow = 25;
    MenuText(c, "Keys", kLeft, 14, kRight - kLeft, 24, 28, 0xFFFFFFFF, plat::TTextAlign::Center);
    const Settings& s = access_.Current();
    for (int i = 0; i < kRowCount; ++i) {
      const float y = kTop + kRow * static_cast<float>(i);
      const bool on = i == chosen_;
      if (on) c.FillRect({kLeft, y + 1, kRight, y + kRow - 1}, waiting_ ? 0xFF8A5A00 : 0xFF3A6EA5, 0.6f);
      const plat::TAlphaColor color = on ? 0xFFFFD75A : 0xFFD8E4EC;
      if (i >= plat::kBindableCount) {
        MenuText(c, i == kResetRow ? "Reset to defaults" : "Back", kLeft, y, kRight - kLeft, 24, 16, color,
             plat::TTextAlign::Center);
        continue;
      }
      MenuText(c, kLabels[i], kLeft + 12, y, 190, 24, 16, color, plat::TTextAlign::Leading);
      const std::string keys =
          on && waiting_ ? "press a key\u2026" : KeyNames(s.keys[static_cast<std::size_t>(i)]);
      MenuText(c, keys, kLeft + 200, y, kRight - kLeft - 212, 24, 16, color, plat::TTextAlign::Trailing);
    }
    float y = kTop + kRow * kRowCount + 6;
    if (!note_.empty()) MenuText(c, note_, kLeft, y, kRight - kLeft, 24, 15, 0xFF9BE39B, plat::TTextAlign::Center);
    y += 24;
    MenuText(c, "Pad: stick or D-pad steer and choose \u00b7 A or X fire \u00b7 A takes \u00b7 B back", kLeft, y,
         kRight - kLeft, 24, 14, 0xFFB8D8E8, plat::TTextAlign::Center);
    MenuText(c, "Start pause \u00b7 Back quit to title \u00b7 Y options \u00b7 LB practice \u00b7 RB fast forward", kLeft,
         y + 20, kRight - kLeft, 24, 14, 0xFFB8D8E8, plat::TTextAlign::Center);
    shown_ = Shown{chosen_, waiting_, note_, s.keys};
  }

  TSettingsAccess& access_;
  bool overPause_;
  int chosen_ = 0;
  bool waiting_ = false;  // the chosen action takes the next key pressed
  int openedWith_ = 0;    // the key that began the wait, while it is held
  std::string note_;      // what the last change did
  plat::TBitmap picture_;
  std::optional<Shown> shown_;  // none: nothing composed yet
};

}  // namespace

std::unique_ptr<TScreen> KeysScreen(TSettingsAccess& access, bool overPause) {
  return std::make_unique<TKeysScreen>(access, overPause);
}

}  // namespace umain
