#pragma once
// What the screens lay over the game's own picture: the pause's words, the
// demo's and a replay's banner, "GAME OVER" while the ship's end plays, the
// score table and the last game's result on the title. The game's picture
// itself is never drawn on; each is composed in a copy.
#include <cstdint>
#include <string>
#include <vector>

#include "UMain/files/scores.h"
#include "UMain/screens/screen.h"
#include "platform/pictures/bitmap.h"
#include "platform/pictures/canvas.h"
#include "platform/text/text_layout.h"

namespace umain {

// One line of a menu's text in a box `width` wide and `height` high at
// (left, top), centred vertically.
void MenuText(plat::TCanvas& c, const std::string& text, float left, float top, float width, float height, float size,
              plat::TAlphaColor color, plat::TTextAlign align);
// `out` becomes `under` darkened by `dim` (0..1): the ground a menu stands on.
void Dimmed(const plat::TBitmap& under, float dim, plat::TBitmap& out);

// `out` becomes `game` dimmed, with "Paused", the pause menu's `items` (the
// `chosen` one marked) and a line of hints over it.
void ComposePaused(const plat::TBitmap& game, const std::vector<std::string>& items, int chosen, plat::TBitmap& out);

// `out` becomes `picture` with `word` ("Demo", "Replay") on a band at the top
// of the playfield.
void ComposeBanner(const plat::TBitmap& picture, const char* word, plat::TBitmap& out);

// `out` becomes `game` with "GAME OVER" and `score` across the middle of the
// playfield, in the lettering of the in-game score.
void ComposeGameOver(const plat::TBitmap& game, std::int32_t score, plat::TBitmap& out);

// How a hit on the ship shows, some frames after it: the view moved by
// (dx, dy), a white glow of `flash` (0..1) over `ship` (the ship's box), and
// a white veil of `burst` (0..1) over the whole field.
struct HitLook {
  float dx = 0, dy = 0;
  float flash = 0;
  plat::TRectF ship;
  float burst = 0;
};
// `out` becomes `game` as `look` shows it.
void ComposeHit(const plat::TBitmap& game, const HitLook& look, plat::TBitmap& out);

// `out` becomes the title picture with the score table over its lower half,
// in the lettering of the in-game score, and, when `last` holds a finished
// game, its result between the name and "Press Space", its row of the table
// picked out. An empty table and no game leave the title as it is.
void ComposeTitle(const plat::TBitmap& title, const ScoreTable& table, const LastGame* last, plat::TBitmap& out);

// A stage reached, counted from 1 through the loops, as the player knows it:
// "Stage 2", or "Stage 1 (loop 2)" for the first stage come round again.
std::string StageText(int stage);
// Frames of play (20 ms each) as minutes and seconds: "1:05", "75:00".
std::string PlayTimeText(int frames);

}  // namespace umain
