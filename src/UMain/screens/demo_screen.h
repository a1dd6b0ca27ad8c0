#pragma once
// The attract demo: pushed over the title after 30 s with nothing held, it
// plays a recording of a strong game, shown with "Demo" over it, on a beat
// of its own, until any input (which then does nothing more until let go),
// the recording's end or its game's end. It plays in a shell of its own, so
// it never touches the player's game, score table or replays.
#include <cstdint>
#include <memory>

#include "UMain/screens/screen.h"

namespace umain {

// The demo, starting at `nowMs`; its frames are shown to `passes`.
std::unique_ptr<TScreen> DemoScreen(std::int64_t nowMs, TPasses& passes);

}  // namespace umain
