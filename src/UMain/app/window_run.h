#pragma once
// The game in its window: the shell's loop on SDL's clock, keyboard,
// joystick, screen and sound card, with the player's settings, scores and
// kept replays.
#include <functional>
#include <future>
#include <memory>

#include "UMain/app/options.h"
#include "UMain/app/run.h"

namespace umain {

// `startLoading` starts decoding the pictures beside the thread that makes
// the window (see plat::PrepareWindowProcess), and the window shows the
// title once the loading is done. Returns the exit status; in a web page,
// which owns the loop, 0 once the loop is handed to the page.
// The run keeps `o` and `io` for as long as it lasts, which in a page is
// beyond the call.
int RunWindow(const Options& o, std::unique_ptr<Io> io, const std::function<std::future<void>()>& startLoading);

}  // namespace umain
