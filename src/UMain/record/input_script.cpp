/*
 * Turns script text into one input snapshot per pass, and snapshots back into text. ReadLine
 * fetches a line and Take sorts it: a practice line, then a check line if a handler is set, then a
 * pass or a comment. ReadHead reads as far as the first pass and keeps it, and Next hands it out
 * before reading on. CheckAll sends the whole script through the same Take, then rewinds and
 * clears the counters that Take judges by. It leaves the pass being handed out alone, so it
 * belongs before the first Next.
 */
#include "UMain/record/input_script.h"

#include <algorithm>
#include <charconv>
#include <ios>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "platform/system/printable.h"

namespace umain {

namespace {

using plat::Action;
using plat::Quoted;

// The action tokens, in the order a formatted line lists them: the game's
// keys, the shell's, then the window's and the player's comforts.
constexpr std::pair<const char*, Action> kActionTokens[] = {
    {"up", Action::Up},
    {"down", Action::Down},
    {"left", Action::Left},
    {"right", Action::Right},
    {"kp8", Action::KeypadUp},
    {"kp2", Action::KeypadDown},
    {"kp4", Action::KeypadLeft},
    {"kp6", Action::KeypadRight},
    {"space", Action::Fire},
    {"return", Action::Start},
    {"pause", Action::Pause},
    {"quit", Action::QuitToTitle},
    {"menu_up", Action::MenuUp},
    {"menu_down", Action::MenuDown},
    {"menu_left", Action::MenuLeft},
    {"menu_right", Action::MenuRight},
    {"confirm", Action::Confirm},
    {"back", Action::Back},
    {"options", Action::Options},
    {"practice", Action::Practice},
    {"menu_back", Action::MenuBack},
    {"music", Action::Music},
    {"effects", Action::Effects},
    {"screenshot", Action::Screenshot},
    {"fullscreen", Action::Fullscreen},
    {"fast", Action::FastForward},
    {"focus_lost", Action::FocusLost},
    {"close", Action::Close},
};
// A new action without a token here stops the build. The count is what is compared, not which
// actions are listed.
static_assert(std::size(kActionTokens) == plat::kActionCount, "every action has a token");

// The match is exact, so case counts here, unlike in the check and practice words.
std::optional<Action> ActionNamed(std::string_view t) {
  for (const auto& [name, action] : kActionTokens) {
    if (t == name) return action;
  }
  return std::nullopt;
}

// Whole-string unsigned number, decimal or (when allowed) 0x hexadecimal.
template <class T>
std::optional<T> ParseNumber(std::string_view s, bool allowHex, int base = 10) {
  // A bare "0x" is too short to count as a prefix; it is then read as decimal and refused at the
  // x.
  if (allowHex && s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  // from_chars would take a minus sign for a signed type. Testing after the prefix is removed
  // refuses "0x-1" too.
  if (s.empty() || s[0] == '+' || s[0] == '-') return std::nullopt;
  T v{};
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  // Both ends are held: a number too large for T sets ec, and "12a" stops before the a, short of
  // the end.
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Splits a line into its whitespace-separated words, without copying.
class Words {
 public:
  explicit Words(std::string_view line) : rest_(line) {}
  bool Next(std::string_view& word) {
    std::size_t i = 0;
    while (i < rest_.size() && Space(rest_[i])) ++i;
    // At the end `word` keeps its old value, so a caller's empty view stays empty when a word is
    // missing.
    if (i == rest_.size()) return false;
    std::size_t j = i;
    while (j < rest_.size() && !Space(rest_[j])) ++j;
    // The word is a view into the line, valid only while the line's text stays in place.
    word = rest_.substr(i, j - i);
    rest_.remove_prefix(j);
    return true;
  }

 private:
  std::string_view rest_;
};

// What follows the # of a comment line (blanks may come before the #), or
// nothing for any other line.
std::optional<std::string_view> CommentText(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && Space(line[i])) ++i;
  if (i == line.size() || line[i] != '#') return std::nullopt;
  return line.substr(i + 1);
}

// `word` (lower case) in any case: a check or practice line spelt a little
// differently is one.
bool IsWord(std::string_view w, std::string_view word) {
  if (w.size() != word.size()) return false;
  for (std::size_t i = 0; i < w.size(); ++i) {
    const char c = w[i] >= 'A' && w[i] <= 'Z' ? static_cast<char>(w[i] - 'A' + 'a') : w[i];
    if (c != word[i]) return false;
  }
  return true;
}
bool IsCheckWord(std::string_view w) { return IsWord(w, "check"); }

// More passes than any frame number counts.
constexpr long long kManyPasses = std::numeric_limits<long long>::max() / 2;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::optional<StateCheck> ParseCheckLine(const std::string& line, const std::string& source, long long lineNo) {
  const std::optional<std::string_view> comment = CommentText(line);
  if (!comment) return std::nullopt;
  Words tokens(*comment);
  std::string_view word;
  if (!tokens.Next(word) || !IsCheckWord(word)) return std::nullopt;
  std::string_view frame, hash, extra;
  // The results need no test here: a missing frame or hash stays empty, and an empty view is
  // neither a number nor 16 digits long.
  tokens.Next(frame);
  tokens.Next(hash);
  const auto f = ParseNumber<int>(frame, false);
  // Exactly 16 hex digits: what the recorder writes, nothing shorter.
  const bool hashOk = hash.size() == 16 && hash.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
  if (!f || *f < 1 || !hashOk || tokens.Next(extra)) {
    throw InputScriptError(source + ":" + std::to_string(lineNo) +
                           ": bad check line (want # check FRAME HASH, HASH 16 hex digits)");
  }
  StateCheck c;
  c.line = lineNo;
  c.frame = *f;
  // hashOk has already held this to 16 hex digits, which are exactly 64 bits, so the parse always
  // gives a value.
  c.hash = *ParseNumber<std::uint64_t>(hash, false, 16);
  return c;
}

std::optional<int> ParsePracticeLine(const std::string& line, const std::string& source, long long lineNo) {
  const std::optional<std::string_view> comment = CommentText(line);
  if (!comment) return std::nullopt;
  Words tokens(*comment);
  std::string_view word, stage, extra;
  if (!tokens.Next(word) || !IsWord(word, "practice")) return std::nullopt;
  // A practice line read as a comment would play the recording from the
  // title, and its checks would fail far from the line at fault. Words
  // after "practice" are a comment ("# practice chooser, then stage 2").
  const bool said = tokens.Next(stage);
  // Without a second word `stage` is empty and has no first character to look at. So "# practice"
  // alone goes on to the error, as do "# practice 4" and "# practice 2 3", while "# practice -1"
  // is a comment.
  if (said && (stage[0] < '0' || stage[0] > '9')) return std::nullopt;
  if ((stage != "1" && stage != "2" && stage != "3") || tokens.Next(extra)) {
    throw InputScriptError(source + ":" + std::to_string(lineNo) + ": bad practice line (want # practice 1, 2 or 3)");
  }
  return stage[0] - '0';
}

std::string FormatInputLine(const plat::InputSnapshot& input, long long repeat) {
  std::string out;
  // A count of one is left out, so one idle pass becomes an empty line and three become "3*". Up
  // and fire held for three passes give "3* up space".
  if (repeat != 1) out = std::to_string(repeat) + "*";
  for (const auto& [name, action] : kActionTokens) {
    if (!input.Held(action)) continue;
    if (!out.empty()) out += ' ';
    out += name;
  }
  if (input.pressedKey != 0) {
    if (!out.empty()) out += ' ';
    // Key names hold spaces ("Left Shift"): the token carries the scancode.
    out += "key=" + std::to_string(input.pressedKey);
  }
  if (input.joyOk) {
    if (!out.empty()) out += ' ';
    out += "joy=" + std::to_string(input.joy.wXpos) + "," + std::to_string(input.joy.wYpos) + "," +
           std::to_string(input.joy.wButtons);
  }
  return out;
}

std::optional<ScriptLine> ParseInputLine(const std::string& line, const std::string& source, long long lineNo) {
  if (CommentText(line)) return std::nullopt;
  auto fail = [&](const std::string& why) -> InputScriptError {
    return InputScriptError(source + ":" + std::to_string(lineNo) + ": " + why);
  };

  // A line without tokens returns this as it stands: one pass with nothing held.
  ScriptLine out;
  Words tokens(line);
  std::string_view t;
  bool first = true;
  while (tokens.Next(t)) {
    // Only the first token can be a count. A lone "*", or "3*" later in the line, falls through to
    // the unknown token error.
    if (first && t.size() > 1 && t.back() == '*') {
      auto n = ParseNumber<long long>(t.substr(0, t.size() - 1), false);
      if (!n || *n < 1) throw fail("bad repeat count " + Quoted(t) + " (want N* with N >= 1)");
      out.repeat = *n;
    } else if (auto a = ActionNamed(t)) {
      out.input.Set(*a, true);
    } else if (t.rfind("key=", 0) == 0) {
      // 70000 does not fit 16 bits and fails in the parse; 512 fits and is refused by the range
      // test.
      const auto code = ParseNumber<std::uint16_t>(t.substr(4), false);
      if (!code || *code == 0 || *code >= 512) throw fail("bad key token " + Quoted(t) + " (want key=SCANCODE, 1 to 511)");
      out.input.pressedKey = *code;
    } else if (t.rfind("joy=", 0) == 0) {
      std::vector<std::string_view> parts;
      std::string_view v = t.substr(4);
      // Empty parts are kept, so "1,,2" gives three parts and is refused below for its empty Y,
      // while "1,2" fails the count.
      for (;;) {
        auto comma = v.find(',');
        parts.push_back(v.substr(0, comma));
        if (comma == std::string_view::npos) break;
        v.remove_prefix(comma + 1);
      }
      if (parts.size() != 3) throw fail("bad joystick token " + Quoted(t) + " (want joy=X,Y,B)");
      auto x = ParseNumber<std::uint32_t>(parts[0], false);
      auto y = ParseNumber<std::uint32_t>(parts[1], false);
      auto b = ParseNumber<std::uint32_t>(parts[2], true);
      if (!x || !y || *x > 65535 || *y > 65535) {
        throw fail("bad joystick axis in " + Quoted(t) + " (axes are 0 to 65535)");
      }
      if (!b) throw fail("bad joystick buttons in " + Quoted(t) + " (decimal or 0x hex)");
      out.input.joyOk = true;
      // The third value is the Z axis, which the format does not carry.
      out.input.joy = {*x, *y, 0, *b};
    } else {
      throw fail("unknown token " + Quoted(t));
    }
    first = false;
  }
  return out;
}

bool InputScript::ReadLine() {
  line_.clear();
  // Reading the buffer directly lets its exceptions reach the catch below; the istream's own read
  // calls would by default turn them into a state flag.
  std::streambuf* in = in_.rdbuf();
  if (!in) return false;
  try {
    for (;;) {
      const int c = in->sbumpc();
      if (c == std::char_traits<char>::eof()) {
        // Nothing gathered means the script has ended, so "up" with its newline is one line and
        // not a second, idle pass.
        if (line_.empty()) return false;
        break;  // a last line without its newline
      }
      if (c == '\n') break;
      // Tested before the byte is added, so a line of exactly 4096 bytes is still accepted.
      // lineNo_ counts finished lines only, hence the + 1 for this one.
      if (line_.size() == kMaxInputLineBytes) {
        throw InputScriptError(source_ + ":" + std::to_string(lineNo_ + 1) + ": line too long (more than " +
                               std::to_string(kMaxInputLineBytes) + " bytes)");
      }
      line_ += static_cast<char>(c);
    }
  } catch (const std::ios_base::failure& e) {
    // The file stream's own message names the call; the reason is the code.
    throw InputReadError(source_ + ": cannot read: " + e.code().message());
  }
  ++lineNo_;
  // An editor's byte-order mark is no part of the first line.
  if (lineNo_ == 1 && line_.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
    line_.erase(0, kByteOrderMark.size());
  }
  if (lineNo_ == 1) firstLine_ = line_;
  return true;
}

// Gives back a check, or fills `pass`, or does neither for a comment or a practice line. `pass` is
// emptied first so that an earlier line's pass is not taken for this one's.
std::optional<StateCheck> InputScript::Take(std::optional<ScriptLine>& pass) {
  pass.reset();
  if (const std::optional<int> stage = ParsePracticeLine(line_, source_, lineNo_)) {
    const std::string at = source_ + ":" + std::to_string(lineNo_) + ": ";
    if (passSeen_) throw InputScriptError(at + "a practice line belongs before the first pass");
    if (practice_ != 0) throw InputScriptError(at + "a second practice line");
    practice_ = *stage;
    return std::nullopt;
  }
  // Without a handler a check line goes on to ParseInputLine, which drops it as a comment.
  if (onCheck_) {
    if (std::optional<StateCheck> c = ParseCheckLine(line_, source_, lineNo_)) {
      const long long f = c->frame, g = checkedFrame_, p = sinceCheck_;
      // With the last check at frame 300 and 300 passes since, frame 600 fits the same game and
      // frame 50 a game begun since, but 601 fits neither. Before the first pass p is 0 and a
      // frame is at least 1, so every check is refused.
      const bool sameGame = g > 0 && f > g && f - g <= p;
      if (!sameGame && f > p) {
        const std::string passes = std::to_string(p).append(p == 1 ? " pass" : " passes");
        std::string why = std::string("check for frame ").append(std::to_string(f));
        if (g == 0) {
          why.append(" comes before that frame can run (").append(passes).append(" before it)");
        } else if (f <= g) {
          why.append(" comes after frame ").append(std::to_string(g));
        } else {
          why.append(" comes too soon after frame ").append(std::to_string(g)).append(" (").append(passes).append(
              " between)");
        }
        throw InputScriptError(source_ + ":" + std::to_string(lineNo_) + ": " + why);
      }
      // The next check is measured from this one, so both values move together, and only once the
      // order has been accepted.
      checkedFrame_ = c->frame;
      sinceCheck_ = 0;
      return c;
    }
  }
  pass = ParseInputLine(line_, source_, lineNo_);
  // The sum below stops at kManyPasses instead of overflowing. For a huge repeat the subtraction
  // goes below zero, and adding the repeat back gives the bound itself; 10 passes counted and a
  // repeat of 5 simply give 15.
  if (pass) passSeen_ = true;
  // Counted up to a bound that no check's frame comes near.
  if (pass) sinceCheck_ = std::min(sinceCheck_, kManyPasses - pass->repeat) + pass->repeat;
  return std::nullopt;
}

void InputScript::CheckAll() {
  // The checks Take returns are dropped here: their form and order are tested, but the handler is
  // not called.
  std::optional<ScriptLine> pass;
  while (ReadLine()) Take(pass);
  // The flags are cleared first because a seek on a failed stream does not move it.
  in_.clear();
  if (!in_.seekg(0)) throw InputReadError(source_ + ": cannot read: cannot go back to its start");
  // The second reading must be judged like the first. With passSeen_ or practice_ left over, the
  // script's own practice line would be refused when ReadHead meets it again.
  lineNo_ = 0;
  sinceCheck_ = 0;
  checkedFrame_ = 0;
  practice_ = 0;
  passSeen_ = false;
  headRead_ = false;
  ReadHead();
}

void InputScript::ReadHead() {
  if (headRead_) return;
  headRead_ = true;
  std::optional<ScriptLine> pass;
  while (ReadLine()) {
    // No check can stand before the first pass: Take refuses one.
    if (std::optional<StateCheck> c = Take(pass)) onCheck_(*c);
    if (pass) {
      // The line cannot be put back on a pipe, so its pass waits here for Next.
      headPass_ = pass;
      return;
    }
  }
}

std::optional<plat::InputSnapshot> InputScript::Next() {
  ReadHead();
  std::optional<ScriptLine> pass;
  // Comments, checks and practice lines leave left_ at zero, so the loop reads on until a pass
  // turns up or the script ends.
  while (left_ == 0) {
    if (headPass_) {
      current_ = headPass_->input;
      left_ = headPass_->repeat;
      headPass_.reset();
      continue;
    }
    if (!ReadLine()) return std::nullopt;
    if (std::optional<StateCheck> c = Take(pass)) {
      // Reached only when every repeat of the pass before has been handed out and the caller asks
      // for another, so that pass has run. A check after the last pass therefore needs the one
      // further call that finds the end.
      onCheck_(*c);
    } else if (pass) {
      current_ = pass->input;
      left_ = pass->repeat;
    }
  }
  // "3* up" sets left_ to 3 and so answers three calls with the same snapshot before another line
  // is read.
  --left_;
  return current_;
}

}  // namespace umain
