/*
 * Tells the caller which key-down events to drop because the key was already held when the window
 * gained focus. Start, run once SDL's video driver is up, turns on raw X11 events; Ignore must
 * then see events in queue order, since an X press leaves a note that the following SDL key-down
 * uses up. Without X11, SDL's own key state at focus gain decides alone.
 */
#include "platform/window/stale_keys.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstring>

namespace plat {

void StaleKeys::Start() {
#if defined(SDL_VIDEO_DRIVER_X11)
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return;
  // The X library SDL loaded; never closed, as SDL's own handle is not.
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  // RTLD_NOLOAD yields null unless the library is already in the process.
  if (!x11) return;
  queryKeymap_ = reinterpret_cast<QueryKeymap>(dlsym(x11, "XQueryKeymap"));
  if (queryKeymap_) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#endif
}

bool StaleKeys::Ignore(const SDL_Event& ev) {
  switch (ev.type) {
#if defined(SDL_VIDEO_DRIVER_X11)
    case SDL_SYSWMEVENT: {
      // SDL queues X's event just before what it makes of it.
      const SDL_SysWMmsg* msg = ev.syswm.msg;
      if (!msg || msg->subsystem != SDL_SYSWM_X11 || !queryKeymap_) return false;
      const XEvent& xe = msg->msg.x11.event;
      if (xe.type == FocusIn) {
        char keys[32] = {};
        queryKeymap_(xe.xfocus.display, keys);
        // One bit per keycode: code 38 is byte 4, bit 6.
        for (std::size_t code = 0; code < 256; ++code) xHeld_[code] = (keys[code / 8] >> (code % 8)) & 1;
      } else if (xe.type == KeyRelease) {
        // Let go, unless this is autorepeat's release of a key still down.
        const unsigned code = xe.xkey.keycode & 0xff;
        if (xHeld_[code]) {
          char keys[32] = {};
          queryKeymap_(xe.xkey.display, keys);
          xHeld_[code] = (keys[code / 8] >> (code % 8)) & 1;
        }
      } else if (xe.type == KeyPress) {
        xCode_ = static_cast<unsigned char>(xe.xkey.keycode & 0xff);
        xPressHeld_ = xHeld_[xCode_];
      }
      return false;
    }
#endif
    case SDL_WINDOWEVENT:
      if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        // What SDL itself knows to be down as the focus came.
        const Uint8* state = SDL_GetKeyboardState(nullptr);
        for (int c = 1; c < SDL_NUM_SCANCODES; ++c) stale_[static_cast<std::size_t>(c)] = state[c] != 0;
      }
      return false;
    case SDL_KEYDOWN: {
      // Cleared at once, so one X press judges one key-down at most.
      const bool xHeld = xPressHeld_;
      xPressHeld_ = false;
      const int code = ev.key.keysym.scancode;
      if (code <= 0 || code >= SDL_NUM_SCANCODES) return false;
      const auto at = static_cast<std::size_t>(code);
      // X had the key down at focus, yet SDL reports a first press: it is stale until its key-up.
      if (xHeld && !ev.key.repeat) {
        stale_[at] = true;
        xCodeOf_[at] = xCode_;
      }
      return stale_[at];
    }
    case SDL_KEYUP: {
      const int code = ev.key.keysym.scancode;
      if (code <= 0 || code >= SDL_NUM_SCANCODES) return false;
      const auto at = static_cast<std::size_t>(code);
      stale_[at] = false;
      // With no X code recorded this clears entry 0, which no X key uses, as keycodes start at 8.
      xHeld_[xCodeOf_[at]] = false;
      xCodeOf_[at] = 0;
      return false;
    }
    default:
      return false;
  }
}

}  // namespace plat
