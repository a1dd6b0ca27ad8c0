// The options screen: one row per setting, the menu's up and down choose a
// row, left and right (or confirm) change its value, back leaves. Every
// change is applied as it is made, so a volume is heard as it moves.
#include "UMain/screens/options_screen.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "UMain/screens/overlay.h"

namespace umain {

namespace {

using plat::Action;

enum class Row { Music, Effects, Fullscreen, Scale, Shake, Keys, Back };
struct RowInfo {
  const char* name;   // on the trace
  const char* label;  // on the screen
};
constexpr RowInfo kRows[] = {
    {"music_volume", "Music volume"}, {"effects_volume", "Effects volume"}, {"fullscreen", "Fullscreen"},
    {"scale", "Scale"},               {"screen_shake", "Screen shake"},     {"keys", "Keys and pad"},
    {"back", "Back"},
};
constexpr int kRowCount = static_cast<int>(std::size(kRows));
constexpr int kVolumeStep = 10;
constexpr int kScaleModes = 3;  // Smooth, Sharp, Pixel

std::string ValueText(const Settings& s, Row row) {
  switch (row) {
    case Row::Music:
      return std::to_string(s.audio.musicVolume) + "%";
    case Row::Effects:
      return std::to_string(s.audio.effectsVolume) + "%";
    case Row::Fullscreen:
      return s.display.fullscreen ? "On" : "Off";
    case Row::Scale:
      switch (s.display.scale) {
        case ScaleMode::Smooth: return "Smooth";
        case ScaleMode::Sharp: return "Sharp";
        case ScaleMode::Pixel: return "Pixel";
      }
      break;
    case Row::Shake:
      return s.display.screenShake ? "On" : "Off";
    case Row::Keys:
    case Row::Back:
      break;
  }
  return {};
}

// `s` with `row` moved one step `by` (-1 or +1); a switch flips either way.
Settings Stepped(Settings s, Row row, int by) {
  auto volume = [by](int v) { return std::clamp(v + by * kVolumeStep, 0, 100); };
  switch (row) {
    case Row::Music:
      s.audio.musicVolume = volume(s.audio.musicVolume);
      break;
    case Row::Effects:
      s.audio.effectsVolume = volume(s.audio.effectsVolume);
      break;
    case Row::Fullscreen:
      s.display.fullscreen = !s.display.fullscreen;
      break;
    case Row::Scale:
      s.display.scale = static_cast<ScaleMode>((static_cast<int>(s.display.scale) + kScaleModes + by) % kScaleModes);
      break;
    case Row::Shake:
      s.display.screenShake = !s.display.screenShake;
      break;
    case Row::Keys:
    case Row::Back:
      break;
  }
  return s;
}

class TOptionsScreen : public TScreen {
 public:
  TOptionsScreen(TSettingsAccess& access, bool overPause) : access_(access), overPause_(overPause) {}

  PassResult Update(TShell& shell, const Beat& beat, TPasses&) override {
    // Over a pause, the quit key (or the window closing) ends the game as
    // it does in the pause: the pause takes this beat.
    if (overPause_ && (beat.input.Held(Action::QuitToTitle) || beat.input.Held(Action::Close))) {
      access_.Keep();
      shell.Pop();
      return HandedOn();
    }
    if (!shell.BeginPass(beat)) return NotDue();
    PassResult r;
    r.paused = overPause_;
    const TForm1& form = shell.Form();
    const Row row = static_cast<Row>(chosen_);
    if (form.WasPressed(Action::MenuUp)) chosen_ = (chosen_ + kRowCount - 1) % kRowCount;
    if (form.WasPressed(Action::MenuDown)) chosen_ = (chosen_ + 1) % kRowCount;
    const bool valued = row != Row::Back && row != Row::Keys;
    int by = 0;
    if (form.WasPressed(Action::MenuLeft)) by = -1;
    if (form.WasPressed(Action::MenuRight) || (form.WasPressed(Action::Confirm) && valued)) by = 1;
    if (by != 0 && valued) {
      const Settings now = Stepped(access_.Current(), row, by);
      if (!(now == access_.Current())) access_.Change(now);
    }
    r.screen = "options";
    r.item = kRows[chosen_].name;
    if (form.WasPressed(Action::Confirm) && row == Row::Keys) {
      shell.Push(KeysScreen(access_, overPause_));
    } else if (form.WentBack() || (form.WasPressed(Action::Confirm) && row == Row::Back)) {
      access_.Keep();
      shell.Pop();
    }
    // Stale tells the loop when the picture changed: a pass that moved no
    // row and changed no value shows nothing new, and costs no drawing.
    return r;
  }

  const plat::TBitmap& Picture(const TShell& shell) override {
    if (Stale(shell)) Compose(shell);
    return picture_;
  }
  // A setting may change from outside the menu too (F11, the window).
  bool Stale(const TShell&) const override {
    return !shown_ || shown_->chosen != chosen_ || !(shown_->settings == access_.Current());
  }
  bool Pausing() const override { return overPause_; }

 private:
  // What the composed picture shows.
  struct Shown {
    int chosen;
    Settings settings;
  };

  void Compose(const TShell& shell) {
    Dimmed(shell.Form().Picture(), 0.7f, picture_);
    plat::TCanvas c(picture_);
    constexpr float kLeft = 120, kRight = 520, kTop = 150, kRow = 44;
    c.FillRect({kLeft, kTop - 70, kRight, kTop + kRow * kRowCount + 56}, 0xFF000814, 0.93f);
    c.DrawRectOutline({kLeft + 0.5f, kTop - 69.5f, kRight - 0.5f, kTop + kRow * kRowCount + 55.5f}, 0xFF3A6EA5, 1.0f,
                      0.9f);
    MenuText(c, "Options", kLeft, kTop - 62, kRight - kLeft, 34, 34, 0xFFFFFFFF, plat::TTextAlign::Center);
    const Settings& s = access_.Current();
    for (int i = 0; i < kRowCount; ++i) {
      const float y = kTop + kRow * static_cast<float>(i);
      const bool on = i == chosen_;
      if (on) c.FillRect({kLeft + 12, y + 4, kRight - 12, y + kRow - 4}, 0xFF3A6EA5, 0.55f);
      const plat::TAlphaColor color = on ? 0xFFFFD75A : 0xFFD8E4EC;
      const Row row = static_cast<Row>(i);
      if (row == Row::Back || row == Row::Keys) {
        MenuText(c, kRows[i].label, kLeft, y + 5, kRight - kLeft, 34, 21, color, plat::TTextAlign::Center);
        continue;
      }
      MenuText(c, kRows[i].label, kLeft + 28, y + 5, 220, 34, 21, color, plat::TTextAlign::Leading);
      const std::string value = ValueText(s, row);
      MenuText(c, on ? "\u25c0 " + value + " \u25b6" : value, kRight - 200, y + 5, 172, 34, 21, color,
               plat::TTextAlign::Trailing);
    }
    MenuText(c, "\u2191\u2193 choose \u00b7 \u2190\u2192 change \u00b7 Esc: back", kLeft, kTop + kRow * kRowCount + 10,
             kRight - kLeft, 34, 16, 0xFFB8D8E8, plat::TTextAlign::Center);
    shown_ = Shown{chosen_, s};
  }

  TSettingsAccess& access_;
  bool overPause_;
  int chosen_ = 0;
  plat::TBitmap picture_;
  std::optional<Shown> shown_;  // none: nothing composed yet
};

}  // namespace

std::unique_ptr<TScreen> OptionsScreen(TSettingsAccess& access, bool overPause) {
  return std::make_unique<TOptionsScreen>(access, overPause);
}

}  // namespace umain
