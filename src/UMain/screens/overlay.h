#pragma once
// What the screens lay over the game's own picture: the pause's words, the
// demo's and a replay's banner, the score table on the title. The game's
// picture itself is never drawn on; each is composed in a copy.
#include <string>
#include <vector>

#include "UMain/files/scores.h"
#include "platform/bitmap.h"

namespace umain {

// `out` becomes `game` dimmed, with "Paused", the pause menu's `items` (the
// `chosen` one marked) and a line of hints over it.
void ComposePaused(const plat::TBitmap& game, const std::vector<std::string>& items, int chosen, plat::TBitmap& out);

// `out` becomes `picture` with `word` ("Demo", "Replay") on a band at the top
// of the playfield.
void ComposeBanner(const plat::TBitmap& picture, const char* word, plat::TBitmap& out);

// `out` becomes the title picture with the score table over its lower half,
// in the lettering of the in-game score. An empty table leaves the title
// as it is.
void ComposeTitle(const plat::TBitmap& title, const ScoreTable& table, plat::TBitmap& out);

}  // namespace umain
