#pragma once
// The kept replays of the player's games: the last and the best game, and
// the last practice of each stage, in the data folder's replays/. A best
// game is held to its claim by playing it again on a shell of its own, so
// this sits beside the program rather than with the recordings it reads.
#include <optional>
#include <string>

namespace umain {

// Keeps a finished game's recording in `dataDir`/replays/: last.txt always,
// best.txt when `score` beats the score best.txt was kept with (a best file
// that cannot be read back counts as -1 and is replaced). The score goes in
// as a first line "# score N". A best file whose claim is not beaten is
// replayed (ReplayKeptGame): when its game does not end with the score it
// claims, it is moved aside to best.txt.bad (or .bad.1, .bad.2, ...: never
// over an earlier one, with a warning that says so) and the new game becomes
// the best. Folders are made as needed and files replaced atomically.
// Returns the first error, one line, or nothing.
[[nodiscard]] std::optional<std::string> KeepReplay(const std::string& dataDir, const std::string& text, int score);
// Keeps a finished practice game's recording (GameText, which says "#
// practice N") in `dataDir`/replays/PracticeReplayName(stage), with "# score
// N" first as KeepReplay does: the last practice of each stage, to watch or
// verify. Practice games never touch last.txt or best.txt. Returns the
// error, one line, or nothing.
[[nodiscard]] std::optional<std::string> KeepPracticeReplay(const std::string& dataDir, const std::string& text,
                                                            int score, int stage);
// "practice-2.txt" for stage 2.
std::string PracticeReplayName(int stage);
// Replays are cut here: about 23 hours of passes.
inline constexpr long long kMaxKeptPasses = 1LL << 22;

// What a kept replay's game came to when played again.
struct KeptGame {
  std::optional<int> score;  // the score its first game ended with, all its checks holding
  std::string problem;       // otherwise why not, one line
};
// Plays `text` on a shell of its own (no pixels, no sound) with its checks
// verified, up to the end of its first game and the checks after it, at most
// `maxPasses` passes. `source` names it in problems.
KeptGame ReplayKeptGame(const std::string& text, const std::string& source, long long maxPasses = kMaxKeptPasses);

}  // namespace umain
