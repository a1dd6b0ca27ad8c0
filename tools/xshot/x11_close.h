#pragma once
// Asks an X window to close the way a window manager's close button does: a
// WM_DELETE_WINDOW client message. Destroying the window instead would kill
// its program with an X error rather than let it shut down.
#include <X11/Xlib.h>

namespace xshot {

inline void RequestClose(Display* d, Window w) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &ev);
}

}  // namespace xshot
