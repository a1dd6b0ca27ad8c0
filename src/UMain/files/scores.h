#pragma once
// The high-score table: the ten best games, kept in a TOML file between
// runs. A file the game cannot parse is moved aside (never overwritten), so
// nothing a player had is lost to a crash or a hand edit gone wrong.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace umain {

// One finished game in the table.
struct ScoreEntry {
  std::int32_t score = 0;            // points, 0 or more
  std::chrono::year_month_day date;  // the local day the game ended
  std::int32_t stage =
      1;  // stage reached, counted from 1 on through the loops: 4 is the first stage of the second loop
  bool operator==(const ScoreEntry&) const = default;
};

// The best games, best first, at most kSize of them.
class ScoreTable {
 public:
  static constexpr int kSize = 10;

  // Puts `entry` in its place and returns that place (0 for the best), or
  // nothing when it does not make the table. An equal score ranks below the
  // one already there: the older game keeps its place. An entry no game can
  // produce (negative score, stage below 1, a date outside the years 1 to
  // 9999 or not on the calendar) is refused.
  std::optional<int> Add(const ScoreEntry& entry);
  // The place Add would give `score`, without adding it.
  std::optional<int> RankOf(std::int32_t score) const;

  const std::vector<ScoreEntry>& Entries() const { return entries_; }
  bool operator==(const ScoreTable&) const = default;

 private:
  std::vector<ScoreEntry> entries_;  // best first; equal scores oldest first
};

// What reading the score file gave.
struct ScoresLoad {
  ScoreTable table;
  std::vector<std::string> warnings;  // one line per problem: "PATH:LINE: what is wrong"
  // False when something stands at the path that was neither read nor moved
  // aside (a folder, a file too large or unreadable): saving over it could
  // destroy it, so the game should leave it alone this run.
  bool safeToSave = true;
};

// Reads the table at `path`. Never throws. A missing file is an empty table
// and no warning. A file that does not parse is moved aside (plat::MoveAside:
// PATH.bad, or .bad.1, .bad.2, ... when those are taken), with one warning,
// and the table starts empty.
// A bad entry is dropped with one warning; the others still count. A folder,
// a file too large or unreadable: one warning, an empty table, nothing moved.
ScoresLoad LoadScores(const std::string& path);

// The day as the table writes it and the title shows it: "2026-12-16".
std::string DateText(const std::chrono::year_month_day& date);

// The table as TOML, best first.
std::string ScoresText(const ScoreTable& table);

// Writes ScoresText to `path` with plat::SaveFile: atomically, its folder
// created (0700) if needed. Returns the error (naming the file and the
// reason) or nothing.
[[nodiscard]] std::optional<std::string> SaveScores(const std::string& path, const ScoreTable& table);

// The score table of this run: read at start, and each finished game
// merged into the file at once, so a crash later loses nothing. Copies of
// the game running at once share the file: each write takes the file's lock
// (PATH.lock), reads what is there now and merges its own games in, so no
// copy's games replace another's. A file with entries the game cannot read
// is kept aside (PATH.bad, .bad.1, ...) before the first write replaces it.
class ScoreKeeper {
 public:
  // How long a write waits for another copy of the game to let the lock go.
  static constexpr int kLockWaitMs = 3000;

  // Without a path the run keeps no table (headless runs unless asked).
  explicit ScoreKeeper(std::optional<std::string> path, int lockWaitMs = kLockWaitMs);
  // Writes games still waiting, unless the last write failed (and said so).
  ~ScoreKeeper();
  ScoreKeeper(const ScoreKeeper&) = delete;
  ScoreKeeper& operator=(const ScoreKeeper&) = delete;

  // A game ended with `score` at stage `stage` (counted from 1). A failed
  // write is one warning; the game waits for the next write. Returns the
  // place (0 for the best) its entry took in Table() as it stands on
  // return, other copies' games merged in: Table().Entries()[place] is this
  // game. Nothing when it is not there: it scored 0, the run keeps no
  // table, or better games fill it.
  std::optional<int> GameEnded(int score, int stage);
  // Writes the games that wait; returns why they still wait, or nothing.
  [[nodiscard]] std::optional<std::string> Save();
  // Whether GameEnded has said `error` already: the run's last Save failing
  // for the same reason ends it without saying so twice.
  bool Said(const std::string& error) const { return errorsSaid_.count(error) > 0; }

  // The table as this run last saw it, its own games included.
  const ScoreTable& Table() const { return table_; }
  // Counts the changes to the table, so a picture of it can tell it is stale.
  const int& Version() const { return version_; }
  // Games ended but not yet in the file.
  std::size_t Waiting() const { return waiting_.size(); }

 private:
  std::optional<std::string> path_;
  int lockWaitMs_;
  ScoreTable table_;
  std::vector<ScoreEntry> waiting_;  // ended, not yet written
  // Save, telling in `lastPlace` where the last waiting game went in the
  // merged table when the write succeeds.
  std::optional<std::string> Write(std::optional<int>* lastPlace);

  std::vector<std::string> said_;    // the file's warnings as last shown
  std::set<std::string> errorsSaid_;  // failed writes, each said once
  std::optional<std::string> error_;
  int version_ = 0;
};

// The stages a practice can start at, from 1: each has a table of its own.
inline constexpr int kPracticeStages = 3;

// Where the practice table of `stage` lies beside the main table at
// `mainPath`: "scores.toml" gives "scores-practice-2.toml"; a name without
// an extension gets "-practice-2" added.
std::string PracticeScoresPath(const std::string& mainPath, int stage);

// The practice tables of a run, one file per stage beside the main table,
// each with the lock, merge and keep-aside rules of ScoreKeeper, so a
// practice never enters the main table, and a practice file gone wrong
// costs only that stage's table. A stage's file is read when its first
// practice game ends: a run that never practises touches none.
class PracticeScores {
 public:
  // Without a main table there are no practice tables either.
  explicit PracticeScores(std::optional<std::string> mainPath, int lockWaitMs = ScoreKeeper::kLockWaitMs)
      : mainPath_(std::move(mainPath)), lockWaitMs_(lockWaitMs) {}
  // A practice of stage `practice` ended with `score` at stage `stage`.
  void GameEnded(int practice, int score, int stage);
  // Writes what waits in every table; returns the first error, or nothing.
  [[nodiscard]] std::optional<std::string> Save();
  // Whether a practice's end has said `error` already (ScoreKeeper::Said).
  bool Said(const std::string& error) const;
  // The table of stage `practice` as this run last saw it; nothing before a
  // practice of it ended in this run.
  const ScoreTable* Table(int practice) const;

 private:
  std::optional<std::string> mainPath_;
  int lockWaitMs_;
  std::map<int, std::unique_ptr<ScoreKeeper>> keepers_;  // by stage
};

// Today's local date, for a new entry.
std::chrono::year_month_day Today();

}  // namespace umain
