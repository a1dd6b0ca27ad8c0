// Recordings and replays: what the recorder writes plays the same game again
// through the built program, its state checks catch a replay that went
// another way, and the kept replays hold the last and the best game.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "UMain/app/kept_replays.h"
#include "UMain/record/input_script.h"
#include "UMain/record/replay.h"
#include "UMain/record/trace.h"
#include "UMain/screens/screen.h"
#include "UMain/shell/form1.h"
#include "platform/system/files.h"
#include "support/autopilot.h"
#include "support/run_program.h"
#include "support/text_files.h"

namespace {

using testsupport::Slurp;
using testsupport::Lines;

namespace fs = std::filesystem;
using plat::InputSnapshot;
using plat::Action;
using umain::PassResult;
using umain::TForm1;

constexpr const char* kWhen = "2026-01-02T03:04:05";
constexpr const char* kHeader = "# skylance " SKYLANCE_VERSION " recording, 2026-01-02T03:04:05\n";

InputSnapshot Held(std::initializer_list<Action> keys) {
  InputSnapshot in;
  for (Action k : keys) in.Set(k, true);
  return in;
}

// The input a pilot holds in pass `pass` (from 1) of a run.
using Pilot = std::function<InputSnapshot(const TForm1& form, long long pass)>;

// Starts a game from the title, then flies the test autopilot.
InputSnapshot Flying(const TForm1& form, long long) {
  if (!form.engine()) return Held({Action::Fire});
  return testsupport::Autopilot(*form.engine(), form.GameFrame());
}

// Starts a game, then flies into the nearest enemy bullet: a game that ends
// by itself, soon.
InputSnapshot Reckless(const TForm1& form, long long pass) {
  if (!form.engine()) return Held({Action::Fire});
  return testsupport::IntoFire(*form.engine(), pass);
}

// What one run in this process left: its trace as --trace writes it and the
// recorder's script of it.
struct Played {
  std::string trace;
  std::string recording;  // Text() at the end, or what the sink had, with one
  std::string game;       // GameText() at the end
  std::vector<int> gameOverFrames;
  std::vector<int> scores;  // of each game that ended
  int lastFrame = 0;        // the last frame run
  long long passes = 0;
};

// How Play records: to a stream sink, or only in memory.
struct Recording {
  bool sink = false;
  bool onDemand = false;  // the recorder hashes on demand, hooked to the game's end as runs hook it
};

// Runs `passes` passes of `pilot` on a new shell, as the headless runner
// does, with the recorder hooked in. In each pass in `focusLost` the window
// loses focus. Stops after `games` games have ended.
Played Play(long long passes, const Pilot& pilot, const std::set<long long>& focusLost = {}, int games = 1,
            const Recording& how = {}) {
  Played out;
  std::int64_t now = 0;
  umain::TShell formShell(now, {});
  formShell.Start();
  umain::TForm1& form = formShell.Form();
  std::ostringstream trace, sink;
  umain::TraceWriter writer(trace, "trace");
  umain::TRecorder recorder(kWhen);
  if (how.sink) recorder.WriteTo(sink, "sink");
  form.AfterFrame = [&](const stg::TEngine& e) {
    writer.CaptureFrame(form, e);
    recorder.CaptureFrame(form, e);
    out.lastFrame = form.GameFrame();
  };
  form.OnGameEnd = [&](const umain::GameResult& g) {
    if (how.onDemand) recorder.GameEnding(form);
    out.scores.push_back(g.score);
  };
  if (how.onDemand) recorder.HashOnDemand();
  int ended = 0;
  for (long long pass = 1; pass <= passes && ended < games; ++pass) {
    InputSnapshot in = pilot(form, pass);
    if (focusLost.count(pass)) in.Set(Action::FocusLost, true);
    const PassResult r = formShell.Pass(now += umain::kFrameIntervalMs, in);
    writer.WritePass(pass, r);
    recorder.Record(in, r);
    out.passes = pass;
    if (r.gameOver) out.gameOverFrames.push_back(form.GameFrame());
    if (r.gameOver || r.quit) ++ended;
  }
  out.trace = trace.str();
  out.game = recorder.GameText();
  if (how.sink) {
    EXPECT_EQ(recorder.Flush(), std::nullopt);
    out.recording = sink.str();
  } else {
    out.recording = recorder.Text();
  }
  return out;
}

// Flies a game for `frames` frames, then ends it: pauses it and quits, or
// (`ender` Close) closes the window, in the pause or (`pauseFirst` false)
// at once.
Played QuitAfter(int frames, Action ender = Action::QuitToTitle, bool pauseFirst = true) {
  const Pilot pilot = [=, after = 0](const TForm1& form, long long pass) mutable {
    if (!form.engine() || form.GameFrame() < frames) return after > 0 ? InputSnapshot{} : Flying(form, pass);
    return Held({++after == 1 && pauseFirst ? Action::Pause : ender});
  };
  return Play(frames + 10, pilot);
}

// What a replay in this process came to.
struct Replayed {
  long long passes = 0;
  long long verified = 0;
  std::optional<std::string> failure;
  std::string trace;
};

// How a verifier hashes: every frame, or on demand with the game's end
// hooked as runs hook it, or (wrongly) not.
enum class Hashing { EveryFrame, OnDemand, OnDemandUnhooked };

// Replays a script on a new shell with its checks verified, reading it whole
// first (as a file is) or line by line as the passes need it (as standard
// input is).
// A bad line (a check out of order, say) is the failure too.
Replayed Replay(const std::string& script, bool readWhole, const std::string& name = "rec.txt",
                Hashing hashing = Hashing::EveryFrame) {
  Replayed out;
  std::istringstream in(script);
  umain::InputScript lines(in, name);
  umain::TVerifier verifier(name);
  if (hashing != Hashing::EveryFrame) verifier.HashOnDemand();
  lines.SetCheckHandler([&](const umain::StateCheck& c) { verifier.Expect(c); });
  try {
    if (readWhole) lines.CheckAll();
  } catch (const umain::InputScriptError& e) {
    out.failure = e.what();
    return out;
  }
  std::int64_t now = 0;
  umain::TShell formShell(now, {});
  formShell.Start();
  umain::TForm1& form = formShell.Form();
  std::ostringstream trace;
  umain::TraceWriter writer(trace, "trace");
  form.AfterFrame = [&](const stg::TEngine& e) {
    writer.CaptureFrame(form, e);
    verifier.CaptureFrame(form, e);
  };
  if (hashing == Hashing::OnDemand) form.OnGameEnd = [&](const umain::GameResult&) { verifier.GameEnding(); };
  try {
    for (;;) {
      // Reading the next pass hands out the checks after the last one: a
      // failure there stops the replay before that pass runs.
      const std::optional<InputSnapshot> next = lines.Next();
      if (!next || verifier.Failure()) break;
      const PassResult r = formShell.Pass(now += umain::kFrameIntervalMs, *next);
      writer.WritePass(++out.passes, r);
    }
    out.failure = verifier.Failure();
  } catch (const umain::InputScriptError& e) {
    out.failure = e.what();
  }
  out.verified = verifier.Verified();
  out.trace = trace.str();
  return out;
}

// Every pass a script hands out, in order.
std::vector<InputSnapshot> Passes(const std::string& script) {
  std::istringstream in(script);
  umain::InputScript lines(in, "script");
  std::vector<InputSnapshot> out;
  while (auto next = lines.Next()) out.push_back(*next);
  return out;
}

// The frames of the "# check FRAME HASH" lines, in order.
std::vector<int> CheckFrames(const std::string& script) {
  std::vector<int> out;
  long long n = 0;
  for (const std::string& l : Lines(script)) {
    if (auto c = umain::ParseCheckLine(l, "script", ++n)) out.push_back(c->frame);
  }
  return out;
}

// A folder of its own for each test, and the built program.
class ReplayFiles : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "skylance_replay_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
  }
  // The program's headless trace of a script, and its exit status.
  std::pair<int, std::string> TraceOf(const std::string& script) {
    const fs::path in = Write("in.txt", script);
    const testsupport::Outcome r = testsupport::RunProgram({"--headless", "--input", in.string(), "--trace", "-"});
    const int status = r.exited ? r.status : -1;
    return {status, status == 0 ? r.out : r.err};
  }
  static std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
  }
};

// The recording of a game, replayed by the program from a file, gives the
// very trace the game gave: every pass, frame, sprite and sound.
TEST_F(ReplayFiles, RecordingReplaysThroughTheProgram) {
  const Played played = Play(700, Flying);
  ASSERT_EQ(Lines(played.trace).size(), 700u);
  EXPECT_EQ(played.recording.rfind(kHeader, 0), 0u) << played.recording.substr(0, 80);
  const auto [status, trace] = TraceOf(played.recording);
  ASSERT_EQ(status, 0) << trace;
  EXPECT_TRUE(trace == played.trace) << "the replay went another way";
  EXPECT_EQ(CheckFrames(played.recording), (std::vector<int>{300, 600}));
}

// The window losing focus is written down as it happened (focus_lost),
// and the replay pauses and resumes at the same passes: whether the pause
// key was up, held from an earlier resume, or pressed in the same pass.
TEST_F(ReplayFiles, FocusLossesReplayTheSame) {
  struct Case {
    const char* what;
    std::set<long long> focusLost;
    std::function<bool(long long pass)> pauseKey;  // held in this pass
  } cases[] = {
      {"key up, resumed by a press", {60}, [](long long p) { return p == 90; }},
      {"key held since a resume",
       {75},
       [](long long p) { return p == 40 || (p >= 50 && p <= 75) || p == 100; }},
      {"key pressed in the same pass", {60}, [](long long p) { return p == 60 || p == 80; }},
      {"two focus losses, the key held through the second",
       {30, 70},
       [](long long p) { return (p >= 50 && p <= 80) || p == 100; }},
  };
  for (const Case& c : cases) {
    const Pilot pilot = [&](const TForm1& form, long long pass) {
      InputSnapshot in = Flying(form, pass);
      in.Set(Action::Pause, c.pauseKey(pass));
      return in;
    };
    const Played played = Play(130, pilot, c.focusLost);
    ASSERT_NE(played.trace.find("\"event\":\"pause\""), std::string::npos) << c.what;
    const auto [status, trace] = TraceOf(played.recording);
    ASSERT_EQ(status, 0) << trace;
    EXPECT_TRUE(trace == played.trace) << c.what << "\n" << played.recording;
  }
}

// A recording replays to the same frames whatever settings the replaying
// run has. Each recording of the table is made under a settings file of its
// own, visiting the pause menu's Options and changing a value there; each is
// replayed under every other file and under none, and every pass's trace is
// the one its game gave (the pause menu once offered Options only to runs
// with a settings file, so the same presses chose another item).
TEST_F(ReplayFiles, RecordingsReplayTheSameUnderAnySettings) {
  const struct {
    const char* name;
    const char* text;
    bool practice;
  } settings[] = {
      {"defaults", "", false},
      {"every volume at 0", "[audio]\nmusic_volume = 0\neffects_volume = 0\n", false},
      {"keys rebound", "[keys]\nfire = [\"Z\"]\nconfirm = [\"Space\"]\npause = [\"Return\"]\n", false},
      {"shake off", "[display]\nscreen_shake = false\n", false},
      {"a practice", "[audio]\nmusic = false\n", true},
  };
  const fs::path script = Write("played.txt",
                                "space\n60* right space\npause\n3*\nmenu_down\n\nconfirm\n3*\nmenu_right\n\n"
                                "menu_down\n\nmenu_right\n\nback\n3*\npause\n60* left space\npause\n3*\nquit\n5*\n");
  const auto run = [](std::vector<std::string> args) {
    const testsupport::Outcome r = testsupport::RunProgram(args);
    EXPECT_TRUE(r.exited && r.status == 0) << r.err;
    return r.out;
  };
  const int count = static_cast<int>(std::size(settings));
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(std::string("recorded with ") + settings[i].name);
    const std::string rec = (dir / ("rec" + std::to_string(i) + ".txt")).string();
    std::vector<std::string> args{"--headless", "--input",  script.string(),
                                  "--config",   Write("rec.toml", settings[i].text).string(),
                                  "--record",   rec,        "--trace", "-"};
    if (settings[i].practice) args.insert(args.end(), {"--practice", "1"});
    const std::string played = run(args);
    ASSERT_NE(played.find("\"screen\":\"options\""), std::string::npos) << "the options were never visited";
    ASSERT_NE(played.find("\"event\":\"quit\""), std::string::npos) << "the game was never quit";
    for (int j = -1; j < count; ++j) {
      if (j == i) continue;
      SCOPED_TRACE(j < 0 ? std::string("replayed with none") : std::string("replayed with ") + settings[j].name);
      std::vector<std::string> replay{"--headless", "--input", rec, "--trace", "-"};
      if (j >= 0) replay.insert(replay.end(), {"--config", Write("play.toml", settings[j].text).string()});
      EXPECT_TRUE(run(replay) == played) << "the replay went another way";
    }
    EXPECT_NE(run({"--verify", rec}).find("verified"), std::string::npos);
  }
}

// Checks fall after every 300th frame and after the frame that ends a game,
// each right after the line of its pass; a replay read whole or line by line
// verifies every one of them.
TEST(Replay, ChecksEveryThreeHundredFramesAndAtGameOver) {
  const Played played = Play(20000, Reckless);
  ASSERT_EQ(played.gameOverFrames.size(), 1u) << "the reckless pilot lived through " << played.passes << " passes";
  const int last = played.gameOverFrames[0];
  std::vector<int> want;
  for (int f = umain::kCheckEvery; f <= last; f += umain::kCheckEvery) want.push_back(f);
  if (want.empty() || want.back() != last) want.push_back(last);
  EXPECT_EQ(CheckFrames(played.recording), want);
  for (bool whole : {true, false}) {
    const Replayed r = Replay(played.recording, whole);
    EXPECT_EQ(r.failure, std::nullopt) << (whole ? "read whole" : "read by line");
    EXPECT_EQ(r.verified, static_cast<long long>(want.size()));
    EXPECT_TRUE(r.trace == played.trace);
  }
}

// A check that does not hold fails at exactly its line, with both hashes; a
// check for another frame than the last one run names both frames; a check
// that cannot be where it stands is a bad line, found before anything runs
// when the script is read whole.
TEST(Replay, ChecksThatFailNameTheirLine) {
  const Played played = Play(700, Flying);
  std::vector<std::string> lines = Lines(played.recording);
  std::size_t at300 = 0, at600 = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("# check 300 ", 0) == 0) at300 = i;
    if (lines[i].rfind("# check 600 ", 0) == 0) at600 = i;
  }
  ASSERT_NE(at300, 0u);
  ASSERT_NE(at600, 0u);
  const std::string recorded = lines[at600].substr(12);
  auto join = [](const std::vector<std::string>& ls) {
    std::string s;
    for (const std::string& l : ls) s += l + "\n";
    return s;
  };
  auto line = [](std::size_t index) { return "rec.txt:" + std::to_string(index + 1) + ": "; };

  std::vector<std::string> tampered = lines;
  tampered[at600].back() = tampered[at600].back() == '0' ? '1' : '0';
  std::vector<std::string> otherFrame = lines;
  otherFrame[at600] = "# check 599 " + recorded;
  std::vector<std::string> cut = lines;
  cut.erase(cut.begin() + static_cast<std::ptrdiff_t>(at600) - 1);  // the line of frame 600's pass
  std::vector<std::string> swapped = lines;
  swapped.erase(swapped.begin() + static_cast<std::ptrdiff_t>(at300));
  swapped.insert(swapped.begin() + static_cast<std::ptrdiff_t>(at600), lines[at300]);
  std::vector<std::string> beyond = lines;
  beyond.push_back("# check 5000 0123456789abcdef");

  struct Case {
    const char* what;
    std::string script;
    std::string failure;  // its start
    long long verifiedWhole, verifiedByLine;
  } cases[] = {
      {"tampered hash", join(tampered),
       line(at600) + "state check failed at frame 600: recorded " + tampered[at600].substr(12) + ", replayed " +
           recorded,
       1, 1},
      {"a check for another frame", join(otherFrame),
       line(at600) + "state check failed at frame 599: the replay was at frame 600", 1, 1},
      {"its pass cut away", join(cut), line(at600 - 1) + "check for frame 600 comes too soon after frame 300 (", 0, 1},
      {"frame 300's check after frame 600's", join(swapped), line(at600) + "check for frame 300 comes after frame 600",
       0, 1},
      {"a frame after the end", join(beyond),
       line(beyond.size() - 1) + "check for frame 5000 comes too soon after frame 600 (99 passes between)", 0, 2},
  };
  for (const Case& c : cases) {
    for (bool whole : {true, false}) {
      const Replayed r = Replay(c.script, whole);
      ASSERT_TRUE(r.failure) << c.what;
      EXPECT_EQ(r.failure->rfind(c.failure, 0), 0u) << c.what << (whole ? ", read whole: " : ", read by line: ")
                                                    << *r.failure;
      EXPECT_EQ(r.verified, whole ? c.verifiedWhole : c.verifiedByLine) << c.what;
    }
  }
  // The tampered replay stops at the failing frame, read either way.
  EXPECT_EQ(Lines(Replay(join(tampered), true).trace).size(), 601u);
  EXPECT_EQ(Lines(Replay(join(tampered), false).trace).size(), 601u);
}

// Check lines are read only by a script that asks for them; then a malformed
// one is a bad line like any other, and other comments stay comments.
TEST(Replay, CheckLineSyntax) {
  const char* bad[] = {
      "# check",
      "# check 300",
      "#check 300 0123456789abcdef extra",
      "# check 0 0123456789abcdef",
      "# check -3 0123456789abcdef",
      "# check x 0123456789abcdef",
      "# check 300 0123456789abcde",
      "# check 300 0123456789abcdef0",
      "# check 300 0123456789abcdeg",
      "# check 300 0x23456789abcdef",
      "# check 99999999999 0123456789abcdef",
  };
  for (const char* line : bad) {
    const std::string script = std::string("space\n# a comment\n") + line + "\n";
    for (bool whole : {true, false}) {
      std::istringstream in(script);
      umain::InputScript lines(in, "s.txt");
      lines.SetCheckHandler([](const umain::StateCheck&) {});
      try {
        if (whole) lines.CheckAll();
        while (lines.Next()) {
        }
        ADD_FAILURE() << line << " was taken";
      } catch (const umain::InputScriptError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("s.txt:3: bad check line", 0), 0u) << e.what();
      }
    }
    // Without a handler it is a comment, as it always was.
    EXPECT_EQ(Passes(script).size(), 1u) << line;
  }
  const char* fine[] = {"#", "# checking", "# check-in at 300", "#   check   1   0123456789ABCDEF  "};
  for (const char* line : fine) {
    std::istringstream in(std::string("space\n") + line + "\n2*\n");
    umain::InputScript lines(in, "s.txt");
    std::vector<umain::StateCheck> seen;
    lines.SetCheckHandler([&](const umain::StateCheck& c) { seen.push_back(c); });
    int passes = 0;
    EXPECT_NO_THROW(while (lines.Next()) ++passes) << line;
    EXPECT_EQ(passes, 3) << line;
    EXPECT_EQ(seen.size(), std::string(line).find("0123") != std::string::npos ? 1u : 0u) << line;
  }
  const auto c = umain::ParseCheckLine("# check 42 00000000DEADbeef", "s", 7);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->line, 7);
  EXPECT_EQ(c->frame, 42);
  EXPECT_EQ(c->hash, 0xdeadbeefu);
}

// Identical passes fold into N* runs, a check ends a run, a game's first pass
// starts a line, and the text reads back to exactly the passes recorded.
TEST(Replay, RunsFoldAndReadBack) {
  umain::TRecorder rec(kWhen);
  std::vector<InputSnapshot> fed;
  auto feed = [&](const InputSnapshot& in, PassResult r, int frame = 0, std::uint64_t hash = 0) {
    fed.push_back(in);
    rec.Record(in, r, frame, hash);
  };
  PassResult title, start, play;
  start.started = true;
  play.frame = true;
  InputSnapshot joy;
  joy.joyOk = true;
  joy.joy = {65535, 12, 99, 0x108};  // the Z axis is not recorded
  for (int i = 0; i < 3; ++i) feed({}, title);
  feed(Held({Action::Fire}), title);  // alike, but a game's first pass starts its own line
  feed(Held({Action::Fire}), start);
  for (int f = 1; f <= 298; ++f) feed(Held({Action::Left, Action::Fire}), play, f, 7);
  for (int f = 299; f <= 305; ++f) feed(Held({Action::Left, Action::Fire}), play, f, 0xabc);
  feed(joy, play, 306, 1);
  feed(Held({Action::Up, Action::Down, Action::Left, Action::Right, Action::KeypadUp, Action::KeypadDown, Action::KeypadLeft, Action::KeypadRight,
             Action::Fire, Action::Start, Action::QuitToTitle}),
       play, 307, 1);
  for (int f = 308; f <= 600; ++f) feed({}, play, f, 0x600);
  EXPECT_EQ(rec.Text(), std::string(kHeader) +
                            "3*\n"
                            "space\n"
                            "space\n"
                            "300* left space\n"
                            "# check 300 0000000000000abc\n"
                            "5* left space\n"
                            "joy=65535,12,264\n"
                            "up down left right kp8 kp2 kp4 kp6 space return quit\n"
                            "293*\n"
                            "# check 600 0000000000000600\n");
  joy.joy.wZpos = 0;
  fed[306 + 4] = joy;
  EXPECT_EQ(Passes(rec.Text()), fed);
  EXPECT_EQ(rec.Passes(), static_cast<long long>(fed.size()));

  // A flush ends the run under way; the text still reads back the same.
  for (int f = 601; f <= 602; ++f) feed({}, play, f, 1);
  ASSERT_EQ(rec.Flush(), std::nullopt);
  for (int f = 603; f <= 605; ++f) feed({}, play, f, 1);
  const std::vector<std::string> lines = Lines(rec.Text());
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), (std::vector<std::string>{"2*", "3*"}));
  EXPECT_EQ(Passes(rec.Text()), fed);
  EXPECT_EQ(rec.GameText(), "") << "no game has ended";
}

// The stream gets the recording at the end of a game and on destruction, the
// file is replaced whole, a failure is one line; GameText is the last game
// alone and replays on its own.
TEST_F(ReplayFiles, RecorderSinksAndTheLastGame) {
  // A first game quit from the pause, a second flown to its end.
  auto twoGames = [] {
    return [games = 0, wasPlaying = false](const TForm1& form, long long pass) mutable {
      if (wasPlaying && !form.engine()) ++games;
      wasPlaying = form.engine() != nullptr;
      if (games == 0 && form.GameFrame() >= 40) return Held({pass % 2 ? Action::Pause : Action::QuitToTitle});
      return Reckless(form, pass);
    };
  };
  const Played both = Play(20000, twoGames(), {}, 2);
  ASSERT_EQ(both.gameOverFrames.size(), 1u);
  const std::vector<std::string> game = Lines(both.game);
  ASSERT_GT(game.size(), 3u);
  EXPECT_EQ(game[0] + "\n", kHeader);
  EXPECT_EQ(Passes(both.game).front(), Held({Action::Fire})) << "the game starts with the pass that started it";
  EXPECT_EQ(game.back().rfind("# check " + std::to_string(both.gameOverFrames[0]) + " ", 0), 0u) << game.back();
  // Without a sink the recorder holds no more than the game it may hand out.
  EXPECT_EQ(both.recording, both.game) << "the first game is still held";
  const Replayed alone = Replay(both.game, true);
  EXPECT_EQ(alone.failure, std::nullopt);
  EXPECT_EQ(alone.verified, static_cast<long long>(CheckFrames(both.game).size()));

  // With a sink the whole run is written, the quit game's end checked too,
  // and it replays through the program as it was played.
  Recording toSink;
  toSink.sink = true;
  const Played whole = Play(20000, twoGames(), {}, 2, toSink);
  EXPECT_EQ(whole.trace, both.trace);
  const std::vector<int> checks = CheckFrames(whole.recording);
  ASSERT_GE(checks.size(), 2u);
  EXPECT_TRUE(checks[0] == 40 || checks[0] == 41) << checks[0] << ": the quit game's last frame";
  EXPECT_EQ(checks.back(), both.gameOverFrames[0]);
  EXPECT_NE(whole.recording.find(both.game.substr(std::string(kHeader).size())), std::string::npos);
  const auto [status, trace] = TraceOf(whole.recording);
  ASSERT_EQ(status, 0) << trace;
  EXPECT_TRUE(trace == whole.trace) << "the replay went another way";

  std::ostringstream stream;
  const fs::path file = dir / "rec.txt";
  {
    umain::TRecorder rec(kWhen);
    rec.WriteTo(stream, "stream");
    rec.WriteToFile(file.string());
    PassResult title, start, play, over;
    start.started = true;
    play.frame = true;
    over.frame = over.gameOver = true;
    rec.Record(Held({Action::Fire}), start);
    rec.Record({}, play, 1, 5);
    EXPECT_EQ(stream.str(), "") << "nothing is written during play";
    rec.Record({}, over, 2, 6);
    EXPECT_EQ(stream.str(), std::string(kHeader) + "space\n2*\n# check 2 0000000000000006\n");
    EXPECT_EQ(Slurp(file), stream.str());
    rec.Record({}, title);
  }
  EXPECT_EQ(stream.str(), std::string(kHeader) + "space\n2*\n# check 2 0000000000000006\n\n");
  EXPECT_EQ(Slurp(file), stream.str());

  std::ofstream closed;  // never opened: every write fails
  std::ostringstream quiet;
  umain::TRecorder broken(kWhen);
  broken.WriteTo(closed, "closed.txt");
  EXPECT_EQ(broken.Flush(), "cannot write the recording to closed.txt");
  broken.WriteTo(quiet, "quiet");  // so its destructor writes without a warning
  umain::TRecorder nowhere(kWhen);
  nowhere.WriteToFile((dir / "no" / "such" / "rec.txt").string());
  const std::optional<std::string> err = nowhere.Flush();
  ASSERT_TRUE(err);
  EXPECT_NE(err->find((dir / "no" / "such" / "rec.txt").string()), std::string::npos) << *err;
  EXPECT_EQ(err->find('\n'), std::string::npos);
  nowhere.WriteToFile((dir / "later.txt").string());  // so its destructor writes quietly
}

// last.txt always, best.txt only for a better game; a best file that does
// not read back counts for nothing and is replaced, and one that does not
// replay to the score it claims is moved aside, never over an earlier one.
TEST_F(ReplayFiles, KeepReplayKeepsTheBest) {
  const std::string data = (dir / "data").string();
  const fs::path replays = dir / "data" / "replays";
  const fs::path last = replays / "last.txt", best = replays / "best.txt";
  // Real games, each with the score it ended with.
  struct Game {
    std::string text;
    int score;
  };
  auto quitAfter = [](int frames) {
    const Played p = QuitAfter(frames);
    return Game{p.game, p.scores.at(0)};
  };
  const Game low = quitAfter(150), mid = quitAfter(450), high = quitAfter(700);
  ASSERT_LT(low.score, mid.score);
  ASSERT_LT(mid.score, high.score);
  auto kept = [](const Game& g, long long score = -1) {
    return "# score " + std::to_string(score < 0 ? g.score : score) + "\n" + g.text;
  };
  std::string crlf;
  for (const std::string& l : Lines(kept(high))) crlf += l + "\r\n";
  std::string badCheck = kept(high);
  badCheck[badCheck.size() - 2] = badCheck[badCheck.size() - 2] == '0' ? '1' : '0';
  const std::vector<std::string> highLines = Lines(kept(high));
  std::string unended;  // without the quit and the check after it
  for (std::size_t i = 0; i + 2 < highLines.size(); ++i) unended += highLines[i] + "\n";

  struct Step {
    const char* what;
    std::string bestBefore;  // written first unless empty
    const Game* game;        // the game that ends
    std::string bestAfter;   // best.txt then
    std::string movedTo;     // where the best before went, or empty
  } steps[] = {
      {"the first game is the best", "", &mid, kept(mid), ""},
      {"a lower score keeps it", "", &low, kept(mid), ""},
      {"an equal score keeps it", "", &mid, kept(mid), ""},
      {"a higher one replaces it", "", &high, kept(high), ""},
      {"a damaged score line", "# score 9x9\nspace\n", &low, kept(low), ""},
      {"no score line", "space\n", &low, kept(low), ""},
      {"a negative score", "# score -5\nspace\n", &low, kept(low), ""},
      {"a body that does not play", "# score 99999\nspace\njump\n", &low, kept(low), ""},
      {"a bad check in the body", "# score 99999\n# check 3 xyz\n", &low, kept(low), ""},
      {"cut short before its line ends", "# score 99999", &low, kept(low), ""},
      {"an overlong score", "# score 99999999999999999999999\n", &low, kept(low), ""},
      {"kept with Windows line ends, it still counts", crlf, &mid, crlf, ""},
      {"a score raised by hand", kept(high, 99999999), &low, kept(low), "best.txt.bad"},
      {"raised by one, beside the first", kept(high, high.score + 1), &mid, kept(mid), "best.txt.bad.1"},
      {"a check that fails", badCheck, &low, kept(low), "best.txt.bad.2"},
      {"a game that does not end", unended, &low, kept(low), "best.txt.bad.3"},
  };
  std::set<std::string> names{"best.txt", "last.txt"};
  for (const Step& s : steps) {
    if (!s.bestBefore.empty()) std::ofstream(best, std::ios::binary) << s.bestBefore;
    ::testing::internal::CaptureStderr();
    const std::optional<std::string> err = umain::KeepReplay(data, s.game->text, s.game->score);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, std::nullopt) << s.what << ": a best moved aside is no failure";
    EXPECT_EQ(Slurp(last), kept(*s.game)) << s.what;
    EXPECT_TRUE(Slurp(best) == s.bestAfter) << s.what;
    if (s.movedTo.empty()) {
      EXPECT_EQ(said, "") << s.what;
      continue;
    }
    names.insert(s.movedTo);
    EXPECT_TRUE(Slurp(replays / s.movedTo) == s.bestBefore) << s.what;
    EXPECT_NE(said.find("moved to " + (replays / s.movedTo).string() + "\n"), std::string::npos) << said;
    EXPECT_EQ(Lines(said).size(), 1u) << said;
  }
  EXPECT_EQ(Names(replays), names);
}

// What checking a kept best costs: a whole game played again, no pixels.
TEST(Replay, AKeptBestIsPlayedAgainToItsScore) {
  const Played p = QuitAfter(320);
  const std::string text = "# score " + std::to_string(p.scores.at(0)) + "\n" + p.game;
  const umain::KeptGame g = umain::ReplayKeptGame(text, "best.txt");
  EXPECT_EQ(g.score, p.scores.at(0)) << g.problem;
  // A replay that does not end within its bound is no proof of a score.
  const umain::KeptGame cut = umain::ReplayKeptGame(text, "best.txt", 100);
  EXPECT_EQ(cut.score, std::nullopt);
  EXPECT_EQ(cut.problem, "best.txt: more than 100 passes, not replayed");
  const umain::KeptGame idle = umain::ReplayKeptGame("# score 0\n5000*\n", "best.txt");
  EXPECT_EQ(idle.problem, "best.txt: no game ends in it");
}

// A replays folder that cannot be made, or a disk that fills mid-write,
// costs one line of error and leaves what was kept as it was.
TEST_F(ReplayFiles, KeepReplayFailuresLeaveTheOldFiles) {
  const std::string data = (dir / "data").string();
  fs::create_directories(dir / "data");
  Write("data/replays", "not a folder");
  std::optional<std::string> err = umain::KeepReplay(data, "space\n", 100);
  ASSERT_TRUE(err);
  EXPECT_NE(err->find(data + "/replays"), std::string::npos) << *err;
  EXPECT_EQ(err->find('\n'), std::string::npos) << *err;
  EXPECT_EQ(Slurp(dir / "data" / "replays"), "not a folder");

  fs::remove(dir / "data" / "replays");
  ASSERT_EQ(umain::KeepReplay(data, "space\n", 100), std::nullopt);
  const std::string kept = Slurp(dir / "data" / "replays" / "best.txt");
  // A child whose file-size limit is smaller than the new replay: the write
  // fails as on a full disk, for root too.
  testsupport::RunOptions limited;
  limited.fileSizeLimit = 4096;
  const testsupport::Outcome r = testsupport::RunInChild(
      [&] { return umain::KeepReplay(data, std::string(64 * 1024, '\n'), 200).value_or("no error"); }, limited);
  ASSERT_TRUE(r.exited && r.status == 0) << r.err;
  const std::string& text = r.out;
  EXPECT_EQ(text, "cannot write " + data + "/replays/last.txt: File too large");
  EXPECT_EQ(Slurp(dir / "data" / "replays" / "best.txt"), kept);
  EXPECT_EQ(Slurp(dir / "data" / "replays" / "last.txt"), kept);
  EXPECT_EQ(Names(dir / "data" / "replays"), (std::set<std::string>{"best.txt", "last.txt"}));
}

// A game ended from the pause ends with a check of its last frame, whether
// the player's quit key ended it or the window closing did (in the pause or
// in play, where a quit runs no frame either), and the replay quits at the
// same pass.
TEST_F(ReplayFiles, AQuitGameEndsWithACheckOfItsLastFrame) {
  struct Case {
    const char* what;
    int frames;  // flown before the pause
    Action ender;
    bool pauseFirst;
  } cases[] = {
      {"the quit key", 320, Action::QuitToTitle, true},
      {"right after a check: no second check of that frame", 300, Action::QuitToTitle, true},
      {"the window closing in the pause", 320, Action::Close, true},
      {"the window closing in play", 320, Action::Close, false},
  };
  for (const Case& c : cases) {
    const Played p = QuitAfter(c.frames, c.ender, c.pauseFirst);
    ASSERT_EQ(p.scores.size(), 1u) << c.what << ": the game was not quit";
    ASSERT_EQ(p.lastFrame, c.frames) << c.what;
    const std::vector<int> want = c.frames == 300 ? std::vector<int>{300} : std::vector<int>{300, c.frames};
    EXPECT_EQ(CheckFrames(p.recording), want)
        << c.what << "\n" << p.recording;
    for (const std::string& text : {p.recording, p.game}) {
      const Replayed r = Replay(text, true);
      EXPECT_EQ(r.failure, std::nullopt) << c.what;
      EXPECT_EQ(r.verified, static_cast<long long>(CheckFrames(text).size())) << c.what;
    }
    const auto [status, trace] = TraceOf(p.recording);
    ASSERT_EQ(status, 0) << trace;
    EXPECT_TRUE(trace == p.trace) << c.what << ": the replay went another way\n" << p.recording;
  }
}

// Hashing only what a check names writes the very recording that hashing
// every frame writes, and verifies it the same, read whole or line by line
// (a pipe): checks at a game over, at a quit (a pass of its own after a
// pause, its check naming the last frame), right after a check, and after a
// pause the shell made. A hash that differs is still caught.
TEST(Replay, HashingOnDemandWritesAndVerifiesTheSame) {
  auto quitAfter = [](int frames) {
    return [frames, after = 0](const TForm1& form, long long pass) mutable {
      if (!form.engine() || form.GameFrame() < frames) return after > 0 ? InputSnapshot{} : Flying(form, pass);
      return Held({++after == 1 ? Action::Pause : Action::QuitToTitle});
    };
  };
  struct Case {
    const char* what;
    long long passes;
    std::function<Pilot()> pilot;
    std::set<long long> shellPauses;
  } cases[] = {
      {"a game over", 20000, [] { return Pilot(Reckless); }, {}},
      {"a quit", 340, [&] { return Pilot(quitAfter(320)); }, {}},
      {"a quit right after a check", 320, [&] { return Pilot(quitAfter(300)); }, {}},
      {"a shell pause, resumed, then a quit",
       760,
       [&] {
         return Pilot([q = Pilot(quitAfter(650))](const TForm1& form, long long pass) {
           InputSnapshot in = q(form, pass);
           if (pass == 230) in.Set(Action::Pause, true);
           return in;
         });
       },
       {200}},
  };
  for (const Case& c : cases) {
    const Played every = Play(c.passes, c.pilot(), c.shellPauses);
    Recording onDemand;
    onDemand.onDemand = true;
    const Played lazy = Play(c.passes, c.pilot(), c.shellPauses, 1, onDemand);
    ASSERT_EQ(lazy.scores.size(), 1u) << c.what << ": the game did not end";
    EXPECT_EQ(lazy.recording, every.recording) << c.what;
    EXPECT_EQ(lazy.game, every.game) << c.what;
    const long long checks = static_cast<long long>(CheckFrames(lazy.recording).size());
    ASSERT_GE(checks, 1) << c.what;
    for (bool whole : {true, false}) {
      const Replayed r = Replay(lazy.recording, whole, "rec.txt", Hashing::OnDemand);
      EXPECT_EQ(r.failure, std::nullopt) << c.what << (whole ? ", read whole" : ", read by line");
      EXPECT_EQ(r.verified, checks) << c.what;
      EXPECT_TRUE(r.trace == lazy.trace) << c.what;
    }
    // The last check's hash one digit off.
    std::string altered = lazy.recording;
    const std::size_t at = altered.rfind("# check ");
    const std::size_t digit = altered.find('\n', at) - 1;
    altered[digit] = altered[digit] == '0' ? '1' : '0';
    const Replayed bad = Replay(altered, false, "rec.txt", Hashing::OnDemand);
    ASSERT_TRUE(bad.failure) << c.what;
    EXPECT_NE(bad.failure->find("recorded "), std::string::npos) << *bad.failure;
  }
}

// A verifier told to hash on demand but never told of the game's end cannot
// hash a quit game's last frame once its engine is gone: it says so rather
// than comparing with a hash it never took.
TEST(Replay, OnDemandWithoutTheGameEndSaysTheStateWasGone) {
  const Played p = QuitAfter(320);
  const Replayed r = Replay(p.recording, true, "rec.txt", Hashing::OnDemandUnhooked);
  ASSERT_TRUE(r.failure);
  EXPECT_NE(r.failure->find("rec.txt:"), std::string::npos) << *r.failure;
  EXPECT_NE(r.failure->find("state check failed at frame 320: the replay's state after it was gone"), std::string::npos)
      << *r.failure;
  EXPECT_EQ(r.verified, 1);  // frame 300's, read while its state stood
}

// --verify says how many frames its checks covered and by how many checks,
// names frames run after the last one, and holds a kept replay to the score
// on its first line. Checks out of order stop it before the first pass.
TEST_F(ReplayFiles, VerifySaysWhatItChecked) {
  const Played played = Play(700, Flying);  // frames 1 to 699, checks at 300 and 600
  const std::vector<std::string> lines = Lines(played.recording);
  std::string noChecks, altered, swapped;
  std::string check300;
  long long lineOf600 = 0, n = 0;
  for (const std::string& l : lines) {
    ++n;
    if (l.rfind("# check 300 ", 0) == 0) {
      check300 = l;
      continue;
    }
    swapped += l + "\n";
    if (l.rfind("# check 600 ", 0) == 0) {
      swapped += check300 + "\n";
      lineOf600 = n;
    }
    if (l.rfind("# check", 0) == 0) continue;
    noChecks += l + "\n";
    altered += l + (l.empty() || l[0] == '#' ? "" : " up") + "\n";
  }
  const Played quit = QuitAfter(350);
  const std::string score = std::to_string(quit.scores.at(0));

  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> more;  // further arguments
    int status;
    std::string said;  // standard output, or the start of standard error
  } cases[] = {
      {"as recorded", played.recording, {}, 0, "600 frames verified by 2 checks; 99 later frames unchecked"},
      {"every check gone", noChecks, {}, 3, "no state checks: nothing verified"},
      {"every check gone, the inputs changed", altered, {}, 3, "no state checks: nothing verified"},
      {"cut short by --frames", played.recording, {"--frames", "650"}, 0,
       "600 frames verified by 2 checks; 49 later frames unchecked"},
      {"frame 300's check after frame 600's", swapped, {}, 2,
       ":" + std::to_string(lineOf600) + ": check for frame 300 comes after frame 600"},
      {"a game quit", quit.recording, {}, 0, "350 frames verified by 2 checks"},
      {"500 frames after the last check", quit.recording + "space\n500*\n", {}, 0,
       "350 frames verified by 2 checks; 500 later frames unchecked"},
      {"a kept replay", "# score " + score + "\n" + quit.game, {}, 0, "350 frames verified by 2 checks"},
      {"a kept replay with its score raised", "# score 99999999\n" + quit.game, {}, 3,
       "kept with score 99999999, but its game ends with " + score},
      {"a kept replay whose game does not end", "# score " + score + "\n" + played.recording, {}, 3,
       "kept with score " + score + ", but no game ends in it"},
  };
  for (const Case& c : cases) {
    const fs::path file = Write("rec.txt", c.text);
    std::vector<std::string> args{"--verify", file.string()};
    args.insert(args.end(), c.more.begin(), c.more.end());
    const testsupport::Outcome r = testsupport::RunProgram(args);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    if (c.status == 0) {
      EXPECT_EQ(r.out, file.string() + ": " + c.said + "\n") << c.what;
    } else {
      EXPECT_EQ(r.out, "") << c.what;
      EXPECT_EQ(r.err.rfind("skylance: " + file.string() + (c.said[0] == ':' ? "" : ": ") + c.said, 0), 0u)
          << c.what << ": " << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
    }
  }
  // From a pipe the same check stops the run at the same line, after the
  // passes before it.
  testsupport::RunOptions piped;
  piped.input = swapped;
  const testsupport::Outcome r = testsupport::RunProgram({"--verify", "-", "--trace", "-"}, piped);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("-:" + std::to_string(lineOf600) + ": check for frame 300 comes after frame 600"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(Lines(r.out).size(), 601u);
}

// --replay plays only a regular file, checked whole before any window
// opens: standard input or a pipe is refused at once (a pipe would freeze
// the window waiting on its writer), and a bad line stops it with its line.
TEST_F(ReplayFiles, ReplayWatchesOnlyAFileCheckedWhole) {
  testsupport::RunOptions quick;
  quick.bound = std::chrono::seconds(30);
  quick.input = "space\njump\n";
  const testsupport::Outcome fromStdin = testsupport::RunProgram({"--replay", "-"}, quick);
  EXPECT_EQ(fromStdin.status, 2) << "a command line mistake";
  EXPECT_EQ(fromStdin.err, "skylance: --replay needs a file, not - (see skylance --help)\n");

  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  quick.input.reset();
  const testsupport::Outcome fromFifo = testsupport::RunProgram({"--replay", fifo.string()}, quick);
  EXPECT_EQ(fromFifo.status, 1);
  EXPECT_NE(fromFifo.err.find("not a regular file"), std::string::npos) << fromFifo.err;

  const fs::path outOfOrder = Write("order.txt", "700*\n# check 600 0123456789abcdef\n# check 300 0123456789abcdef\n");
  const testsupport::Outcome bad = testsupport::RunProgram({"--replay", outOfOrder.string()}, quick);
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "skylance: " + outOfOrder.string() + ":3: check for frame 300 comes after frame 600\n");
}

// The state hash sees every field the trace shows: a change to any one of
// them changes it, and putting the field back brings the hash back.
TEST(Replay, StateHashFollowsTheTracedState) {
  std::int64_t now = 0;
  umain::TShell formShell(now, {});
  umain::TForm1& form = formShell.Form();
  formShell.Pass(now += 20, Held({Action::Fire}));
  for (int f = 0; f < 120; ++f) formShell.Pass(now += 20, testsupport::Autopilot(*form.engine(), f));
  stg::TEngine& e = *form.engine();
  stg::TJiki& ship = *e.jiki();
  stg::TSprite* other = nullptr;
  for (int i = 0; i < e.count() && !other; ++i) {
    if (&e.getChild(i) != &ship) other = &e.getChild(i);
  }
  ASSERT_NE(other, nullptr);
  const std::uint64_t before = umain::StateHash(form, e);
  struct Change {
    const char* field;
    std::function<void(bool change)> apply;  // change it, or put it back
  } changes[] = {
      {"score", [&](bool c) { e.setScore(e.Score() + (c ? 1 : -1)); }},
      {"x", [&](bool c) { ship.point().X = std::nextafter(ship.point().X, c ? 1e9f : -1e9f); }},
      {"y", [&](bool c) { ship.point().Y += c ? 0.5f : -0.5f; }},
      {"hit points", [&](bool c) { ship.setHp(c ? 9.999999 : 10.0); }},
      {"dead", [&](bool c) { ship.setDead(c ? 1 : 0); }},
      {"fire counter", [&](bool c) { ship.setShot(ship.Shot() + (c ? 1 : -1)); }},
      {"shot level", [&](bool c) { ship.setShotLevel(ship.ShotLevel() + (c ? 1 : -1)); }},
      {"name", [&, name = other->name()](bool c) { other->setName(c ? name + "x" : name); }},
      {"kind", [&, kind = other->kind()](bool c) { other->setKind(c ? kind + 10 : kind); }},
      {"depth", [&, z = other->z()](bool c) { other->setZ(c ? z + 1 : z); }},
  };
  for (const Change& c : changes) {
    c.apply(true);
    EXPECT_NE(umain::StateHash(form, e), before) << c.field;
    c.apply(false);
    EXPECT_EQ(umain::StateHash(form, e), before) << c.field;
  }
  EXPECT_EQ(umain::HashText(0x0123456789abcdefull), "0123456789abcdef");
  EXPECT_EQ(umain::HashText(5), "0000000000000005");
}

// The trace's numbers, written through printf where the standard library has
// no floating to_chars (the browser build), are the very text to_chars
// writes: the same digits, plain or with an exponent alike. Edge values
// (ties of the two forms' lengths, the ends of the ranges, subnormals) and
// random bit patterns of both widths.
template <class T, class Bits>
void ExpectPrintfShortestIsToChars(const std::vector<T>& edges, std::uint64_t seed) {
  std::vector<T> values = edges;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    const auto bits = static_cast<Bits>(seed >> (64 - 8 * sizeof(Bits)));
    T v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v)) values.push_back(v);
    // Numbers of a few digits at every scale: the values a trace holds.
    values.push_back(static_cast<T>(static_cast<double>(seed % 100000) * std::pow(10.0, static_cast<int>(seed % 41) - 20)));
  }
  int wrong = 0;
  for (const T v : values) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    const std::string want(buf, res.ptr);
    const std::string got = umain::ShortestNumberByPrintf(v);
    if (got != want && ++wrong <= 10) ADD_FAILURE() << "to_chars writes " << want << ", printf way " << got;
  }
  EXPECT_EQ(wrong, 0);
}

TEST(Trace, NumbersWithoutToCharsAreWrittenAsToCharsWrites) {
  using FL = std::numeric_limits<float>;
  using DL = std::numeric_limits<double>;
  ExpectPrintfShortestIsToChars<float, std::uint32_t>(
      {0.0f, -0.0f, 1.0f, -1.5f, 0.1f, 320.5f, 1e-4f, 1e-5f, 0.00012f, 1234567.0f, 1e7f, 12345678.0f, 1e10f, 1e11f,
       1.5e11f, 1e15f, 3e38f, FL::max(), FL::lowest(), FL::min(), FL::denorm_min(), FL::epsilon(), 16777216.0f,
       16777217.0f, 100000000.0f, 123456790.0f},
      1);
  ExpectPrintfShortestIsToChars<double, std::uint64_t>(
      {0.0, -0.0, 1.0, 0.1, 0.3, 2.0 / 3.0, 1e-4, 1e-5, 1e15, 1e16, 1e21, 1e22, 123456789012345680.0, 9007199254740993.0,
       5e-324, DL::max(), DL::lowest(), DL::min(), DL::epsilon(), 1e100, 1.7976931348623157e308, 4.35, 9.999999},
      2);
}

// The attract demo, recorded by tools/demorec in an optimised build, replays
// here, in the test build, with every check holding: the hash is the same in
// both builds and the demo plays as it was recorded.
TEST(Replay, TheDemoVerifies) {
  const std::string demo = Slurp(SKYLANCE_DEMO);
  ASSERT_FALSE(demo.empty()) << SKYLANCE_DEMO;
  EXPECT_EQ(demo.rfind("# skylance " SKYLANCE_VERSION " recording, ", 0), 0u) << "made by this version";
  const Replayed r = Replay(demo, true, "demo.txt");
  EXPECT_EQ(r.failure, std::nullopt);
  EXPECT_EQ(r.verified, static_cast<long long>(CheckFrames(demo).size()));
  EXPECT_GE(r.verified, 10);
  EXPECT_EQ(r.trace.find("\"event\":\"gameover\""), std::string::npos) << "the demo's ship is never destroyed";
}

// And the other way: a recording made by the sanitizer build (Debug, -O1,
// ASan and UBSan) of the demo's first 4000 passes verifies in whichever
// build runs this, the optimised one included.
TEST(Replay, ARecordingFromTheSanitizerBuildVerifies) {
  const std::string rec = Slurp(SKYLANCE_TEST_DATA "/recorded_by_sanitizer_build.txt");
  ASSERT_FALSE(rec.empty());
  const Replayed r = Replay(rec, true, "recorded_by_sanitizer_build.txt");
  EXPECT_EQ(r.failure, std::nullopt);
  EXPECT_EQ(r.verified, static_cast<long long>(CheckFrames(rec).size()));
  EXPECT_GE(r.verified, 13);
}

}  // namespace
