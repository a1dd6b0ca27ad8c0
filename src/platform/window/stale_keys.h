#pragma once
// Keys that were already down when the window got the focus: pressed for
// another window (or before the game started), they are no press of the
// player's here, and no held key, until they are let go.
//
// SDL reports modifiers held as the focus comes, but X delivers other held
// keys only as autorepeat presses a moment later, indistinguishable from a
// real press. So under X this also reads X's own events: at the focus it
// asks the server which keys are down, and marks each press of one of those
// as stale.
#include <SDL.h>

#include <bitset>

namespace plat {

class StaleKeys {
 public:
  // Listens to X's own events when the window is on X; elsewhere only what
  // SDL reports counts.
  void Start();
  // Every event, in order, before it is acted on. True for a key press that
  // must be ignored.
  bool Ignore(const SDL_Event& ev);
  // Whether `scancode` is down for someone else.
  bool Stale(int scancode) const {
    return scancode > 0 && scancode < SDL_NUM_SCANCODES && stale_[static_cast<std::size_t>(scancode)];
  }

 private:
  std::bitset<SDL_NUM_SCANCODES> stale_;
  std::bitset<256> xHeld_;                  // X key codes down as the focus came
  bool xPressHeld_ = false;                 // the X press just seen is one of them
  unsigned char xCode_ = 0;                 // ...and its X key code
  unsigned char xCodeOf_[SDL_NUM_SCANCODES] = {};  // stale scancode -> X key code
  using QueryKeymap = int (*)(void* display, char keys[32]);
  QueryKeymap queryKeymap_ = nullptr;
};

}  // namespace plat
