#pragma once
// The options: the sound's volumes, fullscreen, the scale mode and the
// screen shake, changed with the menu's keys, applied at once and kept by
// the settings file's rules. Reached from the title and the pause menu.
#include <memory>

#include "UMain/files/settings.h"
#include "UMain/screens/screen.h"

namespace umain {

// Where the options read and send the settings: the loop of a run (the
// window, a headless run), or a shell's own copy.
class TSettingsAccess {
 public:
  virtual ~TSettingsAccess() = default;
  virtual const Settings& Current() const = 0;
  // Applies `now` at once (sound, window); kept when the options close.
  virtual void Change(const Settings& now) = 0;
  // The options are left: what was changed is kept in the settings file.
  virtual void Keep() = 0;
};

// The settings of a shell whose run keeps none (a replay played again, a
// check): the options work as anywhere, on this copy alone, so a recording
// that visited them plays back the same in every run.
class TRunSettings : public TSettingsAccess {
 public:
  const Settings& Current() const override { return settings_; }
  void Change(const Settings& now) override { settings_ = now; }
  void Keep() override {}

 private:
  Settings settings_;
};

// `reported`: as for the pause, whether the screen under it is a pause
// whose game stands still (its passes are traced as paused).
std::unique_ptr<TScreen> OptionsScreen(TSettingsAccess& access, bool overPause);
// The keys of every action, and the pad's layout: an action chosen takes
// the next key pressed (swapped with the action that had it); a row resets
// every key to the defaults.
std::unique_ptr<TScreen> KeysScreen(TSettingsAccess& access, bool overPause);

}  // namespace umain
