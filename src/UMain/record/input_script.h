#pragma once
// Input scripts for headless runs: the inputs held during each idle pass, one
// line per pass, pass 1 first.
//
//   actions   one token each, held in the pass (the shell acts on most of
//             them when they go down): the game's up down left right kp8
//             kp2 kp4 kp6 space return; pause (pauses or resumes a game)
//             and quit (ends a paused game); the menus' menu_up menu_down
//             menu_left menu_right confirm back menu_back (back leaves a
//             menu and, in the window, the game from the title; menu_back
//             only a menu), and options and practice (open them from the
//             title); the comforts music effects screenshot fullscreen and
//             fast (held: a replay plays faster); the window's focus_lost
//             (a game pauses) and close (a game ends as quit ends it, then
//             the run). The game itself reads only its own.
//   key=N     a keyboard key (SDL scancode N) went down: what the options
//             bind when they ask for a key
//   joy=X,Y,B joystick 0 reads axes X and Y (0..65535) and button bits B
//             (decimal or 0x hex); without it the read fails
//   N*        as the first token: the line holds for N passes (N >= 1)
//   an empty line is one pass with nothing held; a line whose first word
//   starts with # (blanks may come before it) is a comment and no pass. A
//   byte-order mark before the first line is skipped.
//   # check FRAME HASH
//             a state check: the game's state hash after frame FRAME (16 hex
//             digits); read only by a script that was given a check handler,
//             an ordinary comment otherwise. "check" in any case, with or
//             without blanks after the #, is a check line, so a misspelt one
//             is refused rather than skipped.
//   # practice N
//             (N 1, 2 or 3, before the first pass's line, once) the script
//             plays a practice of stage N: its first pass starts that
//             practice as --practice N does. A comment "# practice" followed
//             by anything but one whole number is an ordinary comment.
//
// Checks come in frame order, as the recorder writes them: each one right
// after the pass whose frame it checks (or the quit that ended its game).
// Since a pass runs at most one frame, a check for frame F after one for
// frame G with P passes between is possible only in the same game, later
// (G < F <= G + P), or in a game begun since (F <= P); the first check needs
// F <= P. Anything else is a bad line, so a script can never hold checks
// back for frames to come.
#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/input.h"

namespace umain {

// A line that is not in the form above, or too long. what() reads
// "NAME:LINE: ...".
class InputScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The script could not be read at all (a folder, a read error). what() reads
// "NAME: cannot read: REASON".
class InputReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// No valid line comes near this; a longer one is an error rather than a
// reason to hold a whole file (or an endless stream) in memory.
inline constexpr std::size_t kMaxInputLineBytes = 4096;

struct ScriptLine {
  plat::InputSnapshot input;
  long long repeat = 1;
};

// A "# check FRAME HASH" line: what the game's state hash was after a frame.
struct StateCheck {
  long long line = 0;      // where it stands in its script, from 1
  int frame = 0;           // the game's frame, from 1
  std::uint64_t hash = 0;  // StateHash after that frame
};

// Parses one line. Returns nothing for a comment. Throws InputScriptError
// naming `source` and `lineNo` and the offending token.
std::optional<ScriptLine> ParseInputLine(const std::string& line, const std::string& source, long long lineNo);

// Parses a state check. Returns nothing for any line that is not one (whose
// first word after the # is not "check"); throws InputScriptError "bad check
// line" for one that is, but not in the form "# check FRAME HASH".
std::optional<StateCheck> ParseCheckLine(const std::string& line, const std::string& source, long long lineNo);

// The N of a "# practice N" line, its word in any case; nothing for any
// other line (whose first word after the # is not "practice", or is
// followed by words, a comment). Throws InputScriptError "bad practice
// line" for one with nothing after the word, or a number, that is not
// "# practice N" with N a stage a practice can start at.
std::optional<int> ParsePracticeLine(const std::string& line, const std::string& source, long long lineNo);

// The line that ParseInputLine reads back as `input` held for `repeat`
// passes: the keys in the order above, then joy=X,Y,B when the read
// succeeded (its Z axis is not part of the format). No newline.
std::string FormatInputLine(const plat::InputSnapshot& input, long long repeat = 1);

// Hands out one snapshot per pass, reading lines only as they are needed (so a
// program on the other end of a pipe can choose each next pass's input).
// Only one line is held at a time, whatever the script's length.
class InputScript {
 public:
  InputScript(std::istream& in, std::string source) : in_(in), source_(std::move(source)) {}
  // The next pass's input; nothing once the script has ended. Throws
  // InputScriptError for a bad line, InputReadError when reading fails.
  std::optional<plat::InputSnapshot> Next();
  // Reads the whole script once, checking every line (and every check line,
  // when a handler is set), then goes back to its start, so a bad line is
  // found before anything runs. The stream must be able to seek back (a
  // file, not a pipe). Call it before the first Next().
  void CheckAll();
  // From now on check lines are read, held to the order above and handed
  // to `onCheck` where they stand: those after a pass's line once that pass
  // has run, that is, in the call of Next() for the pass after it (or the
  // call that finds the end). Without it check lines are plain comments.
  void SetCheckHandler(std::function<void(const StateCheck&)> onCheck) { onCheck_ = std::move(onCheck); }
  // The script's first line as read (without a byte-order mark), once read:
  // a kept replay's "# score N".
  const std::string& FirstLine() const { return firstLine_; }
  // Reads the comment lines before the first pass (CheckAll and the first
  // Next do it too), so that Practice is known before anything runs. Throws
  // as Next does.
  void ReadHead();
  // The stage of the script's "# practice N" line, once the head is read;
  // 0 for a script that plays from the title.
  int Practice() const { return practice_; }

 private:
  std::istream& in_;
  std::string source_;
  long long lineNo_ = 0;
  std::string line_;  // the line being read
  plat::InputSnapshot current_;
  long long left_ = 0;  // passes still to give out from current_
  std::function<void(const StateCheck&)> onCheck_;
  std::string firstLine_;
  long long sinceCheck_ = 0;  // passes since the last check line (or the start)
  int checkedFrame_ = 0;      // the last check line's frame; 0 before the first
  int practice_ = 0;          // see Practice
  bool headRead_ = false;     // ReadHead has run since the start
  bool passSeen_ = false;     // a pass's line has been read since the start
  std::optional<ScriptLine> headPass_;  // the first pass's line, read by ReadHead, not yet handed out

  // Reads the next line into line_ and counts it; false at the end.
  bool ReadLine();
  // Reads line_ as a line of the script: a check line is held to the order
  // and returned, a pass line's passes are counted and left in `pass`.
  std::optional<StateCheck> Take(std::optional<ScriptLine>& pass);
};

}  // namespace umain
