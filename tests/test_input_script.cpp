// Input scripts as text: what a line is (a pass, a comment, a state check),
// read the same way by the line parsers, the script reader (checked whole or
// line by line) and the kept-replay reader; and the order state checks must
// come in, found before anything runs and at the same line from a pipe.
#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "UMain/record/input_script.h"
#include "UMain/record/replay.h"

namespace {

using plat::InputSnapshot;
using plat::Action;

constexpr const char* kHash = "0123456789abcdef";

// What a script hands out, in order, and where it stopped.
struct Read {
  std::vector<InputSnapshot> passes;
  std::vector<int> checks;  // the frames of the checks handed out
  std::string error;        // the InputScriptError that stopped it, if any
};

// Reads at most this many passes: a repeat count can ask for 10^18.
constexpr std::size_t kMaxPasses = 100000;

Read ReadScript(std::istream& in, bool whole, bool checks = true) {
  Read out;
  umain::InputScript script(in, "s.txt");
  if (checks) script.SetCheckHandler([&](const umain::StateCheck& c) { out.checks.push_back(c.frame); });
  try {
    if (whole) script.CheckAll();
    while (out.passes.size() < kMaxPasses) {
      const std::optional<InputSnapshot> next = script.Next();
      if (!next) break;
      out.passes.push_back(*next);
    }
  } catch (const umain::InputScriptError& e) {
    out.error = e.what();
  }
  return out;
}

Read ReadScript(const std::string& text, bool whole, bool checks = true) {
  std::istringstream in(text);
  return ReadScript(in, whole, checks);
}

InputSnapshot Holding(Action k) {
  InputSnapshot in;
  in.Set(k, true);
  return in;
}

// A byte-order mark, blanks before a #, a check spelt another way and
// Windows line ends: each line means one thing to every reader. A script
// that reads is a kept replay's body as well; one that does not is not.
TEST(InputScriptText, EveryReaderTakesALineTheSameWay) {
  const std::string check1 = std::string("# check 1 ") + kHash;
  struct Case {
    const char* what;
    std::string text;
    std::size_t passes;       // handed out
    std::vector<int> checks;  // frames of the checks handed out
    std::string error;        // the start of the error, or empty
  } cases[] = {
      {"a byte-order mark before a pass", "\xEF\xBB\xBFspace\n", 1, {}, ""},
      {"a byte-order mark before a comment", "\xEF\xBB\xBF# made by hand\nspace\n", 1, {}, ""},
      {"a byte-order mark later is no blank", "space\n\xEF\xBB\xBFspace\n", 0, {}, "s.txt:2: unknown token"},
      {"blanks before a comment", "   # a note\nspace\n", 1, {}, ""},
      {"a tab before a comment", "\t# a note\n", 0, {}, ""},
      {"blanks before a check", "space\n  " + check1 + "\n", 1, {1}, ""},
      {"check in capitals", "space\n# CHECK 1 " + std::string(kHash) + "\n", 1, {1}, ""},
      {"check right after the #", "space\n#check 1 " + std::string(kHash) + "\n", 1, {1}, ""},
      {"Check after two blanks", "space\n#  Check 1 " + std::string(kHash) + "\n", 1, {1}, ""},
      {"a capital check that is not one", "space\n# CHECK 1\n", 0, {}, "s.txt:2: bad check line"},
      {"a Check without a hash", "space\n#  Check 300\n", 0, {}, "s.txt:2: bad check line"},
      {"checking is a comment", "space\n# checking the pause\n", 1, {}, ""},
      {"a check-in is a comment", "space\n# check-in at 300\n", 1, {}, ""},
      {"Windows line ends", "space\r\n" + check1 + "\r\n2* left\r\n", 3, {1}, ""},
      {"a # after a key is no comment", "space # fire\n", 0, {}, "s.txt:1: unknown token \"#\""},
  };
  for (const Case& c : cases) {
    for (bool whole : {true, false}) {
      const Read r = ReadScript(c.text, whole);
      const char* how = whole ? ", read whole" : ", read by line";
      if (c.error.empty()) {
        EXPECT_EQ(r.error, "") << c.what << how;
      } else {
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << c.what << how << ": " << r.error;
      }
      // A bad line stops a script read whole before its first pass.
      EXPECT_EQ(r.passes.size(), whole || c.error.empty() ? c.passes : r.passes.size()) << c.what << how;
      if (c.error.empty()) {
        EXPECT_EQ(r.checks, c.checks) << c.what << how;
      }
    }
    // The kept-replay reader agrees, the score line after a mark too.
    const long long kept = c.error.empty() ? 7 : -1;
    const std::string body = c.text.rfind("\xEF\xBB\xBF", 0) == 0 ? c.text.substr(3) : c.text;
    EXPECT_EQ(umain::KeptScore("# score 7\n" + body), kept) << c.what;
    EXPECT_EQ(umain::KeptScore("\xEF\xBB\xBF# score 7\r\n" + body), kept) << c.what;
    // Line by line, the parsers say what the reader said.
    std::istringstream lines(c.text);
    long long n = 0;
    for (std::string line; std::getline(lines, line);) {
      if (++n == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
      bool bad = false;
      try {
        if (!umain::ParseCheckLine(line, "s.txt", n)) umain::ParseInputLine(line, "s.txt", n);
      } catch (const umain::InputScriptError& e) {
        bad = true;
        EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << c.what << ": " << e.what();
      }
      EXPECT_EQ(bad, !c.error.empty() && c.error.find(":" + std::to_string(n) + ":") != std::string::npos) << c.what;
    }
  }
  EXPECT_EQ(ReadScript("\xEF\xBB\xBFspace\n", true).passes.at(0), Holding(Action::Fire));
  // Without a check handler every check line is a comment, however spelt.
  EXPECT_EQ(ReadScript("space\n#  Check 300\n", true, false).passes.size(), 1u);
}

// Checks come in frame order: after a check for frame G and P passes, one
// for frame F is possible only when G < F <= G + P (the same game) or F <= P
// (a game begun since). Read whole, a script out of order stops before its
// first pass; line by line, at the same line, after the checks before it.
TEST(InputScriptText, ChecksComeInFrameOrder) {
  auto check = [](int frame) { return "# check " + std::to_string(frame) + " " + kHash + "\n"; };
  struct Case {
    const char* what;
    std::string text;
    std::string error;  // empty: it reads
  } cases[] = {
      {"in order in one game", "space\n300*\n" + check(300) + "300*\n" + check(600), ""},
      {"the first check with as many passes as its frame", "299*\nspace\n" + check(300), ""},
      {"the first check too soon", "space\n299*\n" + check(301),
       "s.txt:3: check for frame 301 comes before that frame can run (300 passes before it)"},
      {"a frame after the end", "space\n" + check(5000),
       "s.txt:2: check for frame 5000 comes before that frame can run (1 pass before it)"},
      {"two checks in a row", "300*\n" + check(300) + check(300), "s.txt:3: check for frame 300 comes after frame 300"},
      {"frame 300 moved after frame 600", "700*\n" + check(600) + check(300),
       "s.txt:3: check for frame 300 comes after frame 600"},
      {"a frame checked again in a later game", "700*\n" + check(600) + "400*\n" + check(300) + "600*\n" + check(600),
       ""},
      {"a new game after a quit", "700*\n" + check(600) + "5*\n" + check(4), ""},
      {"as many frames as passes since", "700*\n" + check(600) + "100*\n" + check(700), ""},
      {"more frames than passes since", "700*\n" + check(600) + "10*\n" + check(700),
       "s.txt:4: check for frame 700 comes too soon after frame 600 (10 passes between)"},
      {"repeat counts at their largest", "9223372036854775807*\n9223372036854775807*\n" + check(2147483647), ""},
  };
  for (const Case& c : cases) {
    const Read whole = ReadScript(c.text, true);
    EXPECT_EQ(whole.error, c.error) << c.what;
    const Read streamed = ReadScript(c.text, false);
    EXPECT_EQ(streamed.error, c.error) << c.what << ", read by line";
    if (!c.error.empty()) {
      EXPECT_TRUE(whole.passes.empty()) << c.what << ": ran before the bad check was found";
    }
  }
}

// Endless check lines with no pass between are refused at the second, read
// whole or line by line: nothing waits in memory for frames to come.
TEST(InputScriptText, CheckLinesWithoutPassesAreRefusedAtOnce) {
  // A stream of a pass and then a million check lines, made as it is read.
  class Checks : public std::streambuf {
   public:
    Checks() { Refill(); }
    long long linesGiven = 0;

   protected:
    int_type underflow() override {
      if (linesGiven >= 1000000) return traits_type::eof();
      Refill();
      return traits_type::to_int_type(*gptr());
    }

   private:
    void Refill() {
      line_ = linesGiven++ == 0 ? "space\n" : std::string("# check 1 ") + kHash + "\n";
      setg(line_.data(), line_.data(), line_.data() + line_.size());
    }
    std::string line_;
  };
  for (bool whole : {true, false}) {
    Checks source;
    std::istream in(&source);
    const Read r = ReadScript(in, whole);
    EXPECT_EQ(r.error, "s.txt:3: check for frame 1 comes after frame 1") << (whole ? "read whole" : "read by line");
    EXPECT_LE(source.linesGiven, 4) << "read on past the bad line";
  }
}

}  // namespace

namespace {

// Every action has its token, and a formatted line reads back as the input
// it was made from: the recorder writes the menus' actions and the window's
// events as it does the game's keys.
TEST(InputScriptText, EveryActionFormatsAndReadsBack) {
  InputSnapshot all;
  for (int k = 0; k < plat::kActionCount; ++k) {
    const InputSnapshot one = Holding(static_cast<Action>(k));
    const std::string line = umain::FormatInputLine(one);
    ASSERT_FALSE(line.empty()) << "action " << k << " has no token";
    const std::optional<umain::ScriptLine> back = umain::ParseInputLine(line, "s.txt", 1);
    ASSERT_TRUE(back) << line;
    EXPECT_EQ(back->input, one) << line;
    all.Set(static_cast<Action>(k), true);
  }
  const std::string line = umain::FormatInputLine(all, 3);
  EXPECT_EQ(line,
            "3* up down left right kp8 kp2 kp4 kp6 space return pause quit menu_up menu_down menu_left menu_right "
            "confirm back options practice menu_back music effects screenshot fullscreen fast focus_lost close");
  EXPECT_EQ(umain::ParseInputLine(line, "s.txt", 1)->input, all);
}

}  // namespace
