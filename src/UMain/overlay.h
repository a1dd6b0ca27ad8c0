#pragma once
// What the shell lays over the game's own picture: the pause screen, and
// later the score table on the title. The game's picture itself is never
// drawn on; the shell composes a copy for the window to show.
#include "platform/bitmap.h"

namespace umain {

// `out` becomes `game` dimmed, with "Paused" and a line of hints over it.
void ComposePaused(const plat::TBitmap& game, plat::TBitmap& out);

}  // namespace umain
