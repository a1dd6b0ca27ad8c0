#pragma once
// What the shell lays over the game's own picture: the pause screen, and
// later the score table on the title. The game's picture itself is never
// drawn on; the shell composes a copy for the window to show.
#include "UMain/form1.h"
#include "UMain/scores.h"
#include "platform/bitmap.h"

namespace umain {

// `out` becomes `game` dimmed, with "Paused" and a line of hints over it.
void ComposePaused(const plat::TBitmap& game, plat::TBitmap& out);

// `out` becomes `picture` with `word` ("Demo", "Replay") on a band at the top
// of the playfield.
void ComposeBanner(const plat::TBitmap& picture, const char* word, plat::TBitmap& out);

// `out` becomes the title picture with the score table over its lower half,
// in the lettering of the in-game score. An empty table leaves the title
// as it is.
void ComposeTitle(const plat::TBitmap& title, const ScoreTable& table, plat::TBitmap& out);

// What the player sees of the shell: the game's picture, the title with the
// score table, or the pause screen. Composed copies are kept until what
// they show changes.
class TDisplay {
 public:
  // `table`, when given, must outlive the display; `version` counts its changes.
  TDisplay(const ScoreTable* table, const int* version) : table_(table), version_(version) {}
  // The picture to show now.
  const plat::TBitmap& Shown(const TForm1& form);
  // The picture to save as a screenshot: as shown, without the pause screen.
  const plat::TBitmap& Clean(const TForm1& form);
  // True when Shown would differ from what it returned last.
  bool Changed(const TForm1& form) const { return KindOf(form) != shownKind_ || Stale(form); }

 private:
  enum class Kind { Game, Title, Paused };
  Kind KindOf(const TForm1& form) const;
  bool Stale(const TForm1& form) const;

  const ScoreTable* table_;
  const int* version_;
  plat::TBitmap title_, paused_;
  int titleVersion_ = -1;
  bool pausedReady_ = false;
  Kind shownKind_ = Kind::Game;
};

}  // namespace umain
