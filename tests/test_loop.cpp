// The shell's one loop on a test host: what only the window could show
// before (a replay watched and ended, M and N and their write-back, focus
// loss, kept replays, the screenshot key, Escape) without a window.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "UMain/app/loop.h"
#include "support/test_host.h"
#include "support/text_files.h"

namespace {

namespace fs = std::filesystem;
using plat::Action;
using testsupport::TTestHost;
using umain::HostRequests;
using umain::TShellLoop;

plat::InputSnapshot Holding(std::initializer_list<Action> keys) {
  plat::InputSnapshot in;
  for (Action k : keys) in.Set(k, true);
  return in;
}

// A fresh folder, gone with the test.
struct Folder {
  fs::path path;
  Folder() {
    std::string tmpl = (fs::path(::testing::TempDir()) / "loop_XXXXXX").string();
    path = ::mkdtemp(tmpl.data());
  }
  ~Folder() { fs::remove_all(path); }
};

// A run of the loop with its trace in memory.
struct LoopRun {
  Folder folder;
  std::ostringstream traceText;
  umain::Io io;
  std::unique_ptr<umain::ScoreKeeper> scores;
  LoopRun() {
    io.trace = std::make_unique<umain::TraceWriter>(traceText, "trace");
    scores = std::make_unique<umain::ScoreKeeper>((folder.path / "scores.toml").string());
  }
  std::vector<std::string> Trace() const { return testsupport::Lines(traceText.str()); }
  int Count(const std::string& what) const {
    int n = 0;
    for (const std::string& l : Trace()) n += l.find(what) != std::string::npos;
    return n;
  }
};

TEST(LoopReplay, WatchedToItsEndOrEscapedThenTheTitleWhereWhatIsHeldStartsNothing) {
  const struct {
    const char* name;
    long long escapeAt;  // 0: never
    long long fastUntil; // fast forward held through this beat
    int passes;          // the replay's passes that ran
  } cases[] = {
      {"to its end", 0, 0, 41},
      {"escaped", 10, 0, 9},
      {"fast, then escaped", 10, 5, 5 * 4 + 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopRun run;
    const fs::path rec = run.folder.path / "rec.txt";
    std::ofstream(rec) << "space\n40* left space\n";
    umain::LoopSetup setup;
    setup.replay = std::make_unique<umain::TReplayView>(rec.string());
    setup.keepReplaysIn = run.folder.path.string();
    run.io.recorder = std::make_unique<umain::TRecorder>();
    TTestHost host(70, [&](long long beat) {
      TTestHost::Beat b;
      b.input = Holding({Action::Fire, Action::Left});  // would start and steer a game
      b.input.Set(Action::Back, beat == c.escapeAt);
      b.input.Set(Action::FastForward, beat <= c.fastUntil);
      return b;
    });
    TShellLoop loop(host, run.io, *run.scores, std::move(setup));
    loop.Run();
    const std::vector<std::string> trace = run.Trace();
    ASSERT_GT(trace.size(), static_cast<std::size_t>(c.passes));
    for (std::size_t i = 0; i < trace.size(); ++i) {
      const bool replay = i < static_cast<std::size_t>(c.passes);
      EXPECT_EQ(trace[i].find("\"state\":\"replay\"") != std::string::npos, replay) << trace[i];
      EXPECT_EQ(trace[i].rfind("{\"pass\":" + std::to_string(i + 1) + ",", 0), 0u) << trace[i];
    }
    EXPECT_EQ(run.Count("\"state\":\"title\""), static_cast<int>(trace.size()) - c.passes);
    EXPECT_EQ(run.Count("\"event\":\"start\""), 0) << "what was held when it ended started a game";
    EXPECT_EQ(loop.Form().engine(), nullptr);
    EXPECT_GE(host.Presents(), c.passes / (c.fastUntil ? 4 : 1));
    EXPECT_FALSE(fs::exists(run.folder.path / "replays"));
    EXPECT_FALSE(fs::exists(run.folder.path / "scores.toml"));
  }
}

// A page hands over a recording to watch while the run goes on; Back on the
// title ends a page's run no more.
TEST(LoopReplay, OpenedWhileTheRunGoesOnPlaysOverTheTitleButNeverOverAGame) {
  const struct {
    const char* name;
    bool inGame;     // a game is started first
    bool recording;  // the file is a recording (else text that is not one)
    int passes;      // the replay's passes that ran
  } cases[] = {
      {"on the title", false, true, 41},
      {"during a game", true, true, 0},
      {"not a recording", false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopRun run;
    const fs::path rec = run.folder.path / "rec.txt";
    std::ofstream(rec) << (c.recording ? "space\n40* left space\n" : "fly me to the moon\n");
    umain::LoopSetup setup;
    setup.attract = false;
    setup.backCloses = false;
    TTestHost host(80, [&](long long beat) {
      TTestHost::Beat b;
      if (c.inGame && beat == 1) b.input = Holding({Action::Fire});
      b.input.Set(Action::Back, beat == 2);
      if (beat == 5) b.requests.watch = rec.string();
      return b;
    });
    testing::internal::CaptureStderr();
    TShellLoop loop(host, run.io, *run.scores, std::move(setup));
    loop.Run();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(run.Count("\"state\":\"replay\""), c.passes);
    EXPECT_EQ(err.empty(), c.recording) << err;
    EXPECT_GE(loop.Passes(), 70) << "Back on the title ended the run";
    if (c.inGame) {
      EXPECT_NE(loop.Form().engine(), nullptr);
    }
  }
}

TEST(LoopSound, MAndNSwitchTheSoundAndTheRunWritesThemBackWithTheWindow) {
  LoopRun run;
  TTestHost host(6, [](long long beat) {
    TTestHost::Beat b;
    b.input.Set(Action::Music, beat == 2);
    b.input.Set(Action::Effects, beat == 3 || beat == 5);
    return b;
  }, /*sound=*/true);
  host.ResizeTo(1000);
  TShellLoop loop(host, run.io, *run.scores, {});
  loop.Run();
  ASSERT_NE(loop.Sound(), nullptr);
  EXPECT_FALSE(loop.Sound()->MusicOn());
  EXPECT_TRUE(loop.Sound()->EffectsOn());

  const umain::Settings muted = loop.SettingsAfter({}, /*mute=*/true);
  EXPECT_TRUE(muted.audio.music) << "a muted run leaves M and N as they were";

  // Written back over the player's file only where it changed.
  umain::SettingsFile file;
  file.path = (run.folder.path / "settings.toml").string();
  umain::WriteBackSettings(file, loop.SettingsAfter(file.loaded.settings, false));
  const umain::SettingsLoad back = umain::LoadSettings(*file.path);
  EXPECT_TRUE(back.warnings.empty());
  EXPECT_FALSE(back.settings.audio.music);
  EXPECT_TRUE(back.settings.audio.effects);
  EXPECT_EQ(back.settings.display.windowWidth, 1000);

  // Nothing changed: nothing written.
  fs::remove(*file.path);
  file.loaded = {};
  TTestHost quiet(3, [](long long) { return TTestHost::Beat{}; }, true);
  TShellLoop unchanged(quiet, run.io, *run.scores, {});
  unchanged.Run();
  umain::WriteBackSettings(file, unchanged.SettingsAfter(file.loaded.settings, false));
  EXPECT_FALSE(fs::exists(*file.path));
}

// A page fetches its sounds after the program: the sound opens once they
// are in, mid-game if need be, and only once.
TEST(LoopSound, OpensOnceTheHostHasItReady) {
  for (const long long readyAt : {0LL, 30LL}) {
    SCOPED_TRACE(readyAt);
    LoopRun run;
    TTestHost host(60, [](long long beat) {
      TTestHost::Beat b;
      if (beat == 2) b.input = Holding({Action::Fire});
      b.input.Set(Action::Music, beat == 10);  // before the sound: nothing to switch
      return b;
    }, /*sound=*/true);
    host.SoundReadyAt(readyAt);
    TShellLoop loop(host, run.io, *run.scores, {});
    loop.Run();
    EXPECT_EQ(host.SoundOpens(), 1);
    ASSERT_NE(loop.Sound(), nullptr);
    EXPECT_EQ(loop.Sound()->MusicOn(), readyAt > 10);
  }
}

TEST(LoopHost, FocusLossPausesAGameAndBackClosesOnlyFromTheTitle) {
  LoopRun run;
  TTestHost host(12, [](long long beat) {
    TTestHost::Beat b;
    if (beat == 1) b.input = Holding({Action::Fire});
    b.input.Set(Action::FocusLost, beat == 6);
    b.input.Set(Action::Back, beat == 10);  // during the game it leaves the pause: the run goes on
    return b;
  });
  TShellLoop loop(host, run.io, *run.scores, {});
  loop.Run();
  const std::vector<std::string> trace = run.Trace();
  ASSERT_EQ(trace.size(), 12u);
  EXPECT_NE(trace[4].find("\"state\":\"playing\""), std::string::npos) << trace[4];
  EXPECT_NE(trace[5].find("\"state\":\"paused\",\"event\":\"pause\""), std::string::npos) << trace[5];
  for (std::size_t i = 6; i < 9; ++i) EXPECT_EQ(trace[i], "{\"pass\":" + std::to_string(i + 1) + ",\"state\":\"paused\"}");
  EXPECT_NE(trace[9].find("\"event\":\"resume\""), std::string::npos) << trace[9];
  EXPECT_NE(trace[11].find("\"state\":\"playing\""), std::string::npos) << trace[11];

  LoopRun title;
  TTestHost closing(12, [](long long beat) {
    TTestHost::Beat b;
    b.input.Set(Action::Back, beat == 3);
    return b;
  });
  TShellLoop ends(closing, title.io, *title.scores, {});
  ends.Run();
  EXPECT_EQ(closing.Beats(), 3);
  EXPECT_EQ(ends.Passes(), 3) << "the pass that saw Back is the run's last";
}

// One press of Back is one action, seen by the one screen on top in the
// pass that takes it: it leaves the options or the practice chooser for the
// title, and the run goes on until Back is pressed on the title itself.
// Held across passes, it does nothing more.
TEST(LoopHost, OneBackLeavesOneScreen) {
  for (Action opener : {Action::Options, Action::Practice}) {
    SCOPED_TRACE(opener == Action::Options ? "options" : "practice");
    LoopRun run;
    TTestHost host(30, [opener](long long beat) {
      TTestHost::Beat b;
      b.input.Set(opener, beat == 2);
      b.input.Set(Action::Back, (beat >= 5 && beat <= 8) || beat == 20);
      return b;
    });
    umain::LoopSetup setup;
    setup.attract = false;
    TShellLoop loop(host, run.io, *run.scores, std::move(setup));
    loop.Run();
    const std::vector<std::string> trace = run.Trace();
    ASSERT_EQ(trace.size(), 20u) << "the run ended at the Back pressed on the title, not before";
    // Passes 3 and 4 on the screen opened, 5 takes Back there; the title after.
    EXPECT_NE(trace[4].find("\"screen\":"), std::string::npos) << trace[4];
    for (std::size_t i = 5; i < trace.size(); ++i) {
      EXPECT_EQ(trace[i].find("\"screen\":"), std::string::npos) << trace[i];
    }
  }
}

TEST(LoopKeep, AnEndedGameIsKeptAsTheLastAndBestReplayAndPlaysAgain) {
  LoopRun run;
  run.io.recorder = std::make_unique<umain::TRecorder>();
  umain::LoopSetup setup;
  setup.keepReplaysIn = run.folder.path.string();
  TTestHost host(80, [](long long beat) {
    TTestHost::Beat b;
    if (beat == 1) b.input = Holding({Action::Fire});
    else if (beat < 60) b.input = Holding({Action::Right, Action::Fire});
    else if (beat == 60) b.input = Holding({Action::Pause});
    else if (beat == 62) b.input = Holding({Action::QuitToTitle});
    return b;
  });
  TShellLoop loop(host, run.io, *run.scores, std::move(setup));
  loop.Run();
  EXPECT_EQ(run.Count("\"event\":\"quit\""), 1);
  const fs::path last = run.folder.path / "replays" / "last.txt";
  ASSERT_TRUE(fs::exists(last));
  EXPECT_TRUE(fs::exists(run.folder.path / "replays" / "best.txt"));
  EXPECT_EQ(umain::KeptScore(testsupport::Slurp(last)), 0);

  // Watched again, it is the same game: every state check holds.
  umain::TReplayView again(last.string());
  long long passes = 0;
  while (again.Step(false, [&passes](const umain::PassResult&) { ++passes; })) {
  }
  EXPECT_EQ(again.TakeFailure(), std::nullopt);
  EXPECT_EQ(passes, 62);
}

// The close button (and SIGINT or SIGTERM, which SDL turns into it) ends a
// game under way as the quit key would: its score goes in the table and its
// replay is kept, and plays again to the same end. On the title it closes.
TEST(LoopKeep, ClosingTheRunEndsAGameUnderWayAsQuitDoes) {
  const struct {
    const char* name;
    long long pauseAt;  // 0: closed while playing
    long long closeAt;
    int quits;
  } cases[] = {
      {"while playing", 0, 405, 1},
      {"while paused", 402, 405, 1},
      {"on the title", 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopRun run;
    run.io.recorder = std::make_unique<umain::TRecorder>();
    umain::LoopSetup setup;
    setup.keepReplaysIn = run.folder.path.string();
    TTestHost host(1000, [&c](long long beat) {
      TTestHost::Beat b;
      // 200 points by the 400th frame.
      if (beat == 1) b.input = Holding({Action::Fire});
      else if (beat <= 151) b.input = Holding({Action::Left, Action::Fire});
      else if (beat <= 401) b.input = Holding({Action::Right, Action::Fire});
      else if (beat == c.pauseAt) b.input = Holding({Action::Pause});
      b.input.Set(Action::Close, beat == c.closeAt);
      return b;
    });
    TShellLoop loop(host, run.io, *run.scores, std::move(setup));
    loop.Run();
    EXPECT_EQ(host.Beats(), c.closeAt);
    EXPECT_EQ(run.Count("\"event\":\"quit\""), c.quits);
    const fs::path last = run.folder.path / "replays" / "last.txt";
    if (c.quits == 0) {
      EXPECT_FALSE(fs::exists(last));
      EXPECT_FALSE(fs::exists(run.folder.path / "scores.toml"));
      continue;
    }
    ASSERT_EQ(run.scores->Table().Entries().size(), 1u);
    EXPECT_EQ(run.scores->Table().Entries()[0].score, 200);
    EXPECT_EQ(umain::LoadScores((run.folder.path / "scores.toml").string()).table, run.scores->Table());
    ASSERT_TRUE(fs::exists(last));
    EXPECT_EQ(umain::KeptScore(testsupport::Slurp(last)), 200);
    umain::TReplayView again(last.string());
    umain::PassResult end;
    while (again.Step(false, [&end](const umain::PassResult& r) { end = r; })) {
    }
    EXPECT_EQ(again.TakeFailure(), std::nullopt);
    EXPECT_TRUE(end.quit) << "the replay ends as the game did";
  }
}

// The demo ends on any key or button the host saw go down, bound to an
// action or not (a key that is nobody's, a pad's guide button): the title
// takes that beat, and nothing starts.
TEST(LoopHost, AnyPressEndsTheDemo) {
  LoopRun run;
  umain::LoopSetup setup;
  setup.attract = true;
  constexpr long long kPressAt = 1600;  // the demo starts after 1500 idle passes
  TTestHost host(kPressAt + 3, [](long long beat) {
    TTestHost::Beat b;
    b.requests.anyPress = beat == kPressAt;
    return b;
  });
  TShellLoop loop(host, run.io, *run.scores, std::move(setup));
  loop.Run();
  const std::vector<std::string> trace = run.Trace();
  ASSERT_EQ(trace.size(), static_cast<std::size_t>(kPressAt + 3));
  EXPECT_NE(trace[kPressAt - 2].find("\"state\":\"demo\""), std::string::npos) << trace[kPressAt - 2];
  for (std::size_t i = kPressAt - 1; i < trace.size(); ++i) {
    EXPECT_EQ(trace[i], "{\"pass\":" + std::to_string(i + 1) + ",\"state\":\"title\"}");
  }
}

// However a game ends, the title is given it as the last game: its score,
// stage, frames and its place in the table the loop keeps.
TEST(LoopResults, EveryEndedGameIsTheTitlesLastGame) {
  const struct {
    const char* name;
    long long scoreUntil;  // steered to 200 points by the 400th frame; 0: nothing held
    long long pauseAt;
    long long quitAt;      // 0: the window closes at closeAt instead
    long long closeAt;
    int score;
    int frames;
    std::optional<int> place;
  } cases[] = {
      {"quit from the pause", 401, 402, 404, 0, 200, 400, 0},
      {"window closed while playing", 401, 0, 0, 405, 200, 403, 0},
      {"quit having scored nothing", 0, 4, 6, 0, 0, 2, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopRun run;
    TTestHost host(c.quitAt ? c.quitAt + 5 : 1000, [&c](long long beat) {
      TTestHost::Beat b;
      if (beat == 1) b.input = Holding({Action::Fire});
      else if (beat <= 151 && beat <= c.scoreUntil) b.input = Holding({Action::Left, Action::Fire});
      else if (beat <= c.scoreUntil) b.input = Holding({Action::Right, Action::Fire});
      else if (beat == c.pauseAt) b.input = Holding({Action::Pause});
      else if (beat == c.quitAt) b.input = Holding({Action::QuitToTitle});
      b.input.Set(Action::Close, beat == c.closeAt);
      return b;
    });
    TShellLoop loop(host, run.io, *run.scores, {});
    EXPECT_EQ(loop.Last().ended, 0);
    loop.Run();
    const umain::LastGame& last = loop.Last();
    EXPECT_EQ(last.ended, 1);
    EXPECT_EQ(last.game.score, c.score);
    EXPECT_EQ(last.game.frames, c.frames);
    EXPECT_EQ(last.game.stage, 1);
    EXPECT_TRUE(last.game.quit);
    EXPECT_EQ(last.place, c.place);
    if (last.place) {
      EXPECT_EQ(run.scores->Table().Entries().at(static_cast<std::size_t>(*last.place)).score, c.score);
    }
    EXPECT_EQ(loop.Shell().Options().lastGame, &last) << "the title reads what the loop keeps";
  }
}

// M and N, and what the host did by itself, are said in a short note over
// the shown picture, which is presented anew while it fades.
TEST(LoopHost, ChangesNobodySeesAreSaidInANote) {
  const struct {
    const char* name;
    bool music, effects;
    const char* hostNote;
    const char* said;
  } cases[] = {
      {"M", true, false, "", "Music off"},
      {"N", false, true, "", "Sound effects off"},
      {"a pad plugged in", false, false, "Controller connected: Pad", "Controller connected: Pad"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopRun run;
    TTestHost host(30, [&c](long long beat) {
      TTestHost::Beat b;
      b.input.Set(Action::Music, c.music && beat == 2);
      b.input.Set(Action::Effects, c.effects && beat == 2);
      if (beat == 2) b.requests.note = c.hostNote;
      return b;
    }, /*sound=*/true);
    TShellLoop loop(host, run.io, *run.scores, {});
    loop.Run();
    EXPECT_EQ(loop.Toast().Text(), c.said);
    EXPECT_GE(host.Presents(), 28) << "the note's picture is presented in every beat it shows";
  }
}

// The note over a picture: at full strength, then fading, then gone within
// two seconds, the picture itself untouched.
TEST(LoopHost, ANoteFadesWithinTwoSeconds) {
  plat::TBitmap picture(640, 640);
  umain::TToast toast;
  toast.Show("Music off", 1000);
  auto band = [&](std::int64_t at) {
    plat::TBitmap out;
    toast.Compose(picture, at, out);
    long long sum = 0;
    for (int y = 574; y < 608; ++y) {
      for (int x = 90; x < 550; ++x) sum += out.Pixel(x, y) & 0xFF;
    }
    return sum;
  };
  const long long full = band(1000), fading = band(2800), gone = band(3000);
  EXPECT_GT(full, 0);
  EXPECT_GT(full, fading);
  EXPECT_GT(fading, 0);
  EXPECT_EQ(gone, 0);
  EXPECT_TRUE(toast.Visible(2999));
  EXPECT_FALSE(toast.Visible(3000));
}

TEST(LoopHost, TheScreenshotKeySavesThePictureAmongThePlayersPictures) {
  LoopRun run;
  const std::string pictures = (run.folder.path / "pictures").string();
  ::setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
  TTestHost host(4, [](long long beat) {
    TTestHost::Beat b;
    b.input.Set(Action::Screenshot, beat == 2);
    return b;
  });
  TShellLoop loop(host, run.io, *run.scores, {});
  testing::internal::CaptureStdout();
  loop.Run();
  const std::string said = testing::internal::GetCapturedStdout();
  ::unsetenv("XDG_PICTURES_DIR");
  int pngs = 0;
  for (const auto& e : fs::directory_iterator(fs::path(pictures) / "Skylance")) pngs += e.path().extension() == ".png";
  EXPECT_EQ(pngs, 1);
  EXPECT_EQ(said.rfind("screenshot saved: " + pictures + "/Skylance/skylance_", 0), 0u) << said;
}

}  // namespace
