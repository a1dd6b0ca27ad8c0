/*
 * Keeps at most one SDL joystick open and copies its state into the input snapshot. HandleEvent
 * changes the handle as devices come and go, while Read polls whichever handle is open.
 */
#include "platform/sdl_input.h"

#include <SDL.h>

#include <algorithm>

namespace plat {

struct SdlJoystick::Impl {
  SDL_Joystick* joystick = nullptr;

  void OpenFirst() {
    if (joystick == nullptr && SDL_NumJoysticks() > 0) joystick = SDL_JoystickOpen(0);
  }
  void Close() {
    if (joystick) SDL_JoystickClose(joystick);
    joystick = nullptr;
  }
};

SdlJoystick::SdlJoystick() : impl_(std::make_unique<Impl>()) { impl_->OpenFirst(); }

SdlJoystick::~SdlJoystick() { impl_->Close(); }

void SdlJoystick::HandleEvent(const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_JOYDEVICEADDED:
      impl_->OpenFirst();
      break;
    case SDL_JOYDEVICEREMOVED:
      // A removal event carries an instance id, not a device index, so another joystick's removal
      // leaves this one open.
      if (impl_->joystick && SDL_JoystickInstanceID(impl_->joystick) == ev.jdevice.which) {
        impl_->Close();
        impl_->OpenFirst();
      }
      break;
    default:
      break;
  }
}

void SdlJoystick::Read(InputSnapshot& in) {
  // Also finds joysticks plugged in or pulled out; their events are handled
  // by the next HandleEvent.
  SDL_JoystickUpdate();
  SDL_Joystick* j = impl_->joystick;
  in.joyOk = false;
  in.joy = {};
  // An unplugged device keeps its handle until its removal event is handled; meanwhile it reads as
  // absent.
  if (j && SDL_JoystickGetAttached(j)) {
    in.joyOk = true;
    // SDL axes run -32768..32767; the shift makes them 0..65535, with the centre at 32768.
    in.joy.wXpos = static_cast<std::uint32_t>(SDL_JoystickGetAxis(j, 0) + 32768);
    in.joy.wYpos = static_cast<std::uint32_t>(SDL_JoystickGetAxis(j, 1) + 32768);
    in.joy.wZpos = SDL_JoystickNumAxes(j) > 2 ? static_cast<std::uint32_t>(SDL_JoystickGetAxis(j, 2) + 32768) : 0;
    // Each button takes one bit, and shifting a 32-bit 1u by 32 or more is undefined.
    const int buttons = std::min(SDL_JoystickNumButtons(j), 32);
    for (int b = 0; b < buttons; ++b) {
      if (SDL_JoystickGetButton(j, b)) in.joy.wButtons |= 1u << b;
    }
  }
}

}  // namespace plat
