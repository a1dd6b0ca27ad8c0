#pragma once
// The game in its window: the shell's loop on SDL's clock, keyboard,
// joystick, screen and sound card, with the player's settings, scores and
// kept replays.
#include <functional>
#include <future>

#include "UMain/app/options.h"
#include "UMain/app/run.h"

namespace umain {

// `startLoading` starts decoding the pictures on a second thread; it is
// called once SDL runs (SDL may fork a helper while it starts, and a fork
// beside a busy thread can leave the child stuck on a lock), and the window
// shows the title once the loading is done. Returns the exit status.
int RunWindow(const Options& o, Io& io, const std::function<std::future<void>()>& startLoading);

}  // namespace umain
