#pragma once
// The host: what the shell's one loop needs of the machine it runs on. The
// window (SDL: a real clock, devices, a picture on screen, a sound card) and
// headless runs (20 ms a pass, an input script, screenshots, the loopback
// renderer) are each one small host; tests bring their own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "UMain/files/settings.h"
#include "platform/bitmap.h"
#include "platform/input.h"
#include "platform/keys.h"

namespace umain {

class TSoundBoard;

// What the player or the system asked of the shell since the last beat.
struct HostRequests {
  bool close = false;          // the window was closed, or the run's input is over
  bool endGame = false;        // with close: the player or the system ended the run (the close
                               // button, a signal), so a game under way ends as the quit key
                               // ends it, its score and replay kept
  bool back = false;           // Back went down (Escape): ends a replay; on the title, the run
  bool screenshot = false;     // the screenshot key went down
  bool focusLost = false;      // the game cannot be seen or steered: it pauses
  bool toggleMusic = false;    // M went down
  bool toggleEffects = false;  // N went down
  bool anyPress = false;       // any key or button went down, bound or not (ends the demo)
  std::string note;            // what the host did by itself, for a short note on screen
                               // ("Fullscreen", "Controller connected: ..."); empty: nothing
  std::string watch;           // a recording the player opened to watch (a path); empty: none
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
  // What the player holds in this beat.
  virtual plat::InputSnapshot Input() = 0;
  // Whether an action outside the game's input (a replay's fast forward) is held.
  virtual bool Held(plat::Action a) const = 0;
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
  virtual std::unique_ptr<TSoundBoard> OpenSound();
  // Whether the sound can be opened yet (a page fetches its sounds after
  // the program); asked each beat until it can.
  virtual bool SoundReady() const { return true; }
  // The sound has been moved on by a pass (a renderer takes the pass's mix).
  virtual void SoundPassDone(TSoundBoard&) {}
  // Writes into `display` how the player left the window, to be remembered.
  virtual void KeepDisplay(DisplaySettings&) const {}
  // The options changed the settings from `before` to `now`: the window
  // takes what changed at once (and only that: F11 may have changed the
  // window since the options last looked).
  virtual void ApplySettings(const Settings& /*before*/, const Settings& /*now*/) {}
};

}  // namespace umain
