#pragma once
// Replays: a game written down as the input script that plays it again, with
// state checks that prove it did; the kept replays of the player's last and
// best games.
//
// A recording is an input script (see input_script.h): a comment naming the
// version and the date, one line per pass that ran, identical lines folded
// into N* runs, and "# check FRAME HASH" after the line of every 300th frame
// of a game and of the frame that ended it. Replaying it headless from a new
// shell runs the same game, frame for frame.
#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <string>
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
// and on destruction.
//
// A pause the shell made itself (Pause(), on focus loss) becomes a pause
// press in its pass, and a pause key held in the pass before it is let go
// there when that changes nothing, so the replay pauses where the game did.
// What cannot be written down: a shell pause in the pass right after a pause
// key press that resumed, a resume press in the pass right after a shell
// pause, and a quit press in a shell-pause pass; those replay differently,
// and the next state check says so.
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
  // the recording stays in memory (Text(), GameText()).
  void WriteTo(std::ostream& out, std::string name);
  void WriteToFile(std::string path);

  // Hook onto TForm1::AfterFrame (beside the trace's): notes the frame's
  // number and state hash for the pass that ran it.
  void CaptureFrame(const TForm1& form, const stg::TEngine& engine);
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

  // The whole recording so far, header first, as Flush would write it.
  std::string Text() const;
  // The last game that ended alone: the header and its passes from the one
  // that started it to the one that ended it. Empty before any game ended.
  // Replayed from a new shell it plays that game again.
  std::string GameText() const;
  // Passes recorded.
  long long Passes() const { return passes_; }

 private:
  struct Pending {
    plat::InputSnapshot input;
    bool pauseMatters = false;  // its pause press paused or resumed: keep it
    std::string check;          // the check line after it, or empty
  };
  // Moves the last pass into the run, and the run out when a check follows.
  void SettleLast();
  // Writes the run under way out as a line.
  void CloseRun();
  std::string Header() const;

  std::string when_;
  std::string body_;                 // settled lines, each with its newline
  plat::InputSnapshot run_;          // the run under way...
  long long runLength_ = 0;          // ...and its passes (0: none)
  std::optional<Pending> last_;      // the last pass, still open to a change
  bool pauseHeld_ = false;           // the pause key in the last pass as the shell had it
  std::optional<std::pair<int, std::uint64_t>> frame_;  // this pass's frame and hash
  std::size_t gameStart_ = 0;  // where the game under way began in body_
  std::optional<std::pair<std::size_t, std::size_t>> lastGame_;  // the last ended game in body_
  long long passes_ = 0;
  long long flushedPasses_ = -1;  // passes_ at the last Flush

  std::ostream* out_ = nullptr;  // the stream sink...
  std::string outName_;
  std::size_t written_ = 0;      // ...and how much of body_ it has had
  bool headerWritten_ = false;
  std::optional<std::string> path_;  // the file sink
  std::optional<std::string> error_;
};

// Checks a replay against the state checks of its script: hand it each check
// as the script reads it, and the state after each frame. A check compares
// with the first frame of its number at or after its place in the script;
// one whose frame never comes before the script ends fails too. The first
// failure stops the checking; the runner asks Failure() after each pass and
// at the end.
class TVerifier {
 public:
  // `source` names the script in messages.
  explicit TVerifier(std::string source) : source_(std::move(source)) {}

  // InputScript's check handler.
  void Expect(const StateCheck& check);
  // Hook onto TForm1::AfterFrame.
  void CaptureFrame(const TForm1& form, const stg::TEngine& engine);
  // The same with the frame's number and hash given directly.
  void Frame(int frame, std::uint64_t hash);
  // The script has ended: a check still waiting fails.
  void Finish();

  // "FILE:LINE: state check failed at frame F: recorded H, replayed H", or
  // nothing while every check so far has held.
  const std::optional<std::string>& Failure() const { return failure_; }
  long long Verified() const { return verified_; }
  // "FILE: N frames verified".
  std::string Summary() const;

 private:
  void Compare(const StateCheck& check, std::uint64_t replayed);

  std::string source_;
  std::deque<StateCheck> waiting_;  // in script order
  std::optional<std::pair<int, std::uint64_t>> last_;  // the last frame run and its hash
  long long verified_ = 0;
  std::optional<std::string> failure_;
};

// Keeps a finished game's recording in `dataDir`/replays/: last.txt always,
// best.txt when `score` beats the score best.txt was kept with (a best file
// that cannot be read back counts as -1 and is replaced). The score goes in
// as a first line "# score N". Folders are made as needed and files replaced
// atomically. Returns the first error, one line, or nothing.
[[nodiscard]] std::optional<std::string> KeepReplay(const std::string& dataDir, const std::string& text, int score);
// The score a kept replay was kept with; -1 when its first line is not
// "# score N" or the rest is not a valid input script.
long long KeptScore(const std::string& text);

}  // namespace umain
