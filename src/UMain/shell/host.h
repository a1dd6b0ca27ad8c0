#pragma once
// The host: what the shell's one loop needs of the machine it runs on. The
// window (SDL: a real clock, devices, a picture on screen, a sound card) and
// headless runs (20 ms a pass, an input script, screenshots, the loopback
// renderer) are each one small host; tests bring their own.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "UMain/files/settings.h"
#include "platform/pictures/bitmap.h"
#include "platform/window/input.h"
#include "platform/window/keys.h"

namespace umain {

class TSoundBoard;

// What the host saw since the last beat that is no action of the player's.
// Every action (the window closing and losing focus included) reaches the
// shell in the input snapshot, where the recorder writes it down.
struct HostRequests {
  bool close = false;     // the run's input is over (a headless script ended): the run ends
                          // here, a game under way left as it stands
  bool anyPress = false;  // any key or button went down, bound or not (ends the demo)
  std::string note;       // what the host did by itself, for a short note on screen
                          // ("Controller connected: ..."); empty: nothing
  std::string watch;      // a recording the player opened to watch (a path); empty: none
};

// A failure that ends the run with a one-line message and a status (see
// umain::Main for the statuses).
struct RunError {
  int status;
  std::string message;
};

class THost {
 public:
  virtual ~THost() = default;

  // Starts a beat of the loop: gathers what was asked since the last one.
  virtual HostRequests Poll() = 0;
  // The clock, in milliseconds.
  virtual std::int64_t NowMs() const = 0;
  // What the player does in this beat: every action, one snapshot.
  virtual plat::InputSnapshot Input() = 0;
  // A pass ran on the last Input: taps it carried are used up.
  virtual void InputTaken() {}

  // Whether pictures are shown to anyone; without, the loop composes none
  // but what AfterPass asks for.
  virtual bool Shows() const { return false; }
  virtual void Present(const plat::TBitmap&) {}
  // The shown picture was spoiled (exposed, resized) and must come again.
  virtual bool NeedsRepaint() const { return false; }
  // A game is under way (a window hides the pointer).
  virtual void SetPlaying(bool) {}
  // Rests until the clock reaches `dueMs` or something happens.
  virtual void WaitUntil(std::int64_t) {}

  // Pass `pass` is over (0: the title before the first); `shown` composes
  // the picture it shows, should the host want it (for screenshots).
  virtual void AfterPass(long long, const std::function<const plat::TBitmap&()>&) {}
  // The sound, once the title shows and SoundReady; nothing when the run
  // makes none.
  virtual std::unique_ptr<TSoundBoard> OpenSound(const AudioSettings& audio);
  // Whether the sound can be opened yet (a page fetches its sounds after
  // the program); asked each beat until it can.
  virtual bool SoundReady() const { return true; }
  // The sound has been moved on by a pass (a renderer takes the pass's mix).
  virtual void SoundPassDone(TSoundBoard&) {}
  // Writes into `display` the window's size as the player left it, to be
  // remembered.
  virtual void KeepDisplay(DisplaySettings&) const {}
  // Whether the window is fullscreen now; nothing for a host without a window.
  virtual std::optional<bool> Fullscreen() const { return std::nullopt; }
  // The fullscreen action, for a host whose fullscreen belongs to someone
  // else (a page's): it asks for the change itself and returns true. Others
  // return false, and the loop changes the setting.
  virtual bool ToggleFullscreen() { return false; }
  // The options changed the settings from `before` to `now`: the window
  // takes what changed at once (and only that: F11 may have changed the
  // window since the options last looked).
  virtual void ApplySettings(const Settings& /*before*/, const Settings& /*now*/) {}
};

}  // namespace umain
