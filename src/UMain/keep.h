#pragma once
// What the shell keeps for the player between runs: the score table and the
// screenshots. Failures here never stop the game: each is one line on
// standard error and play goes on.
#include <optional>
#include <string>

#include "UMain/form1.h"
#include "UMain/scores.h"
#include "platform/bitmap.h"
#include "platform/warn.h"

namespace umain {

// The shell's units say their failures with the platform's one stderr line.
using plat::Warn;

// The score table of this run: read at start, and each finished game added
// and written at once, so a crash later loses nothing.
class ScoreKeeper {
 public:
  // Without a path the run keeps no table (headless runs unless asked).
  explicit ScoreKeeper(std::optional<std::string> path);
  void GameEnded(const GameResult& game);
  const ScoreTable& Table() const { return table_; }
  // Counts the changes to the table, so a picture of it can tell it is stale.
  const int& Version() const { return version_; }

 private:
  std::optional<std::string> path_;
  ScoreTable table_;
  bool safeToSave_ = false;
  int version_ = 0;
};

// Saves `picture` as a PNG named by the local date and time in `folder`
// (made if missing) and returns its path; nothing, after a warning, when it
// cannot.
std::optional<std::string> SaveScreenshot(const plat::TBitmap& picture, const std::string& folder);

}  // namespace umain
