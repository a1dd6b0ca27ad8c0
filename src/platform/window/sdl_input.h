#pragma once
// Joystick 0 on SDL2, read once per pass into the game's joystick record.
// Part of the window's platform layer: only sdl_window.cpp and the tests of
// this layer include it.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/window/input.h"
#include "platform/window/keys.h"

union SDL_Event;

namespace plat {

// Joystick 0, read through SDL's standard controller layout when SDL knows
// the device, raw otherwise.
//
// A known controller fills the record the game has always read: the left
// stick gives wXpos/wYpos, a held D-pad direction is full deflection on its
// axis (0 or 65535) and overrides the stick there; A sets bit 0x1 and X bit
// 0x8 (fire, start), Start bit 0x100 (start from the title); wZpos stays 0.
// The buttons of the shell's actions (Start pauses, Back quits a paused
// game, ...: DefaultButtonBindings) hold those actions in the snapshot, the
// D-pad and the stick the menus' moves, and B the menus' way back.
//
// Any other joystick is read raw: axes 0 and 1 give wXpos/wYpos, axis 2 wZpos
// (0 when it has no third axis), button n sets bit 1 << n for n < 32.
class SdlJoystick {
 public:
  // How the subsystems are started: SDL_InitSubSystem's shape, so a test can
  // hand in one that fails.
  using Starter = int (*)(std::uint32_t flags);

  // Starts SDL's joystick and game controller subsystems for as long as the
  // reader lives (`start`, SDL_InitSubSystem when null). When they will not
  // start, the reader stays empty: joyOk is never set, events are ignored,
  // and Warning() says why in one line. The keyboard plays on regardless.
  explicit SdlJoystick(Starter start = nullptr);
  ~SdlJoystick();
  SdlJoystick(const SdlJoystick&) = delete;
  SdlJoystick& operator=(const SdlJoystick&) = delete;

  // Follows joysticks being plugged in and pulled out (when joystick 0 leaves,
  // the first remaining device takes its place) and controller mappings that
  // change for the open device.
  void HandleEvent(const SDL_Event& ev);
  // Refreshes the devices (SDL does not poll them on its own) and fills the
  // snapshot's joystick read (joyOk, joy); for a controller also ORs in
  // the actions its buttons are bound to. joyOk is true while joystick 0 is
  // attached.
  void Read(InputSnapshot& in);

  // The pad buttons of the shell's actions (DefaultButtonBindings unless
  // set): Read holds their actions.
  void SetButtons(ButtonBindings buttons);
  // Whether a button bound to `a` is held on a recognised pad.
  bool Held(Action a) const;

  // Whether the subsystems run; false after a failed start.
  bool Running() const;
  // Why they do not run, one line; empty while they do.
  const std::string& Warning() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Adds the player's controller mappings from a file in SDL's
// gamecontrollerdb.txt format: one "GUID,name,bindings" line per device, with
// an optional "platform:" field; lines for other platforms, blank lines and
// "#" comments are skipped, a line without a platform field counts for this
// one. Mappings already in SDL (its own, SDL_GAMECONTROLLERCONFIG) stay
// unless a line replaces them. An open SdlJoystick picks the new mappings up
// at its next Read. Call it once SDL's game controller subsystem runs.
//
// Returns the number of mappings SDL took. A missing file is not an error: it
// returns 0 and leaves *error alone. A file that cannot be read, or one with
// bad lines, sets *error to one line naming the file and the first bad line;
// the good lines are still taken.
int AddControllerMappings(const std::string& file, std::string* error);

}  // namespace plat
