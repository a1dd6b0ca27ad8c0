// Stage practice: a game started at a stage's first line, the chooser over
// the title, practice recordings and the practice score tables, from the
// engine up to the built program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "UMain/app/kept_replays.h"
#include "UMain/files/scores.h"
#include "UMain/record/input_script.h"
#include "UMain/record/replay.h"
#include "UMain/screens/screen.h"
#include "UMain/screens/title_screen.h"
#include "stg.engine/engine.h"
#include "support/folder_test.h"
#include "support/run_program.h"
#include "support/text_files.h"

namespace {

namespace fs = std::filesystem;
using plat::InputSnapshot;
using plat::Action;
using testsupport::Lines;
using testsupport::Slurp;

bool Has(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

InputSnapshot Keys(std::initializer_list<Action> keys) {
  InputSnapshot in;
  for (Action k : keys) in.Set(k, true);
  return in;
}

// --- The engine ---

// What the script shows of one frame.
struct Seen {
  int line = 0, stage = 0;
  std::string message;
  bool operator==(const Seen&) const = default;
};

Seen Frame(stg::TEngine& e) {
  e.DoSenario();
  return {e.SCount(), e.StageReached(), e.PrintString()};
}

// Two stages of timed waits and messages that loop back to the first.
const std::vector<std::string> kTwoStages = {
    "print:One:0:0:0:0", "wait: :3:0:0:0", "print: :0:0:0:0",  "wait: :2:0:0:0",
    "print:Two:0:0:0:0", "wait: :4:0:0:0", "print:Two!:0:0:0:0", "go: :0:0:0:0"};

TEST(PracticeEngine, AStagePlaysFromItsFirstLineAsInAFullGame) {
  stg::TEngine full;
  full.SetSenario(kTwoStages, {0, 4});
  // A full game, up to the frame that runs the second stage's first line.
  std::vector<Seen> fromStage2;
  for (int f = 0; f < 40; ++f) {
    const Seen s = Frame(full);
    if (s.stage >= 2) fromStage2.push_back(s);
  }
  ASSERT_GT(fromStage2.size(), 10u);
  EXPECT_EQ(fromStage2.front().message, "Two");

  stg::TEngine practice;
  practice.SetSenario(kTwoStages, {0, 4});
  ASSERT_TRUE(practice.StartAtStage(2));
  EXPECT_EQ(practice.StageReached(), 1) << "reached when its first line runs, not before";
  for (std::size_t i = 0; i < fromStage2.size(); ++i) {
    const Seen s = Frame(practice);
    EXPECT_EQ(s, fromStage2[i]) << "frame " << i + 1 << " of stage 2";
  }
}

TEST(PracticeEngine, TheGamesOwnStagesStartWithTheirMessage) {
  for (int n = 1; n <= 3; ++n) {
    stg::TEngine e;
    ASSERT_TRUE(e.StartAtStage(n)) << n;
    const Seen s = Frame(e);
    EXPECT_EQ(s.stage, n);
    EXPECT_EQ(s.message, "Stage" + std::to_string(n));
    EXPECT_EQ(e.Score(), 0);
    EXPECT_EQ(e.jiki()->hp(), stg::ShipHitPoints) << "the ship as a new game has it";
  }
}

TEST(PracticeEngine, NoSuchStageChangesNothing) {
  for (const int n : {0, -1, 4, 1000}) {
    stg::TEngine e, full;
    EXPECT_FALSE(e.StartAtStage(n)) << n;
    EXPECT_EQ(Frame(e), Frame(full)) << n << ": still a full game from line 0";
  }
}

// --- The shell: the chooser over the title ---

// A shell on a hand-driven clock, its title over `table`.
struct Shell {
  explicit Shell(const umain::ScoreTable* table = nullptr) : shell(now, {table, &version}) { shell.Start(); }
  umain::PassResult Pass(const InputSnapshot& in = {}) {
    now += 20;
    return shell.Pass(now, in);
  }
  // A key down for one pass and let go in the next.
  umain::PassResult Tap(Action k) {
    const umain::PassResult r = Pass(Keys({k}));
    Pass();
    return r;
  }
  std::int64_t now = 1000;
  int version = 0;
  umain::TShell shell;
};

umain::ScoreTable Reached(int stage) {
  umain::ScoreTable t;
  if (stage > 0) t.Add({1000, std::chrono::year{2026} / 12 / 1, stage});
  return t;
}

TEST(PracticeChooser, StartsOnlyStagesReachedInAFullGame) {
  struct Case {
    int reached;  // in the table's full games; 0: an empty table
    int downs;    // menu_down presses before confirm
    int started;  // the practice that starts; 0: none
  };
  const Case cases[] = {
      {0, 0, 1}, {0, 1, 0}, {0, 2, 0}, {1, 1, 0},  {2, 1, 2},
      {2, 2, 0}, {3, 2, 3}, {5, 2, 3}, {5, 9, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("reached " + std::to_string(c.reached) + ", " + std::to_string(c.downs) + " down");
    const umain::ScoreTable table = Reached(c.reached);
    Shell s(&table);
    s.Tap(Action::Practice);
    for (int i = 0; i < c.downs; ++i) s.Tap(Action::MenuDown);
    const umain::PassResult r = s.Pass(Keys({Action::Confirm}));
    EXPECT_EQ(r.screen, "practice");
    EXPECT_EQ(r.item, "stage" + std::to_string(std::min(c.downs + 1, 3)));
    EXPECT_EQ(r.started, c.started != 0);
    EXPECT_EQ(r.practice, c.started);
    EXPECT_EQ(s.shell.Form().Practice(), c.started);
    if (!c.started) continue;
    s.Pass();  // the first frame
    EXPECT_EQ(s.shell.Form().StageReached(), c.started);
    EXPECT_TRUE(s.shell.Top().Playing());
  }
}

TEST(PracticeChooser, StartInputsDoNothingThereAndBackLeaves) {
  InputSnapshot joyStart;
  joyStart.joyOk = true;
  joyStart.joy = {32768, 32768, 0, plat::kJoyButton1 | plat::kJoyButton9};
  InputSnapshot joyFire4;
  joyFire4.joyOk = true;
  joyFire4.joy = {32768, 32768, 0, plat::kJoyButton4};
  for (const InputSnapshot& start : {Keys({Action::Fire}), Keys({Action::Start}), joyStart, joyFire4}) {
    Shell s;
    s.Tap(Action::Practice);
    for (int i = 0; i < 3; ++i) {
      const umain::PassResult r = s.Pass(start);
      EXPECT_FALSE(r.started);
      EXPECT_EQ(r.screen, "practice");
    }
    s.Pass();
    EXPECT_EQ(s.Pass(Keys({Action::Back})).screen, "practice");
    // The title again: the same input starts a full game at once.
    const umain::PassResult r = s.Pass(start);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.practice, 0);
    EXPECT_EQ(r.screen, "");
  }
}

TEST(PracticeChooser, ATitleStartInputWinsOverThePracticeKey) {
  Shell s;
  const umain::PassResult r = s.Pass(Keys({Action::Fire, Action::Practice}));
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.practice, 0);
}

TEST(PracticeShell, EndsAndReportsAsAFullGameDoes) {
  for (const int stage : {0, 2, 3}) {
    std::int64_t now = 0;
    umain::TShell::Setup setup;
    setup.practice = stage;
    umain::TShell shell(now, setup);
    shell.Start();
    std::vector<umain::GameResult> ended;
    shell.Form().OnGameEnd = [&](const umain::GameResult& g) { ended.push_back(g); };
    // A full game needs its start input; a practice starts at the first pass.
    const umain::PassResult first = shell.Pass(now += 20, stage ? InputSnapshot{} : Keys({Action::Fire}));
    ASSERT_TRUE(first.started) << stage;
    EXPECT_EQ(first.practice, stage);
    shell.Pass(now += 20, {});
    EXPECT_EQ(shell.Form().StageReached(), stage ? stage : 1);
    EXPECT_TRUE(shell.Pass(now += 20, Keys({Action::Pause})).pausedNow);
    EXPECT_TRUE(shell.Pass(now += 200, Keys({Action::QuitToTitle})).quit);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].practice, stage);
    EXPECT_EQ(ended[0].stage, stage ? stage : 1);
    // Back on the title, which starts full games.
    const umain::PassResult again = shell.Pass(now += 20, Keys({Action::Fire}));
    EXPECT_TRUE(again.started);
    EXPECT_EQ(again.practice, 0);
  }
}

// --- Scripts and recordings ---

TEST(PracticeScript, PracticeLines) {
  struct Case {
    const char* text;
    int practice;       // what the script says
    const char* error;  // or the error it is refused with
  };
  const Case cases[] = {
      {"# skylance\n# practice 2\nspace\n", 2, nullptr},
      {"# score 40\n# skylance\n#practice 3\n3*\n", 3, nullptr},
      {"# practice makes perfect\nspace\n", 0, nullptr},
      {"# practices 2\nspace\n", 0, nullptr},
      {"space\n", 0, nullptr},
      // Read as check lines are, in any case; one that is not in the form
      // is refused where it stands, not taken for a comment.
      {"# Practice 2\nspace\n", 2, nullptr},
      {"  #PRACTICE 3\nspace\n", 3, nullptr},
      {"# skylance\n# practice 2x\nspace\n", 0, "s:2: bad practice line"},
      {"# practice 2 3\nspace\n", 0, "s:1: bad practice line"},
      {"# practice\nspace\n", 0, "s:1: bad practice line"},
      {"# practice 4\nspace\n", 0, "s:1: bad practice line"},
      {"# practice 0\n", 0, "s:1: bad practice line"},
      {"space\n# practice 2\n", 0, "s:2: a practice line belongs before the first pass"},
      {"# practice 2\n# practice 2\n", 0, "s:2: a second practice line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    for (const bool whole : {true, false}) {
      std::istringstream in(c.text);
      umain::InputScript script(in, "s");
      try {
        if (whole) script.CheckAll();
        while (script.Next()) {
        }
        EXPECT_EQ(c.error, nullptr);
        EXPECT_EQ(script.Practice(), c.practice);
      } catch (const umain::InputScriptError& e) {
        ASSERT_NE(c.error, nullptr) << e.what();
        EXPECT_TRUE(Has(e.what(), c.error)) << e.what();
      }
    }
  }
}

TEST(PracticeScript, TheFirstPassIsHandedOutAfterTheHeadIsRead) {
  std::istringstream in("# practice 2\n2* left\nspace\n");
  umain::InputScript script(in, "s");
  script.ReadHead();
  EXPECT_EQ(script.Practice(), 2);
  std::vector<InputSnapshot> passes;
  while (auto next = script.Next()) passes.push_back(*next);
  ASSERT_EQ(passes.size(), 3u);
  EXPECT_TRUE(passes[0].Held(Action::Left) && passes[1].Held(Action::Left) && passes[2].Held(Action::Fire));
}

// Plays `inputs` on a shell that starts a practice of `practice` (0: the
// title), recording it.
std::string RecordGame(umain::TRecorder& rec, int practice, const std::vector<InputSnapshot>& inputs) {
  std::int64_t now = 0;
  umain::TShell::Setup setup;
  setup.practice = practice;
  umain::TShell shell(now, setup);
  shell.Start();
  shell.Form().AfterFrame = [&](const stg::TEngine& e) { rec.CaptureFrame(shell.Form(), e); };
  for (const InputSnapshot& in : inputs) rec.Record(in, shell.Pass(now += 200, in));
  return rec.GameText();
}

std::vector<InputSnapshot> Practise(int passes) {
  std::vector<InputSnapshot> in(static_cast<std::size_t>(passes), Keys({Action::Fire}));
  in.push_back(Keys({Action::Pause}));
  in.push_back(Keys({Action::QuitToTitle}));
  return in;
}

TEST(PracticeRecording, SaysWhereItStartedAndReplaysToTheSameGame) {
  umain::TRecorder rec("2026-12-16T00:00:00");
  const std::string text = RecordGame(rec, 2, Practise(400));
  const auto lines = Lines(text);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_TRUE(lines[0].starts_with("# skylance ")) << text;
  EXPECT_EQ(lines[1], "# practice 2");
  EXPECT_EQ(Lines(rec.Text())[1], "# practice 2");
  const umain::KeptGame kept = umain::ReplayKeptGame(text, "kept");
  EXPECT_EQ(kept.problem, "");
  ASSERT_TRUE(kept.score);

  // The same inputs from the title (a full game) are another game, and its
  // text says nothing of practice.
  umain::TRecorder full("2026-12-16T00:00:00");
  std::vector<InputSnapshot> fromTitle = Practise(400);
  const std::string fullText = RecordGame(full, 0, fromTitle);
  EXPECT_FALSE(Has(fullText, "# practice")) << fullText;
  EXPECT_FALSE(Has(full.Text(), "# practice"));
}

TEST(PracticeRecording, APracticeLaterInARunIsNotTheRunsHead) {
  // The run starts on the title: its recording plays from the title; the
  // practice game's own text says practice.
  umain::TRecorder rec("2026-12-16T00:00:00");
  std::int64_t now = 0;
  umain::TShell shell(now, {});
  shell.Start();
  shell.Form().AfterFrame = [&](const stg::TEngine& e) { rec.CaptureFrame(shell.Form(), e); };
  std::vector<InputSnapshot> inputs = {{}, Keys({Action::Practice}), {}, Keys({Action::Confirm})};
  for (const InputSnapshot& in : Practise(10)) inputs.push_back(in);
  for (const InputSnapshot& in : inputs) rec.Record(in, shell.Pass(now += 200, in));
  EXPECT_FALSE(Has(rec.Text(), "# practice")) << rec.Text();
  EXPECT_EQ(Lines(rec.GameText())[1], "# practice 1") << rec.GameText();
}

// --- Score tables ---

TEST(PracticeScores, PathsBesideTheMainTable) {
  struct Case {
    const char* main;
    const char* practice2;
  };
  const Case cases[] = {
      {"scores.toml", "scores-practice-2.toml"},
      {"/a/b/scores.toml", "/a/b/scores-practice-2.toml"},
      {"/a.d/scores", "/a.d/scores-practice-2"},
      {"/a/.scores", "/a/.scores-practice-2"},
      {"x.y.toml", "x.y-practice-2.toml"},
  };
  for (const Case& c : cases) EXPECT_EQ(umain::PracticeScoresPath(c.main, 2), c.practice2) << c.main;
}

class PracticeFiles : public testsupport::FolderTest {
 protected:
  PracticeFiles() : FolderTest("practice") {}
  static testsupport::Outcome Exec(const std::vector<std::string>& args) { return testsupport::RunProgram(args, {}); }
};

TEST_F(PracticeFiles, EachStageHasItsOwnTableAndTheMainOneIsUntouched) {
  const std::string main = (dir / "scores.toml").string();
  {
    umain::PracticeScores practice(main);
    practice.GameEnded(2, 300, 2);
    practice.GameEnded(3, 500, 4);
    practice.GameEnded(2, 100, 2);
    EXPECT_EQ(practice.Save(), std::nullopt);
    ASSERT_NE(practice.Table(2), nullptr);
    EXPECT_EQ(practice.Table(2)->Entries().size(), 2u);
    EXPECT_EQ(practice.Table(1), nullptr) << "a stage not practised reads no file";
  }
  EXPECT_FALSE(fs::exists(main));
  EXPECT_FALSE(fs::exists(dir / "scores-practice-1.toml"));
  const umain::ScoresLoad two = umain::LoadScores((dir / "scores-practice-2.toml").string());
  ASSERT_EQ(two.table.Entries().size(), 2u);
  EXPECT_EQ(two.table.Entries()[0].score, 300);
  const umain::ScoresLoad three = umain::LoadScores((dir / "scores-practice-3.toml").string());
  ASSERT_EQ(three.table.Entries().size(), 1u);
  EXPECT_EQ(three.table.Entries()[0].stage, 4);
}

// --- The program ---

// Fire for a while, then pause and quit: a game that scores and ends.
constexpr const char* kShortGame = "2000* space\npause\nquit\n";

TEST_F(PracticeFiles, PracticeOptionAndChooserPlayStage2IntoItsOwnTable) {
  const std::string scores = (dir / "scores.toml").string();
  // The chooser opens stage 2 once a full game reached it.
  Write("scores.toml", "[[entry]]\nscore = 10\ndate = 2026-12-01\nstage = 2\n");
  const std::string viaChooser = Write("chooser.txt", std::string("practice\n\nmenu_down\n\nconfirm\n") + kShortGame);
  const std::string viaOption = Write("option.txt", kShortGame);
  const std::vector<std::vector<std::string>> runs = {
      {"--headless", "--input", viaChooser, "--scores", scores, "--trace", "-"},
      {"--headless", "--practice", "2", "--input", viaOption, "--scores", scores, "--trace", "-"},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args[1]);
    const testsupport::Outcome r = Exec(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(r.out);
    const auto start = std::find_if(lines.begin(), lines.end(), [](const auto& l) { return Has(l, "\"event\":\"start\""); });
    ASSERT_NE(start, lines.end()) << r.out;
    ASSERT_NE(start + 1, lines.end());
    EXPECT_TRUE(Has(start[1], R"("frame":1,"score":0,"message":"Stage2")")) << start[1];
    if (args[1] == "--input") {
      EXPECT_TRUE(Has(lines[1], R"("state":"title","screen":"practice","item":"stage1"})")) << lines[1];
      EXPECT_TRUE(Has(lines[2], R"("screen":"practice","item":"stage2"})")) << lines[2];
      EXPECT_TRUE(Has(*start, R"("screen":"practice","item":"stage2"})")) << *start;
    } else {
      EXPECT_EQ(start - lines.begin(), 0) << "the option starts it at pass 1";
    }
  }
  // Both practices in the stage-2 table, none in the main one.
  const std::string practice = Slurp(dir / "scores-practice-2.toml");
  std::size_t entries = 0;
  for (std::size_t at = 0; (at = practice.find("[[entry]]", at)) != std::string::npos; ++at) ++entries;
  EXPECT_EQ(entries, 2u) << practice;
  EXPECT_TRUE(Has(practice, "stage = 2"));
  EXPECT_EQ(Slurp(scores), "[[entry]]\nscore = 10\ndate = 2026-12-01\nstage = 2\n") << "the main table untouched";
}

TEST_F(PracticeFiles, ALockedStageDoesNotStart) {
  const std::string script = Write("chooser.txt", "practice\n\nmenu_down\n\nconfirm\n\nback\n\nspace\n");
  const testsupport::Outcome r = Exec({"--headless", "--input", script, "--trace", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 9u) << r.out;
  EXPECT_EQ(lines[4], R"({"pass":5,"state":"title","screen":"practice","item":"stage2"})");
  EXPECT_EQ(lines[6], R"({"pass":7,"state":"title","screen":"practice","item":"stage2"})") << "back leaves";
  EXPECT_EQ(lines[7], R"({"pass":8,"state":"title"})");
  EXPECT_EQ(lines[8], R"({"pass":9,"state":"title","event":"start","sounds":["game_start"]})");
}

TEST_F(PracticeFiles, APracticeRecordingVerifiesAndATamperedOneFails) {
  const std::string script = Write("in.txt", kShortGame);
  const std::string rec = (dir / "rec.txt").string();
  testsupport::Outcome r = Exec({"--headless", "--practice", "3", "--input", script, "--record", rec});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = Slurp(rec);
  ASSERT_EQ(Lines(text).at(1), "# practice 3") << text;

  r = Exec({"--verify", rec});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "frames verified by")) << r.out;
  // The same passes from the title are not that game.
  std::string fromTitle = text;
  fromTitle.replace(fromTitle.find("# practice 3\n"), 13, "");
  r = Exec({"--verify", Write("title.txt", fromTitle).string()});
  EXPECT_EQ(r.status, 3) << r.err;
  // Nor from another stage.
  std::string otherStage = text;
  otherStage.replace(otherStage.find("# practice 3"), 12, "# practice 2");
  r = Exec({"--verify", Write("other.txt", otherStage).string()});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_TRUE(Has(r.err, "state check failed")) << r.err;

  // --practice agreeing with the script is fine; naming another stage is a mistake.
  r = Exec({"--headless", "--practice", "3", "--input", rec});
  EXPECT_EQ(r.status, 0) << r.err;
  r = Exec({"--headless", "--practice", "1", "--input", rec});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(Has(Lines(r.err).at(0), "--practice 1 but")) << r.err;
}

TEST_F(PracticeFiles, BadPracticeOptions) {
  const std::vector<std::vector<std::string>> bad = {
      {"--headless", "--practice", "0"}, {"--headless", "--practice", "4"}, {"--headless", "--practice", "02"},
      {"--headless", "--practice", "x"}, {"--headless", "--practice"},      {"--practice", "1", "--practice", "1"},
      {"--practice", "1", "--replay", "r.txt"},
  };
  for (const auto& args : bad) {
    const testsupport::Outcome r = Exec(args);
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_TRUE(Has(Lines(r.err).at(0), "practice")) << r.err;
  }
  const testsupport::Outcome help = Exec({"--help"});
  EXPECT_TRUE(Has(help.out, "--practice N")) << help.out;
}

// The practice tables --scores brings along are checked before the first
// pass, as the main table is: one that could not be written is one line
// and status 1 before anything plays, not a whole game and a lost score.
TEST_F(PracticeFiles, PracticeTablesThatCannotBeWrittenStopTheRunBeforeItPlays) {
  const std::string script = Write("in.txt", kShortGame);
  const std::string scores = (dir / "scores.toml").string();
  const fs::path two = dir / "scores-practice-2.toml";
  // The main table's name fits with room for the name it is written under
  // first; its practice tables' names, 11 bytes longer, do not.
  const std::string longScores = (dir / (std::string(225, 'a') + ".toml")).string();
  int held = -1;
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string table;
    std::string says;
  } cases[] = {
      {"a folder", [&] { fs::create_directory(two); }, scores, "scores-practice-2.toml: Is a directory"},
      {"a dangling link", [&] { fs::create_symlink(dir / "gone" / "t.toml", two); }, scores,
       "No such file or directory"},
      {"a loop", [&] { fs::create_symlink(two, two); }, scores, "Too many levels of symbolic links"},
      {"a name too long", [] {}, longScores, "-practice-1.toml: File name too long"},
      {"a lock held",
       [&] {
         held = ::open((two.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
         ASSERT_EQ(::flock(held, LOCK_EX), 0);
       },
       scores, "another copy of the game has held it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(two);
    fs::remove(two.string() + ".lock");
    c.make();
    const fs::path trace = dir / "trace.jsonl";
    const testsupport::Outcome r =
        Exec({"--headless", "--practice", "2", "--input", script, "--scores", c.table, "--trace", trace.string()});
    if (held >= 0) ::close(held);
    held = -1;
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_TRUE(Has(r.err, c.says)) << r.err;
    EXPECT_FALSE(fs::exists(trace)) << "the run played";
    EXPECT_FALSE(fs::exists(c.table)) << "a table was written";
  }
}

// The command line practises any stage, reached in a full game or not: a
// practice recording must play back on any machine. The title's chooser
// offers stage 1 and the stages reached; --help says which is which.
TEST_F(PracticeFiles, TheCommandLinePractisesAnyStage) {
  const std::string scores = Write("scores.toml", "[[entry]]\nscore = 10\ndate = 2026-12-01\nstage = 1\n");
  const std::string script = Write("in.txt", kShortGame);
  const testsupport::Outcome r =
      Exec({"--headless", "--practice", "3", "--input", script, "--scores", scores, "--trace", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = Lines(r.out);
  ASSERT_GE(lines.size(), 2u) << r.out;
  EXPECT_TRUE(Has(lines[0], R"("event":"start")")) << lines[0];
  EXPECT_TRUE(Has(lines[1], R"("frame":1,"score":0,"message":"Stage3")")) << lines[1];
  const testsupport::Outcome help = Exec({"--help"});
  EXPECT_TRUE(Has(help.out, "whether or not a full game has reached it")) << help.out;
}

}  // namespace
