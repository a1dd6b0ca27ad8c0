// The headless interface end to end: the built program, its options, input
// scripts, trace and screenshots.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/pictures/bitmap.h"
#include "support/folder_test.h"
#include "support/pixels.h"
#include "support/run_program.h"
#include "support/text_files.h"

namespace {

using testsupport::Slurp;
using testsupport::Lines;

namespace fs = std::filesystem;

using testsupport::Outcome;
using testsupport::RunOptions;
using Args = std::vector<std::string>;

// `a` and then `b`.
Args operator+(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The arguments as a message shows them.
std::string Shown(const Args& args) {
  std::string s;
  for (const std::string& a : args) s += (s.empty() ? "" : " ") + a;
  return s;
}

class Headless : public testsupport::FolderTest {
 protected:
  Headless() : FolderTest("headless") {}

  // Runs the program with `args`, `stdinText` on its standard input.
  static Outcome Exec(const Args& args, const std::string& stdinText = "") {
    RunOptions o;
    o.input = stdinText;
    return testsupport::RunProgram(args, o);
  }
};

bool Has(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

TEST_F(Headless, ScriptDrivesAGameAndTheTraceFollowsIt) {
  const fs::path script = Write("in.txt",
                                "# wait on the title, then start\n"
                                "\n"
                                "space\n"
                                "3*\n"
                                "2* left space\n"
                                "joy=0,32768,0\n");
  const Outcome r = Exec({"--headless", "--input", script.string(), "--trace", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 8u) << r.out;
  EXPECT_EQ(lines[0], R"({"pass":1,"state":"title"})");
  EXPECT_EQ(lines[1], R"({"pass":2,"state":"title","event":"start","sounds":["game_start"]})");
  EXPECT_TRUE(Has(lines[2], R"({"pass":3,"state":"playing","frame":1,"score":0,"message":)")) << lines[2];
  EXPECT_TRUE(Has(lines[2], R"({"class":"TJiki","name":"jiki","kind":0,"z":3,"x":288,"y":480,"hp":10,"dead":0,"shot":0,"shotLevel":0})"))
      << lines[2];
  // Two frames left with fire held: one volley, and the ship 8 pixels left.
  EXPECT_TRUE(Has(lines[5], R"("class":"TBullet","name":"Bullet","kind":1,"z":5,"x":308,"y":480)")) << lines[5];
  EXPECT_TRUE(Has(lines[6], R"("x":280,"y":480,"hp":10,"dead":0,"shot":2)")) << lines[6];
  // The joystick pushed left steers too.
  EXPECT_TRUE(Has(lines[7], R"("x":276,"y":480)")) << lines[7];
}

TEST_F(Headless, FramesRunPastTheInputWithNothingHeld) {
  const Outcome r = Exec({"--headless", "--frames", "4", "--trace", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out).size(), 4u);
  const Outcome r2 = Exec({"--headless", "--input", "-", "--frames", "3", "--trace", "-"}, "return\n");
  ASSERT_EQ(r2.status, 0) << r2.err;
  const auto lines = Lines(r2.out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(Has(lines[2], R"("frame":2)"));
}

TEST_F(Headless, ScreenshotsOfTitleAndPlay) {
  const fs::path t0 = dir / "t0.png", t3 = dir / "t3.png";
  const Outcome r = Exec({"--headless", "--input", "-", "--screenshot", "0:" + t0.string(), "--screenshot",
                          "3:" + t3.string()},
                         "space\n\n\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string a = Slurp(t0), b = Slurp(t3);
  const plat::TBitmap title =
      plat::TBitmap::DecodePng({reinterpret_cast<const std::uint8_t*>(a.data()), a.size()}, "title");
  const plat::TBitmap play =
      plat::TBitmap::DecodePng({reinterpret_cast<const std::uint8_t*>(b.data()), b.size()}, "play");
  ASSERT_EQ(title.Width(), 640);
  ASSERT_EQ(play.Height(), 640);
  // Black last row and column in both; the hit-point bar only in play.
  EXPECT_EQ(title.Pixel(639, 320), 0xFF000000u);
  EXPECT_EQ(play.Pixel(320, 639), 0xFF000000u);
  const std::uint32_t bar = play.Pixel(500, 10);
  EXPECT_GE((bar >> 8) & 0xFF, 170u);
  EXPECT_GE(bar & 0xFF, 170u);
}

TEST_F(Headless, BadInputLinesStopBeforeAnythingRuns) {
  struct Case {
    const char* line;
    const char* token;
  } cases[] = {
      {"jump", "jump"},         {"space 0*", "0*"},       {"0* space", "0*"},
      {"joy=1,2", "joy=1,2"},   {"joy=70000,0,0", "joy=70000,0,0"}, {"joy=1,2,zz", "joy=1,2,zz"},
      {"joy=-1,0,0", "joy=-1,0,0"}, {"SPACE", "SPACE"},
  };
  for (const Case& c : cases) {
    const fs::path script = Write("bad.txt", std::string("space\n# fine so far\n") + c.line + "\n");
    const fs::path trace = dir / "trace.jsonl";
    const Outcome r = Exec({"--headless", "--input", script.string(), "--trace", trace.string()});
    EXPECT_EQ(r.status, 2) << c.line;
    EXPECT_TRUE(Has(r.err, script.string() + ":3: ")) << r.err;
    EXPECT_TRUE(Has(r.err, c.token)) << r.err;
    EXPECT_FALSE(fs::exists(trace) && fs::file_size(trace) > 0) << c.line << ": nothing may run";
  }
}

TEST_F(Headless, BadLineOnStandardInputStopsTheRunThere) {
  const Outcome r = Exec({"--headless", "--input", "-", "--trace", "-"}, "space\n\nbogus\n\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(Lines(r.out).size(), 2u);
  EXPECT_TRUE(Has(r.err, "-:3: ")) << r.err;
}

TEST_F(Headless, HexButtonsAndRepeatCounts) {
  const Outcome r = Exec({"--headless", "--input", "-", "--trace", "-"}, "joy=32768,32768,0x8\n2* joy=32768,32768,0X0008\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(Has(lines[0], R"("event":"start")"));
  EXPECT_TRUE(Has(lines[1], R"("shot":1)")) << lines[1];
  EXPECT_TRUE(Has(lines[2], R"("shot":2)")) << lines[2];
}

TEST_F(Headless, CommandLineErrors) {
  struct Case {
    Args args;
    int status;
    const char* says;
  } cases[] = {
      {{"--headless", "--bogus"}, 2, "(see skylance --help)"},
      {{"--headless", "--frames"}, 2, "(see skylance --help)"},
      {{"--headless", "--frames", "-3"}, 2, "(see skylance --help)"},
      {{"--headless", "--frames", "1x"}, 2, "(see skylance --help)"},
      {{"--headless", "--screenshot", "5"}, 2, "(see skylance --help)"},
      {{"--headless", "--input", "/nonexistent/in.txt"}, 1, "/nonexistent/in.txt"},
      {{"--headless", "--frames", "1", "--trace", "/nonexistent/dir/t.jsonl"}, 1, "/nonexistent/dir/t.jsonl"},
      {{"--headless", "--frames", "0", "--screenshot", "0:/nonexistent/dir/s.png"}, 1, "/nonexistent/dir/s.png"},
      {{"--headless", "--frames", "2", "--trace", "/dev/full"}, 1, "/dev/full"},
      {{"--scale", "blurry"}, 2, "(see skylance --help)"},
      {{"--renderer", "magic"}, 2, "(see skylance --help)"},
      {{"--headless", "--config"}, 2, "(see skylance --help)"},
      {{"--headless", "--replay", "r.txt"}, 2, "(see skylance --help)"},
      {{"--replay", "/nonexistent/r.txt"}, 1, "cannot read /nonexistent/r.txt"},
  };
  for (const Case& c : cases) {
    const Outcome r = Exec(c.args);
    EXPECT_EQ(r.status, c.status) << Shown(c.args) << "\n" << r.err;
    EXPECT_TRUE(Has(r.err, c.says)) << Shown(c.args) << "\n" << r.err;
    EXPECT_EQ(Lines(r.err).size(), 1u) << "one line, not the whole help: " << r.err;
  }
  // A recording to watch is checked whole before any window opens.
  const fs::path badReplay = Write("bad_replay.txt", "space\n\nspace jump\n");
  const Outcome replay = Exec({"--replay", badReplay.string()});
  EXPECT_EQ(replay.status, 2);
  EXPECT_TRUE(Has(replay.err, badReplay.string() + ":3: unknown token \"jump\"")) << replay.err;

  const Outcome help = Exec({"--help"});
  EXPECT_EQ(help.status, 0);
  // Every option is in the synopsis (before the first blank line), and
  // explained below it.
  const std::string synopsis = help.out.substr(0, help.out.find("\n\n"));
  for (const char* option : {"--headless", "--input", "--frames", "--trace", "--screenshot", "--fullscreen", "--scale",
                             "--renderer", "--config", "--scores", "--version", "--help", "--replay", "--verify",
                             "--record", "--attract", "--draw-every-frame", "--audio", "--mute", "--practice"}) {
    EXPECT_TRUE(Has(synopsis, option)) << option << " is missing from --help's synopsis";
    EXPECT_NE(help.out.find(std::string("  ") + option), std::string::npos) << option << " is not explained";
  }
  const Outcome version = Exec({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "skylance " SKYLANCE_VERSION "\n");
}

// An output that names an input or another output would destroy it or be
// lost in it; an empty name, a repeated option and a - where no stream can
// go are mistakes too. Each is one line and status 2 before anything is
// opened: the files named are as they were.
TEST_F(Headless, CommandLinesThatWouldLoseAFileAreRefused) {
  const std::string script = "space\n5*\n";
  const fs::path h = Write("h.txt", script);
  const std::string hs = h.string();
  const fs::path linked = dir / "link.txt";
  fs::create_symlink(h, linked);
  const std::string fresh = (dir / "new.txt").string();
  const std::string freshOther = (dir / "." / "new.txt").string();
  const std::string tables = (dir / "s.toml").string();
  const std::string practice1 = (dir / "s-practice-1.toml").string();
  const std::string practice2 = Write("s-practice-2.toml", "# the player's\n").string();
  const std::string practice3 = (dir / "s-practice-3.toml").string();
  struct Case {
    Args args;
    std::string says;
  } cases[] = {
      {{"--headless", "--input", hs, "--trace", hs}, "--trace " + hs + " names the same file as --input " + hs},
      {{"--headless", "--input", hs, "--record", linked.string()}, "names the same file as --input"},
      {{"--headless", "--input", hs, "--audio", hs}, "--audio " + hs + " names the same file as --input"},
      {{"--headless", "--input", hs, "--screenshot", "1:" + hs}, "--screenshot " + hs + " names the same file"},
      {{"--verify", hs, "--scores", hs}, "--scores " + hs + " names the same file as --verify " + hs},
      {{"--headless", "--input", hs, "--config", hs}, "--config " + hs + " names the same file as --input"},
      {{"--headless", "--trace", fresh, "--record", freshOther}, "--record " + freshOther + " names the same file as --trace " + fresh},
      {{"--headless", "--config", ""}, "option --config needs a value, not an empty one"},
      {{"--headless", "--scores", ""}, "option --scores needs a value, not an empty one"},
      {{"--verify", hs, "--input", hs}, "options --verify and --input both name the input"},
      {{"--headless", "--trace", fresh, "--trace", fresh}, "option --trace is given twice"},
      {{"--mute", "--headless", "--mute"}, "option --mute is given twice"},
      {{"--headless", "--audio", "-"}, "--audio needs a file"},
      {{"--headless", "--scores", "-"}, "--scores needs a file, not -"},
      {{"--headless", "--trace", "-", "--record", "-"}, "cannot both write to standard output"},
      // Standard output by any of its names is one stream.
      {{"--headless", "--input", hs, "--trace", "/dev/stdout", "--record", "-"},
       "--trace /dev/stdout and --record - both write to standard output"},
      {{"--headless", "--input", hs, "--trace", "-", "--record", "/dev/fd/1"}, "both write to standard output"},
      {{"--headless", "--input", hs, "--trace", "/proc/self/fd/1", "--record", "/dev/stdout"},
       "both write to standard output"},
      // The practice tables --scores brings along are outputs too.
      {{"--headless", "--input", hs, "--scores", tables, "--record", practice2},
       "--record " + practice2 + " names the same file as the stage 2 practice table of --scores " + practice2},
      {{"--headless", "--input", hs, "--scores", tables, "--trace", practice1}, "--trace " + practice1 + " names"},
      {{"--headless", "--scores", tables, "--config", practice3}, "--config " + practice3 + " names"},
      {{"--headless", "--input", practice1, "--scores", tables}, "--input " + practice1 + " names"},
      // A name that can only be a folder's.
      {{"--headless", "--scores", (dir / "nodir").string() + "/"}, "--scores needs a file, not the folder"},
      {{"--headless", "--record", dir.string() + "/."}, "--record needs a file, not the folder"},
  };
  for (const Case& c : cases) {
    const Outcome r = Exec(c.args);
    EXPECT_EQ(r.status, 2) << Shown(c.args) << "\n" << r.err;
    EXPECT_TRUE(Has(Lines(r.err).at(0), c.says)) << Shown(c.args) << "\n" << r.err;
    EXPECT_EQ(Slurp(h), script) << Shown(c.args);
    EXPECT_FALSE(fs::exists(fresh)) << Shown(c.args);
    EXPECT_EQ(Slurp(practice2), "# the player's\n") << Shown(c.args);
    for (const std::string& made : {tables, practice1, practice3, (dir / "nodir").string()}) {
      EXPECT_FALSE(fs::exists(made)) << Shown(c.args) << ": " << made;
    }
  }
  // Devices take any number of outputs; - streams the recording.
  const Outcome devnull = Exec({"--headless", "--input", hs, "--trace", "/dev/null", "--audio", "/dev/null"});
  EXPECT_EQ(devnull.status, 0) << devnull.err;
  const Outcome streamed = Exec({"--headless", "--input", hs, "--record", "-"});
  EXPECT_EQ(streamed.status, 0) << streamed.err;
  EXPECT_TRUE(streamed.out.starts_with("# skylance ")) << streamed.out;
  EXPECT_TRUE(Has(streamed.out, "\nspace\n5*\n")) << streamed.out;
}

// A file name is the player's text and may hold anything: it reaches the
// terminal inert, whichever message names it, and on one line.
TEST_F(Headless, FileNamesInMessagesAreShownInert) {
  const std::string odd = (dir / "missing\x1b]0;T\x07\n\xc2\x9b").string();
  for (const Args& args : {Args{"--headless", "--frames", "1", "--record", odd + "/r.txt"},
                           Args{"--headless", "--input", odd}, Args{"--replay", odd}}) {
    const Outcome r = Exec(args);
    EXPECT_NE(r.status, 0) << Shown(args);
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_TRUE(Has(r.err, "missing\\x1b]0;T\\x07\\x0a\\xc2\\x9b")) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
  }
}

// The options, from the title and from the pause menu, by the menus' keys
// alone: each script's trace names the screen and the item, and the
// settings file named with --config keeps the player's text with the
// values changed. Without --config there are no options to open.
TEST_F(Headless, OptionsFromTheTitleAndThePauseChangeTheSettingsFile) {
  const std::string mine = "# my settings\n[audio]\nmusic_volume = 70   # loud\n";
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> items;  // the options' items traced, in order, once each
    std::string file;                // the settings file afterwards
    std::string lastState;
  } cases[] = {
      {"title: music up twice, effects down, back",
       "options\n\nmenu_right\n\nmenu_right\n\nmenu_down\n\nmenu_left\n\nback\n2*\n",
       {"music_volume", "effects_volume"},
       "# my settings\n[audio]\nmusic_volume = 90   # loud\neffects_volume = 70\n",
       "title"},
      {"pause menu: options, scale to sharp, back, resume",
       "space\n5*\npause\n\nmenu_down\n\nconfirm\n\nmenu_down\n\nmenu_down\n\nmenu_down\n\nconfirm\n\nback\n\n"
       "menu_up\n\nconfirm\n2*\n",
       {"music_volume", "effects_volume", "fullscreen", "scale"},
       mine + "\n[display]\nscale = \"sharp\"\n",
       "playing"},
      // Fullscreen on and off again is no change of the player's to keep.
      {"title: music up, back, then the fullscreen key twice",
       "options\n\nmenu_right\n\nback\n\nfullscreen\n\nfullscreen\n\n",
       {"music_volume"},
       "# my settings\n[audio]\nmusic_volume = 80   # loud\n",
       "title"},
      {"title: the fullscreen key once is kept",
       "fullscreen\n\n",
       {},
       mine + "\n[display]\nfullscreen = true\n",
       "title"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path config = Write("settings.toml", mine);
    const fs::path script = Write("options.txt", c.script);
    const Outcome r = Exec({"--headless", "--input", script.string(), "--config", config.string(), "--trace", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> items;
    for (const std::string& line : Lines(r.out)) {
      const std::string key = "\"screen\":\"options\",\"item\":\"";
      const auto at = line.find(key);
      if (at == std::string::npos) continue;
      const auto from = at + key.size();
      const std::string item = line.substr(from, line.find('"', from) - from);
      if (items.empty() || items.back() != item) items.push_back(item);
    }
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(Slurp(config), c.file);
    EXPECT_TRUE(Has(Lines(r.out).back(), "\"state\":\"" + c.lastState + "\"")) << Lines(r.out).back();
  }
  // Without a settings file the options work all the same, on the run's
  // own copy, which nothing writes.
  const fs::path script = Write("options.txt", "options\n\nmenu_right\n\nback\n");
  const Outcome none = Exec({"--headless", "--input", script.string(), "--trace", "-"});
  EXPECT_TRUE(Has(none.out, "\"screen\":\"options\",\"item\":\"music_volume\"")) << none.out;
}

// The keys screen under the options: an action takes the next key pressed
// (key=SCANCODE in a script), swapping with the action that had it; the
// reset row puts every key back. What the settings file says afterwards.
TEST_F(Headless, TheKeysScreenBindsAndSwapsKeys) {
  const std::string toKeys = "options\n" + std::string("\nmenu_down\n").append("\nmenu_down\n").append("\nmenu_down\n")
                                                 .append("\nmenu_down\n").append("\nmenu_down\n") + "\nconfirm\n\n";
  struct Case {
    const char* name;
    std::string script;  // on the keys screen, on its first row (up)
    std::string file;    // the [keys] lines the file gains
  } cases[] = {
      // Z (scancode 29) was nobody's: Fire has it now, in Space's place.
      {"a free key", "menu_down\n\nmenu_down\n\nmenu_down\n\nmenu_down\n\nconfirm\n\nkey=29\n\n",
       "fire = [\"Z\"]\n"},
      // Down (81) was Down's: Up takes it and Down gets Up's old key.
      {"a key of another action", "confirm\n\nkey=81\n\n", "up = [\"Down\", \"Keypad 8\"]\ndown = [\"Up\", \"Keypad 2\"]\n"},
      {"a change, then every key reset", "confirm\n\nkey=29\n\nmenu_up\n\nmenu_up\n\nconfirm\n\n", ""},
      // Return (40) was Start's second key: it moves to the front, and
      // Confirm, which has it too, keeps it.
      {"an action's own second key", "menu_down\n\nmenu_down\n\nmenu_down\n\nmenu_down\n\nmenu_down\n\nconfirm\n\nkey=40\n\n", "start = [\"Return\", \"Space\"]\n"},
      // Still held from the confirm that began the wait, Return is no new
      // press; let go, the next key is bound.
      {"the key that opened the wait", "confirm key=40\nconfirm key=40\nkey=29\n\n", "up = [\"Z\", \"Keypad 8\"]\n"},
      // A key with no name (300) cannot be kept in the file: refused, and
      // the wait goes on for another.
      {"a key with no name", "confirm\n\nkey=300\n\nkey=29\n\n", "up = [\"Z\", \"Keypad 8\"]\n"},
      // F11 (68) awaited is only bound: the window stays as it was.
      {"the fullscreen key, awaited", "confirm\n\nfullscreen key=68\n\n",
       "up = [\"F11\", \"Keypad 8\"]\nfullscreen = [\"Up\"]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path config = Write("settings.toml", "# mine\n");
    const fs::path script = Write("keys.txt", toKeys + c.script + "back\n\nback\n\n");
    const Outcome r = Exec({"--headless", "--input", script.string(), "--config", config.string(), "--trace", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "\"screen\":\"keys\",\"item\":\"up\"")) << r.out;
    EXPECT_EQ(Slurp(config), c.file.empty() ? "# mine\n" : "# mine\n\n[keys]\n" + c.file);
  }
}

// Input that is not a script, or not readable, is an error with the reason,
// never an empty run that reports success; nothing runs before it is found.
TEST_F(Headless, UnreadableOrEndlessInputIsAnError) {
  const std::string longLine(5000, 'x');
  const fs::path tooLong = Write("long.txt", "space\n\n" + longLine + "\n");
  RunOptions none, fromFolder, closed;
  fromFolder.inputFile = dir.string();
  closed.inputClosed = true;
  struct Case {
    Args args;
    RunOptions stdinFrom;
    int status;
    std::string says;
  } cases[] = {
      {{"--headless", "--input", dir.string()}, none, 1, dir.string() + ": Is a directory"},
      {{"--headless", "--input", "-"}, fromFolder, 1, "standard input: Is a directory"},
      {{"--headless", "--input", "-"}, closed, 1, "standard input: Bad file descriptor"},
      {{"--headless", "--input", "/dev/zero", "--frames", "1"}, none, 2, "/dev/zero:1: line too long"},
      {{"--headless", "--input", tooLong.string()}, none, 2, tooLong.string() + ":3: line too long"},
  };
  for (Case& c : cases) {
    c.stdinFrom.bound = std::chrono::seconds(60);
    const Outcome r = testsupport::RunProgram(Args{"--trace", (dir / "t.jsonl").string()} + c.args, c.stdinFrom);
    EXPECT_EQ(r.status, c.status) << Shown(c.args) << "\n" << r.err;
    EXPECT_TRUE(Has(r.err, c.says)) << Shown(c.args) << "\n" << r.err;
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(Slurp(dir / "t.jsonl"), "") << Shown(c.args) << ": nothing may run";
  }
}

// Rejected tokens come back inert: no terminal escape reaches the terminal, a
// NUL cannot cut the message short, and junk is not echoed at length.
TEST_F(Headless, RejectedTokensAreShownEscapedAndCut) {
  struct Case {
    std::string token;
    std::string shown;
  } cases[] = {
      {"\x1b]0;owned\x07", "\"\\x1b]0;owned\\x07\""},
      {std::string("up\0down", 7), "\"up\\x00down\""},
      {std::string(3000, 'z'), "\"" + std::string(40, 'z') + "...\""},
  };
  for (const Case& c : cases) {
    const fs::path script = Write("junk.txt", "space\n" + c.token + "\n");
    const Outcome r = Exec({"--headless", "--input", script.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(r.err, script.string() + ":2: unknown token " + c.shown)) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
    EXPECT_LT(r.err.size(), 200u + script.string().size());
  }
}

// What was asked for and not done is a failure: a screenshot whose pass never
// came, one whose folder cannot take it (found before the first pass), and
// output that could not be written.
TEST_F(Headless, ScreenshotsAndOutputThatCannotBeHadFailTheRun) {
  const fs::path notAFolder = Write("plain.txt", "");
  const fs::path script = Write("two.txt", "space\n\n");
  struct Case {
    Args args;
    std::string says;
    bool ran;  // whether passes ran before the failure was found
  } cases[] = {
      {{"--headless", "--frames", "5", "--screenshot", "1000:" + (dir / "a.png").string()},
       "1000:" + (dir / "a.png").string(), true},
      {{"--headless", "--input", script.string(), "--screenshot", "1:" + (dir / "b.png").string(), "--screenshot",
        "9:" + (dir / "c.png").string()},
       "9:" + (dir / "c.png").string(), true},
      {{"--headless", "--frames", "5", "--screenshot", "3:" + (notAFolder / "d.png").string()},
       notAFolder.string() + ": Not a directory", false},
      // Every other output is checked as early, not after the whole run.
      {{"--headless", "--frames", "5", "--record", (dir / "missing" / "r.txt").string()},
       (dir / "missing").string() + ": No such file or directory", false},
      {{"--headless", "--frames", "5", "--record", "/dev/full"}, "/dev/full: not a regular file", false},
      {{"--headless", "--frames", "5", "--scores", (notAFolder / "deeper" / "scores.toml").string()},
       notAFolder.string() + ": Not a directory", false},
      {{"--headless", "--frames", "5", "--scores", dir.string()}, dir.string() + ": Is a directory", false},
      {{"--headless", "--frames", "5", "--audio", (dir / "missing" / "a.wav").string()},
       (dir / "missing").string() + ": No such file or directory", false},
  };
  for (const Case& c : cases) {
    const fs::path trace = dir / "trace.jsonl";
    fs::remove(trace);
    const Outcome r = Exec(c.args + Args{"--trace", trace.string()});
    EXPECT_EQ(r.status, 1) << Shown(c.args);
    EXPECT_TRUE(Has(r.err, c.says)) << Shown(c.args) << "\n" << r.err;
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(fs::exists(trace) && fs::file_size(trace) > 0, c.ran) << Shown(c.args);
  }
  EXPECT_TRUE(fs::exists(dir / "b.png")) << "the screenshot that was reached is kept";

  RunOptions full;
  full.outputFile = "/dev/full";
  for (const Args& args : {Args{"--help"}, Args{"--version"}, Args{"--headless", "--frames", "2", "--trace", "-"}}) {
    const Outcome r = testsupport::RunProgram(args, full);
    EXPECT_EQ(r.status, 1) << Shown(args);
    EXPECT_TRUE(Has(r.err, "No space left on device")) << Shown(args) << "\n" << r.err;
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
  }
}

// A program on the other end of the pipes chooses each pass's input after
// reading the trace of the pass before: the game must read one line per pass
// and flush each trace line at once.
TEST_F(Headless, ClosedLoopOverPipes) {
  RunOptions piped;
  piped.inputOpen = true;
  testsupport::TProgram game({"--headless", "--input", "-", "--trace", "-"}, piped);
  // One trace line, or "" if none comes within a few seconds.
  auto readLine = [&] { return game.ReadLine(std::chrono::seconds(10)).value_or(""); };
  ASSERT_TRUE(game.Send("space\n"));
  EXPECT_TRUE(Has(readLine(), R"("event":"start")"));
  // Steer right until the ship passes x = 300, deciding pass by pass.
  int passes = 0;
  for (std::string line;; ++passes) {
    ASSERT_TRUE(game.Send("right\n"));
    line = readLine();
    ASSERT_FALSE(line.empty()) << "no trace line came after pass " << passes + 2;
    if (Has(line, R"("class":"TJiki","name":"jiki","kind":0,"z":3,"x":304)")) break;
    ASSERT_LT(passes, 10) << line;
  }
  EXPECT_EQ(passes, 3);  // 288 -> 292, 296, 300, 304
  const Outcome r = game.Finish();
  EXPECT_TRUE(r.exited && r.status == 0) << r.err;
}

TEST_F(Headless, SameInputGivesTheSameTraceTwice) {
  std::string script = "space\n";
  for (int i = 0; i < 75; ++i) script += (i % 3 ? "40* space left\n" : "40* up right space\n");
  const fs::path in = Write("long.txt", script);
  const Outcome a = Exec({"--headless", "--input", in.string(), "--trace", "-"});
  const Outcome b = Exec({"--headless", "--input", in.string(), "--trace", "-"});
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(Lines(a.out).size(), 3001u);
  EXPECT_EQ(a.out, b.out);
}

// A pause holds the game exactly where it was: the frames around it are those
// of the same script without the pause, and the passes in it say so.
TEST_F(Headless, PauseTokenStopsTheGameAndTheTraceShowsIt) {
  const std::string before = "space\n12* left space\n", mid = "3* kp8\n", after = "15* right space\n3*\n";
  const fs::path paused = Write("paused.txt", before + "pause\n4*\npause\n" + mid + "pause\n2*\npause\n" + after);
  const fs::path plain = Write("plain.txt", before + mid + after);
  const Outcome a = Exec({"--headless", "--input", paused.string(), "--trace", "-"});
  const Outcome b = Exec({"--headless", "--input", plain.string(), "--trace", "-"});
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;

  std::vector<std::string> framesA, framesB, pausedLines;
  auto body = [](const std::string& l) { return l.substr(l.find(',')); };
  for (const std::string& l : Lines(a.out)) {
    if (Has(l, "\"state\":\"playing\"")) framesA.push_back(body(l));
    else if (Has(l, "\"state\":\"paused\"")) pausedLines.push_back(l);
  }
  for (const std::string& l : Lines(b.out)) {
    if (Has(l, "\"state\":\"playing\"")) framesB.push_back(body(l));
  }
  EXPECT_EQ(framesA, framesB) << "the pause must not change a single frame";
  EXPECT_EQ(Lines(a.out).size(), Lines(b.out).size() + 10);
  EXPECT_EQ(pausedLines, (std::vector<std::string>{
                             "{\"pass\":14,\"state\":\"paused\",\"event\":\"pause\"}",
                             "{\"pass\":15,\"state\":\"paused\"}", "{\"pass\":16,\"state\":\"paused\"}",
                             "{\"pass\":17,\"state\":\"paused\"}", "{\"pass\":18,\"state\":\"paused\"}",
                             "{\"pass\":19,\"state\":\"paused\",\"event\":\"resume\"}",
                             "{\"pass\":23,\"state\":\"paused\",\"event\":\"pause\"}",
                             "{\"pass\":24,\"state\":\"paused\"}", "{\"pass\":25,\"state\":\"paused\"}",
                             "{\"pass\":26,\"state\":\"paused\",\"event\":\"resume\"}"}));
}

// A game that scores 200 and is then quit from the pause.
constexpr const char* kScoringGame = "space\n150* left space\n250* right space\npause\nquit\n3*\n";

// Headless runs keep a score table only when asked, and then as the window
// does: the finished game goes in, and the title shows the table.
TEST_F(Headless, ScoreTableOnlyWhenAsked) {
  const fs::path script = Write("game.txt", kScoringGame);
  const fs::path scores = dir / "scores.toml";
  const Args shots = {"--screenshot", "0:" + (dir / "before.png").string(), "--screenshot",
                      "405:" + (dir / "after.png").string()};
  Outcome r = Exec(Args{"--headless", "--input", script.string()} + shots);
  ASSERT_EQ(r.status, 0) << r.err;
  {
    // No table: the title as it always was, but for the last game's result.
    const plat::TBitmap before = testsupport::LoadPng(dir / "before.png");
    const plat::TBitmap after = testsupport::LoadPng(dir / "after.png");
    EXPECT_TRUE(testsupport::SameIn(before, after, {0, 300, 640, 640}));
    EXPECT_FALSE(testsupport::SameIn(before, after, {0, 205, 640, 265}));
  }

  for (int run = 1; run <= 2; ++run) {
    r = Exec(Args{"--headless", "--input", script.string(), "--scores", scores.string()} + shots);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(Has(r.err, "skylance:")) << r.err;
  }
  const std::string table = Slurp(scores);
  std::size_t entries = 0;
  for (std::size_t at = 0; (at = table.find("score = 200", at)) != std::string::npos; ++at) ++entries;
  EXPECT_EQ(entries, 2u) << table;
  EXPECT_TRUE(Has(table, "stage = 1")) << table;
  EXPECT_NE(Slurp(dir / "before.png"), Slurp(dir / "after.png")) << "the title shows the table after a game";
}

// After a game the title shows its result, "New record" for the best, and
// picks out its row in the table; a game quit with nothing scored shows its
// result without a rank.
TEST_F(Headless, TitleAfterAGameShowsItsResult) {
  namespace t = testsupport::title;
  using testsupport::CountPixels;
  const struct {
    const char* name;
    const char* input;
    std::vector<int> table;  // in the score file before the run, best first
    int row;                 // the game's row; -1: none
    bool record;
  } cases[] = {
      {"fourth", kScoringGame, {900, 500, 300, 100, 50}, 3, false},
      {"the best", kScoringGame, {150, 100}, 0, true},
      {"quit with nothing scored", "space\npause\n\nquit\n401*\n", {150, 100}, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file;
    for (int score : c.table) file += "[[entry]]\nscore = " + std::to_string(score) + "\ndate = 2026-01-02\nstage = 2\n";
    const fs::path scores = Write("scores.toml", file);
    const fs::path script = Write("game.txt", c.input);
    const fs::path shot = dir / "title.png";
    const Outcome r = Exec({"--headless", "--input", script.string(), "--scores", scores.string(), "--screenshot",
                            "405:" + shot.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const plat::TBitmap title = testsupport::LoadPng(shot);
    EXPECT_GT(CountPixels(title, t::kLastGameWords, testsupport::Gold), 60);
    EXPECT_EQ(CountPixels(title, t::kRecordWords, testsupport::RecordRed) > 40, c.record);
    EXPECT_EQ(CountPixels(title, t::kRankWords, testsupport::Cyan) > 40, c.row >= 0);
    const int rows = static_cast<int>(c.table.size()) + (c.row >= 0);
    for (int i = 0; i < rows; ++i) {
      const int bar = CountPixels(title, t::RowGap(i), testsupport::RowBar);
      EXPECT_EQ(bar > 200, i == c.row) << "row " << i << ": " << bar;
      EXPECT_TRUE(bar > 200 || bar == 0) << "row " << i << ": " << bar;
    }
  }
}

// Broken player files cost a warning line, never the run or the file.
TEST_F(Headless, BrokenPlayerFilesWarnAndPlayOn) {
  const fs::path script = Write("game.txt", kScoringGame);
  const std::string badSettings = "[display]\nfullscreen = \"yes\"\n";
  const fs::path settings = Write("settings.toml", badSettings);
  const fs::path scores = Write("scores.toml", "[[entry]\nscore = ");
  const Outcome r =
      Exec({"--headless", "--input", script.string(), "--config", settings.string(), "--scores", scores.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Has(r.err, settings.string() + ":2:")) << r.err;
  EXPECT_TRUE(Has(r.err, scores.string())) << r.err;
  EXPECT_EQ(Slurp(settings), badSettings) << "a settings file with errors is never written";
  EXPECT_EQ(Slurp(dir / "scores.toml.bad"), "[[entry]\nscore = ") << "the broken table is kept aside";
  EXPECT_TRUE(Has(Slurp(scores), "score = 200")) << "a new table starts with this game";
}

// Each pass lists what the player hears in it, in order; silent passes say
// nothing.
TEST_F(Headless, TraceListsThePassSounds) {
  const fs::path script = Write("in.txt", "\nspace\n9* space\n");
  const Outcome r = Exec({"--headless", "--input", script.string(), "--trace", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 11u);
  auto sounds = [](const std::string& l) {
    const auto at = l.find(",\"sounds\":");
    return at == std::string::npos ? std::string() : l.substr(at);
  };
  EXPECT_EQ(sounds(lines[0]), "");
  EXPECT_EQ(sounds(lines[1]), ",\"sounds\":[\"game_start\"]}");
  EXPECT_EQ(sounds(lines[2]), ",\"sounds\":[\"stage\",\"shot\"]}") << "the stage script runs before the ship";
  for (std::size_t pass = 4; pass <= 10; ++pass) EXPECT_EQ(sounds(lines[pass - 1]), "") << pass;
  EXPECT_EQ(sounds(lines[10]), ",\"sounds\":[\"shot\"]}") << "every eighth frame while fire is held";
}

// Headless runs draw pixels only for the frames a screenshot shows; the game
// must be the same as with every frame drawn, whatever the input does.
TEST_F(Headless, SameTraceWithoutPixelWork) {
  const std::vector<std::string> scripts = {
      "space\n300* left space\n200* right\n400* up space\n",
      "joy=32768,32768,0x1\n250* joy=0,65535,1\n250* joy=65535,0,8 space\n100*\n500* kp8 kp4 space\n",
      "space\n100* space\npause\n20*\npause\n700* kp6 kp2 space\n",
  };
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    const fs::path script = Write("s.txt", scripts[i]);
    const Outcome fast = Exec({"--headless", "--input", script.string(), "--trace", "-"});
    const Outcome full = Exec({"--headless", "--draw-every-frame", "--input", script.string(), "--trace", "-"});
    ASSERT_EQ(fast.status, 0) << fast.err;
    ASSERT_EQ(full.status, 0) << full.err;
    EXPECT_GT(Lines(fast.out).size(), 500u);
    EXPECT_TRUE(fast.out == full.out) << "script " << i << " plays differently without pixels";
  }
  // Screenshots show the same pictures: of a frame, and of a pause, which
  // shows the frame before it.
  const fs::path script = Write("s.txt", scripts[2]);
  for (const char* pass : {"50", "110", "400"}) {
    const Args shot = {"--input", script.string(), "--screenshot", std::string(pass) + ":" + (dir / "shot.png").string()};
    ASSERT_EQ(Exec(Args{"--headless"} + shot).status, 0);
    const std::string fast = Slurp(dir / "shot.png");
    ASSERT_EQ(Exec(Args{"--headless", "--draw-every-frame"} + shot).status, 0);
    EXPECT_TRUE(fast == Slurp(dir / "shot.png")) << "the screenshot at pass " << pass << " differs";
  }
}

// The mix of a headless run as the player would hear it: the same file for
// the same script, sound where the game makes some, silence when muted.
TEST_F(Headless, AudioFileOfARun) {
  const fs::path script = Write("game.txt", "50*\nspace\n150* left space\n");
  const fs::path a = dir / "a.wav", b = dir / "b.wav", muted = dir / "muted.wav";
  const Args run = {"--headless", "--input", script.string(), "--audio"};
  ASSERT_EQ(Exec(run + Args{a.string()}).status, 0);
  ASSERT_EQ(Exec(run + Args{b.string()}).status, 0);
  ASSERT_EQ(Exec(run + Args{muted.string(), "--mute"}).status, 0);
  const std::string wa = Slurp(a), wb = Slurp(b), wm = Slurp(muted);
  constexpr std::size_t kHeader = 44, kPassBytes = 882 * 2 * 2;
  ASSERT_EQ(wa.size(), kHeader + 201 * kPassBytes) << "20 ms of stereo 16-bit sound per pass";
  EXPECT_TRUE(wa == wb) << "the same script must give the same file";
  EXPECT_EQ(wa.substr(0, 4), "RIFF");
  // Peak of a pass's samples, as a fraction of full scale.
  auto peak = [](const std::string& wav, int pass) {
    int most = 0;
    for (std::size_t i = kHeader + static_cast<std::size_t>(pass - 1) * kPassBytes;
         i + 1 < kHeader + static_cast<std::size_t>(pass) * kPassBytes; i += 2) {
      const int v = static_cast<std::int16_t>(static_cast<unsigned char>(wav[i]) |
                                             (static_cast<unsigned char>(wav[i + 1]) << 8));
      most = std::max(most, std::abs(v));
    }
    return most / 32768.0;
  };
  double loudest = 0;
  for (int pass = 52; pass <= 201; ++pass) loudest = std::max(loudest, peak(wa, pass));
  EXPECT_GT(loudest, 0.05) << "a game with shots and music is heard";
  EXPECT_LE(loudest, 0.8913) << "never above -1 dBFS";
  double mutedPeak = 0;
  for (int pass = 1; pass <= 201; ++pass) mutedPeak = std::max(mutedPeak, peak(wm, pass));
  EXPECT_LT(mutedPeak, 0.001) << "muted is silent (below -60 dBFS)";
}

// With --attract an idle title plays the demo after 1500 passes; any input
// ends it without starting a game, and the title counts again. Without it a
// long idle title stays a title.
TEST_F(Headless, AttractDemoOnAnIdleTitle) {
  const fs::path script = Write("idle.txt", "1700*\nspace\n5*\nspace\n");
  const fs::path scores = dir / "scores.toml";
  const Outcome r =
      Exec({"--headless", "--attract", "--scores", scores.string(), "--input", script.string(), "--trace", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 1707u);
  for (std::size_t pass = 1; pass <= 1500; ++pass) ASSERT_EQ(lines[pass - 1], "{\"pass\":" + std::to_string(pass) + ",\"state\":\"title\"}");
  EXPECT_EQ(lines[1500], "{\"pass\":1501,\"state\":\"demo\"}") << "the demo's own start";
  EXPECT_TRUE(Has(lines[1501], "{\"pass\":1502,\"state\":\"demo\",\"frame\":1,\"score\":")) << lines[1501];
  EXPECT_TRUE(Has(lines[1699], "{\"pass\":1700,\"state\":\"demo\",\"frame\":199,")) << lines[1699];
  EXPECT_EQ(lines[1700], "{\"pass\":1701,\"state\":\"title\"}") << "the input ends the demo and starts nothing";
  EXPECT_TRUE(Has(lines[1706], "\"event\":\"start\"")) << "a new press starts a game";
  EXPECT_FALSE(fs::exists(scores)) << "the demo never touches the score table";

  const Outcome plain = Exec({"--headless", "--input", script.string(), "--trace", "-"});
  EXPECT_FALSE(Has(plain.out, "demo")) << "without --attract the title stays a title";
}

// In the window the kept replays are outputs of the run as well: a
// --record naming one is refused before any window opens.
TEST_F(Headless, TheWindowsKeptReplaysAreNotOverwritten) {
  const fs::path replays = dir / "data" / "skylance" / "replays";
  fs::create_directories(replays);
  const std::string best = "# score 10\n# the player's best game\n";
  std::ofstream(replays / "best.txt") << best;
  RunOptions o;
  o.env = {"ASAN_OPTIONS=detect_leaks=0", "SDL_VIDEODRIVER=dummy", "ALSOFT_DRIVERS=null",
           "XDG_DATA_HOME=" + (dir / "data").string(), "XDG_CONFIG_HOME=" + (dir / "config").string(),
           "HOME=" + dir.string()};
  for (const std::string name : {"best.txt", "last.txt", "practice-2.txt"}) {
    const std::string kept = (replays / name).string();
    const Outcome r = testsupport::RunProgram({"--record", kept}, o);
    EXPECT_EQ(r.status, 2) << name << ": " << r.err;
    EXPECT_TRUE(Has(r.err, "--record " + kept + " names the same file as the kept replay")) << r.err;
  }
  EXPECT_EQ(Slurp(replays / "best.txt"), best);
  EXPECT_EQ(std::distance(fs::directory_iterator(replays), fs::directory_iterator()), 1);
}

// A --verify cut short by --frames says how many of its checks lay beyond
// the frames asked for, rather than that it had none; a check for the last
// frame run is still held to it.
TEST_F(Headless, VerifyCutShortByFramesCountsTheChecksBeyond) {
  const fs::path script = Write("in.txt", "space\n1000* space\npause\nquit\n");
  const std::string rec = (dir / "rec.txt").string();
  const Outcome made = Exec({"--headless", "--input", script.string(), "--record", rec});
  ASSERT_EQ(made.status, 0) << made.err;
  // Checks at frames 300, 600, 900 and at the game's end.
  const Outcome whole = Exec({"--verify", rec});
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_TRUE(Has(whole.out, "verified by 4 checks")) << whole.out;

  const Outcome none = Exec({"--verify", rec, "--frames", "100"});
  EXPECT_EQ(none.status, 3);
  EXPECT_EQ(none.err, "skylance: " + rec + ": nothing verified: its 4 state checks lie beyond the frames asked for\n");
  // Pass 1 is the title's start: frame 600 is pass 601.
  const Outcome some = Exec({"--verify", rec, "--frames", "601"});
  EXPECT_EQ(some.status, 0) << some.err;
  EXPECT_EQ(some.out, rec + ": 600 frames verified by 2 checks; 2 state checks lie beyond the frames asked for\n");
}

// Playing a recording never writes the settings file, whatever the
// recording's menus changed; a run of the same script does.
TEST_F(Headless, VerifyNeverWritesTheSettings) {
  const std::string mine = "[audio]\nmusic_volume = 70\n";
  const fs::path script = Write("in.txt", "options\n\nmenu_right\n\nback\n\nspace\n5*\npause\nquit\n");
  const fs::path config = Write("settings.toml", mine);
  const std::string rec = (dir / "rec.txt").string();
  const Outcome made = Exec({"--headless", "--input", script.string(), "--config", config.string(), "--record", rec});
  ASSERT_EQ(made.status, 0) << made.err;
  ASSERT_EQ(Slurp(config), "[audio]\nmusic_volume = 80\n") << "the run itself keeps its change";

  Write("settings.toml", mine);
  const Outcome verified = Exec({"--verify", rec, "--config", config.string()});
  EXPECT_EQ(verified.status, 0) << verified.err;
  EXPECT_EQ(Slurp(config), mine);
}

}  // namespace
