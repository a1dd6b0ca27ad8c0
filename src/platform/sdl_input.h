#pragma once
// Joystick 0 on SDL2, read once per pass into the game's joystick record.
// Part of the window's platform layer: only sdl_window.cpp and the tests of
// this layer include it.
#include <memory>

#include "platform/input.h"

union SDL_Event;

namespace plat {

class SdlJoystick {
 public:
  // SDL's joystick subsystem must be running.
  SdlJoystick();
  ~SdlJoystick();
  SdlJoystick(const SdlJoystick&) = delete;
  SdlJoystick& operator=(const SdlJoystick&) = delete;

  // Follows joysticks being plugged in and pulled out.
  void HandleEvent(const SDL_Event& ev);
  // Refreshes the device and fills the snapshot's joystick read (joyOk, joy).
  void Read(InputSnapshot& in);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat
