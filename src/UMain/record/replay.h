#pragma once
// Replays: a game written down as the input script that plays it again, with
// state checks that prove it did; the kept replays of the player's last and
// best games.
//
// A recording is an input script (see input_script.h): a comment naming the
// version and the date, one line per pass that ran, identical lines folded
// into N* runs, and "# check FRAME HASH" after the line of every 300th frame
// of a game and of the frame that ended it; a recording that starts with a
// practice, and the text of one practice game, say so in a line "# practice
// N" after the header. Replaying it headless from a new
// shell runs the same game, frame for frame.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "UMain/record/input_script.h"
#include "UMain/shell/form1.h"

namespace umain {

// A 64-bit FNV-1a hash of what the trace shows of a frame: the frame
// number, score, message, script line and every sprite's class, name, kind,
// depth, position, hit points and dead state, with the ship's fire counter
// and shot level. Numbers go in as fixed little-endian bytes and floats as
// their bit patterns, so every build and machine gets the same hash.
std::uint64_t StateHash(const TForm1& form, const stg::TEngine& engine);
// 16 lowercase hex digits.
std::string HashText(std::uint64_t hash);

// A state check falls after every this many frames of a game.
inline constexpr int kCheckEvery = 300;

// Writes the passes of a run down as an input script. Each pass costs an
// append to memory; the text goes out only at Flush(), at the end of a game
// and on destruction. Every game ends with a check, however it ended.
//
// Each pass's line is the snapshot the shell was given, as it was given:
// every action the player took is one (the window losing focus and closing
// too), so nothing is made up or changed after the fact, and the replay
// does what the run did.
class TRecorder {
 public:
  // `when` is the date the header names ("2026-12-16T06:30:00"); empty for
  // now, in local time.
  explicit TRecorder(std::string when = {});
  ~TRecorder();  // flushes; a failure is a warning line
  TRecorder(const TRecorder&) = delete;
  TRecorder& operator=(const TRecorder&) = delete;

  // Where Flush writes: appended to a stream (`name` names it in errors), or
  // the whole recording so far replacing a file atomically. Without either
  // only what GameText needs stays in memory: a game that starts after one
  // ended drops the passes before it, so a long session costs no more than
  // its longest game.
  // Set a sink before the first pass.
  void WriteTo(std::ostream& out, std::string name);
  void WriteToFile(std::string path);

  // Hook onto TForm1::AfterFrame (beside the trace's): notes the frame's
  // number and state hash for the pass that ran it.
  void CaptureFrame(const TForm1& form, const stg::TEngine& engine);
  // Hook onto TForm1::OnGameEnd, for a recorder told HashOnDemand: hashes
  // the game's last frame while its engine still stands, for the check after
  // a game over or a quit.
  void GameEnding(const TForm1& form);
  // GameEnding is hooked: from now on CaptureFrame hashes only the frames a
  // check names on its own (every kCheckEvery-th), which spares a run most
  // of its hashing. Without the hook a quit's check would be wrong.
  void HashOnDemand() { hashOnDemand_ = true; }
  // Once per pass that ran (PassResult::done), with the input the shell gave
  // that pass. A pass that ends a game flushes.
  void Record(const plat::InputSnapshot& input, const PassResult& r);
  // The same with the frame's number and hash given directly (no hook).
  void Record(const plat::InputSnapshot& input, const PassResult& r, int frame, std::uint64_t hash);

  // Writes out what is not yet written. Closes the run under way, so a run
  // that goes on after a flush starts a new line. Returns the error, one
  // line, or nothing.
  std::optional<std::string> Flush();
  // The last failure of a flush made by Record at a game's end.
  const std::optional<std::string>& Error() const { return error_; }

  // The whole recording so far, header first, as Flush would write it
  // (without a sink: from the start of the last game begun after another
  // ended).
  std::string Text() const;
  // The last game that ended alone: the header and its passes from the one
  // that started it to the one that ended it. Empty before any game ended
  // (and, without a sink, once the next game starts).
  // Replayed from a new shell it plays that game again.
  std::string GameText() const;
  // Passes recorded.
  long long Passes() const { return passes_; }

 private:
  struct Pending {
    plat::InputSnapshot input;
    std::string check;  // the check line after it, or empty
  };
  // What of `input` the script format carries and the pass used.
  static plat::InputSnapshot Written(const plat::InputSnapshot& input, const PassResult& r);
  // A game starts in the pass being recorded.
  void StartGame(int practice);
  // Moves the last pass into the run, and the run out when a check follows.
  void SettleLast();
  // Writes the run under way out as a line.
  void CloseRun();
  std::string Header() const;
  // The header with a practice line when `practice` is a stage.
  std::string Header(int practice) const;

  std::string when_;
  std::string body_;                 // settled lines, each with its newline
  plat::InputSnapshot run_;          // the run under way...
  long long runLength_ = 0;          // ...and its passes (0: none)
  std::optional<Pending> last_;      // the last pass, until the next settles it
  std::optional<std::pair<int, std::uint64_t>> frame_;  // this pass's frame and hash
  std::optional<std::pair<int, std::uint64_t>> gameLast_;  // the game's last frame so far and its hash
  int checkedFrame_ = 0;       // the frame of the game's last check line; 0: none yet
  std::size_t gameStart_ = 0;  // where the game under way began in body_
  std::optional<std::pair<std::size_t, std::size_t>> lastGame_;  // the last ended game in body_
  long long passes_ = 0;
  long long flushedPasses_ = -1;  // passes_ at the last Flush
  int headPractice_ = 0;       // the practice body_'s first pass started; 0: none
  int gamePractice_ = 0;       // the same for the game under way...
  int lastGamePractice_ = 0;   // ...and for the last ended game

  std::ostream* out_ = nullptr;  // the stream sink...
  std::string outName_;
  std::size_t written_ = 0;      // ...and how much of body_ it has had
  bool headerWritten_ = false;
  std::optional<std::string> path_;  // the file sink
  std::optional<std::string> error_;
  bool hashOnDemand_ = false;  // see HashOnDemand
};

// Checks a replay against the state checks of its script: hand it each check
// as the script reads it, and the state after each frame. A check is read
// right after the pass that ran its frame (the recorder puts it there, and
// InputScript holds scripts to that order), so it compares with the last
// frame run then, and nothing waits: a check for any other frame fails.
// The first failure stops the checking; the runner asks Failure() after
// each pass and at the end.
class TVerifier {
 public:
  // `source` names the script in messages.
  explicit TVerifier(std::string source) : source_(std::move(source)) {}

  // InputScript's check handler.
  void Expect(const StateCheck& check);
  // Hook onto TForm1::AfterFrame.
  void CaptureFrame(const TForm1& form, const stg::TEngine& engine);
  // Hook onto TForm1::OnGameEnd, for a verifier told HashOnDemand: hashes
  // the game's last frame before its engine goes.
  void GameEnding();
  // GameEnding is hooked: from now on a frame is hashed only when a check
  // asks for it. A check is read before the next pass runs, when the state
  // after the last frame still stands (a pause changes none of what the
  // hash covers), and the engine that a game's end releases is hashed by
  // GameEnding first; so a run hashes only the frames its checks name (and
  // each game's last), however many frames it runs.
  void HashOnDemand() { hashOnDemand_ = true; }
  // Watches `form`'s frames and game ends (after any hooks it already has)
  // and hashes on demand: the one way a shell is held to its checks.
  void Follow(TForm1& form);
  // The same with the frame's number, hash and score given directly.
  void Frame(int frame, std::uint64_t hash, int score = 0);

  // "FILE:LINE: state check failed at frame F: recorded H, replayed H" (or
  // "...: the replay was at frame G"), or nothing while every check so far
  // has held.
  const std::optional<std::string>& Failure() const { return failure_; }
  // Checks that held.
  long long Verified() const { return verified_; }
  // Frames run (over every game) up to the last check that held, and after it.
  long long VerifiedFrames() const { return verifiedFrames_; }
  long long UncheckedFrames() const { return frames_ - verifiedFrames_; }
  // The score after the last frame run: a game's final score once it ended.
  int LastScore() const { return score_; }
  // "FILE: N frames verified by K checks", and "; M later frames
  // unchecked" when frames ran after the last check. Nothing verified (no
  // check held) is no summary but an error: "FILE: no state checks:
  // nothing verified".
  // A run cut short (--frames) names the checks it never reached:
  // "...; N checks lie beyond the frames asked for", and when none was
  // reached, "FILE: nothing verified: its N state checks lie beyond the
  // frames asked for".
  std::string Summary() const;
  bool NothingVerified() const { return verified_ == 0; }
  // Checks the script holds past the passes the run was asked for.
  void SetChecksBeyond(long long checks) { beyond_ = checks; }
  const std::string& Source() const { return source_; }

 private:
  // Hashes the last frame run from the state standing now, if it waits for
  // its hash.
  void Settle();

  std::string source_;
  std::optional<std::pair<int, std::uint64_t>> last_;  // the last frame run and its hash
  bool hashOnDemand_ = false;         // see HashOnDemand
  const TForm1* unhashed_ = nullptr;  // the shell whose last frame waits for its hash
  bool hashLost_ = false;             // the last frame's state went unhashed
  long long frames_ = 0;                                // frames run
  long long verified_ = 0;
  long long verifiedFrames_ = 0;
  int score_ = 0;
  long long beyond_ = 0;
  std::optional<std::string> failure_;
};

// The score a kept replay was kept with; -1 when its first line is not
// "# score N" or the rest is not a valid input script.
long long KeptScore(const std::string& text);
// The N of a first line "# score N" (a carriage return at its end allowed),
// or nothing for any other line.
std::optional<long long> ClaimedScore(std::string_view firstLine);
// A kept replay's text: the score line ClaimedScore reads, then the game.
std::string KeptText(int score, const std::string& text);

// For --verify of a kept replay (`firstLine` is "# score N"): the error when
// the replay's game did not end (`gameEnded` false: a game is still under
// way) or ended with another score than N (the verifier's LastScore);
// nothing otherwise, or for any other first line.
std::optional<std::string> VerifyScoreHeader(const std::string& firstLine, const TVerifier& verifier, bool gameEnded);

}  // namespace umain
