#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "UMain/files/scores.h"
#include "UMain/screens/options_screen.h"
#include "UMain/screens/overlay.h"
#include "UMain/screens/screen.h"
#include "UMain/shell/form1.h"
#include "support/autopilot.h"
#include "support/pixels.h"

namespace {

using plat::InputSnapshot;
using plat::Action;
using umain::PassResult;
using umain::TForm1;

InputSnapshot Keys(std::initializer_list<Action> keys) {
  InputSnapshot in;
  for (Action k : keys) in.Set(k, true);
  return in;
}

InputSnapshot Joy(std::uint32_t x, std::uint32_t y, std::uint32_t buttons) {
  InputSnapshot in;
  in.joyOk = true;
  in.joy = {x, y, 0, buttons};
  return in;
}

// A shell on a hand-driven clock: `Pass` advances it by 20 ms per call.
struct Shell {
  std::int64_t now = 1000;
  umain::TShell formShell;
  TForm1& form = formShell.Form();
  explicit Shell(umain::TShell::Setup setup = {}) : formShell(now, setup) { formShell.Start(); }
  PassResult Pass(const InputSnapshot& in = {}) {
    now += 20;
    return formShell.Pass(now, in);
  }
  // Call it through ASSERT_NO_FATAL_FAILURE: a failure here must stop the
  // test, which would otherwise go on without a game.
  void Start() {
    ASSERT_TRUE(Pass(Keys({Action::Fire})).started);
  }
  stg::TJiki& ship() { return *form.engine()->jiki(); }
};

TEST(ShellClock, FramesComeOnlyTwentyMillisecondsApart) {
  Shell s;
  ASSERT_NO_FATAL_FAILURE(s.Start());
  const std::int64_t t = s.now;
  struct Case {
    std::int64_t at;
    bool frame;
    bool done;
  } cases[] = {
      {t + 19, false, false},  // too early: call again at once
      {t + 20, true, true},    // exactly 20 ms: a frame
      {t + 39, false, false},
      {t + 10, false, false},  // the clock went backwards
      {t + 45, true, true},    // lost time is not made up: next due at 65
      {t + 64, false, false},
      {t + 65, true, true},
  };
  for (const Case& c : cases) {
    const PassResult r = s.formShell.Pass(c.at, {});
    EXPECT_EQ(r.frame, c.frame) << "at +" << c.at - t;
    EXPECT_EQ(r.done, c.done) << "at +" << c.at - t;
  }
  EXPECT_EQ(s.form.GameFrame(), 3);
}

TEST(ShellTitle, StartInputsAndTheirConditions) {
  struct Case {
    const char* what;
    InputSnapshot in;
    bool starts;
  } cases[] = {
      {"nothing", {}, false},
      {"space", Keys({Action::Fire}), true},
      {"return", Keys({Action::Start}), true},
      {"arrow", Keys({Action::Up}), false},
      {"button 1", Joy(32768, 32768, 0x0001), true},
      {"bit 0x100", Joy(32768, 32768, 0x0100), true},
      {"button 4", Joy(32768, 32768, 0x0008), true},
      {"other buttons", Joy(32768, 32768, 0x0006), false},
  };
  for (const Case& c : cases) {
    Shell s;
    const PassResult r = s.Pass(c.in);
    EXPECT_EQ(r.started, c.starts) << c.what;
    EXPECT_FALSE(r.frame) << c.what << ": the starting pass runs no frame";
    EXPECT_EQ(s.form.engine() != nullptr, c.starts) << c.what;
  }
}

TEST(ShellTitle, FirstFrameComesInTheNextPass) {
  Shell s;
  ASSERT_NO_FATAL_FAILURE(s.Start());
  EXPECT_EQ(s.form.GameFrame(), 0);
  EXPECT_TRUE(s.Pass().frame);
  EXPECT_EQ(s.form.GameFrame(), 1);
}

TEST(ShellInput, DirectionsFromKeysAndJoystick) {
  struct Case {
    const char* what;
    InputSnapshot in;
    double dx, dy;
  } cases[] = {
      {"nothing", {}, 0, 0},
      {"up and down: down wins", Keys({Action::Up, Action::Down}), 0, 4},
      {"left and right: right wins", Keys({Action::Left, Action::Right}), 4, 0},
      {"keypad", Keys({Action::KeypadUp, Action::KeypadLeft}), -4, -4},
      {"keypad 2 and 6", Keys({Action::KeypadDown, Action::KeypadRight}), 4, 4},
      {"centred stick leaves keys", [] { auto i = Joy(32768, 32768, 0); i.Set(Action::Right, true); return i; }(), 4, 0},
      {"stick left beats right key", [] { auto i = Joy(19660, 32768, 0); i.Set(Action::Right, true); return i; }(), -4, 0},
      {"x 19661: keys decide", Joy(19661, 32768, 0), 0, 0},
      {"x 45874: keys decide", Joy(45874, 32768, 0), 0, 0},
      {"x 45875: right", Joy(45875, 32768, 0), 4, 0},
      {"y 19660: up", Joy(32768, 19660, 0), 0, -4},
      {"y 45875: down", Joy(32768, 45875, 0), 0, 4},
  };
  for (const Case& c : cases) {
    Shell s;
    ASSERT_NO_FATAL_FAILURE(s.Start());
    s.Pass(c.in);
    EXPECT_EQ(s.ship().DirectionX(), c.dx) << c.what;
    EXPECT_EQ(s.ship().DirectionY(), c.dy) << c.what;
  }
}

TEST(ShellInput, FireCounterCountsWhileHeldAndReturnDoesNotFire) {
  Shell s;
  ASSERT_NO_FATAL_FAILURE(s.Start());
  for (int i = 1; i <= 5; ++i) {
    s.Pass(Keys({Action::Fire}));
    EXPECT_EQ(s.ship().Shot(), i);
  }
  s.Pass();
  EXPECT_EQ(s.ship().Shot(), 0);
  s.Pass(Keys({Action::Start}));
  EXPECT_EQ(s.ship().Shot(), 0);
  s.Pass(Joy(32768, 32768, 0x0001));
  EXPECT_EQ(s.ship().Shot(), 1);
  s.Pass(Joy(32768, 32768, 0x0100));  // starts games, never fires
  EXPECT_EQ(s.ship().Shot(), 0);
}

TEST(ShellInput, UnpluggedJoystickForgetsItsButtons) {
  Shell s;
  ASSERT_NO_FATAL_FAILURE(s.Start());
  s.Pass(Joy(32768, 32768, 0x0008));
  EXPECT_EQ(s.ship().Shot(), 1);
  s.Pass();  // the read fails: button 4 must not go on firing
  EXPECT_EQ(s.ship().Shot(), 0);
  EXPECT_EQ(s.form.JoyInfo().wButtons, 0u);
}

TEST(ShellInput, UnpluggedJoystickDoesNotRestartGames) {
  Shell s;
  s.Pass(Joy(32768, 32768, 0x0008));
  ASSERT_NE(s.form.engine(), nullptr);
  // End that game at once and check the title does not start another from
  // the stale button.
  s.ship().setDead(1);
  s.ship().setDeadFrame(200);
  PassResult r = s.Pass();
  ASSERT_TRUE(r.gameOver);
  EXPECT_FALSE(s.Pass().started);
}

TEST(ShellSounds, AGameIsHeardStartingAndEnding) {
  Shell s;
  auto only = [](const PassResult& r, stg::SoundEvent e) {
    return r.sounds.Events().size() == 1 && r.sounds.Events()[0] == e;
  };
  EXPECT_TRUE(s.Pass().sounds.Empty()) << "the title is silent";
  EXPECT_TRUE(only(s.Pass(Keys({Action::Fire})), stg::SoundEvent::GameStart));
  s.ship().setDead(1);
  s.ship().setDeadFrame(200);
  const PassResult r = s.Pass();
  ASSERT_TRUE(r.gameOver);
  ASSERT_FALSE(r.sounds.Empty());
  EXPECT_EQ(r.sounds.Events().back(), stg::SoundEvent::GameOver);
}

TEST(ShellGameOver, EndsAfterTheExplosionAndRestartsInTheVeryNextPass) {
  Shell s;
  ASSERT_NO_FATAL_FAILURE(s.Start());
  s.ship().setHp(0);
  s.ship().setDead(1);  // as collision leaves a destroyed ship
  int frames = 0;
  PassResult r;
  do {
    r = s.Pass(Keys({Action::Fire}));
    ++frames;
  } while (!r.gameOver && frames < 1000);
  EXPECT_EQ(frames, 201);
  EXPECT_EQ(s.form.engine(), nullptr);
  EXPECT_EQ(s.form.tick(), 0);
  // The clock test passes at once against a zero tick, and fire is held.
  r = s.formShell.Pass(s.now, Keys({Action::Fire}));
  EXPECT_TRUE(r.started);
}

TEST(ShellPause, StopsEveryFrameUntilPressedAgain) {
  Shell s;
  ASSERT_NO_FATAL_FAILURE(s.Start());
  for (int i = 0; i < 3; ++i) s.Pass();
  const int frame = s.form.GameFrame();
  const auto shipAt = s.ship().point();

  PassResult r = s.Pass(Keys({Action::Pause}));
  EXPECT_TRUE(r.paused && r.pausedNow) << "the pass that pauses";
  EXPECT_FALSE(r.frame) << "the pass that pauses runs no frame";
  for (int i = 0; i < 5; ++i) {
    r = s.Pass(Keys({Action::Pause, Action::Left}));  // held on: nothing more
    EXPECT_TRUE(r.paused);
    EXPECT_FALSE(r.pausedNow || r.resumed || r.frame || r.pictureChanged);
  }
  s.Pass();
  EXPECT_EQ(s.form.GameFrame(), frame);
  EXPECT_EQ(s.ship().point().X, shipAt.X);

  r = s.Pass(Keys({Action::Pause}));
  EXPECT_TRUE(r.resumed);
  EXPECT_FALSE(r.frame);
  EXPECT_FALSE(s.formShell.Paused());
  EXPECT_TRUE(s.Pass().frame);
  EXPECT_EQ(s.form.GameFrame(), frame + 1);
}

TEST(ShellPause, WhatWasHeldIsForgottenUntilLetGo) {
  struct Case {
    const char* what;
    InputSnapshot held;  // held through the pause and the resume
    double dx;
    int shot;
  } cases[] = {
      {"fire and left keys", Keys({Action::Fire, Action::Left}), -4, 1},
      {"joystick button 1", Joy(32768, 32768, 0x0001), 0, 1},
      {"joystick button 4", Joy(32768, 32768, 0x0008), 0, 1},
      {"stick pushed right", Joy(65535, 32768, 0), 4, 0},
  };
  for (const Case& c : cases) {
    Shell s;
    ASSERT_NO_FATAL_FAILURE(s.Start());
    s.Pass();
    InputSnapshot withPause = c.held;
    withPause.Set(Action::Pause, true);
    s.Pass(withPause);
    s.Pass(c.held);
    ASSERT_TRUE(s.Pass(withPause).resumed) << c.what;
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(s.Pass(c.held).frame) << c.what;
      EXPECT_EQ(s.ship().DirectionX(), 0) << c.what << ": must not steer by itself";
      EXPECT_EQ(s.ship().Shot(), 0) << c.what << ": must not fire by itself";
    }
    // Let go (a centred stick), then held again: it counts once more.
    InputSnapshot released = c.held.joyOk ? Joy(32768, 32768, 0) : InputSnapshot{};
    s.Pass(released);
    s.Pass(c.held);
    EXPECT_EQ(s.ship().DirectionX(), c.dx) << c.what;
    EXPECT_EQ(s.ship().Shot(), c.shot) << c.what;
  }
}

TEST(ShellPause, QuitEndsOnlyAPausedGameAndReportsItsScore) {
  Shell s;
  std::vector<umain::GameResult> ended;
  s.form.OnGameEnd = [&](const umain::GameResult& g) { ended.push_back(g); };
  EXPECT_FALSE(s.Pass(Keys({Action::QuitToTitle})).quit) << "on the title";
  EXPECT_FALSE(s.Pass(Keys({Action::Pause})).paused) << "on the title";
  ASSERT_NO_FATAL_FAILURE(s.Start());
  EXPECT_TRUE(s.Pass(Keys({Action::QuitToTitle})).frame) << "quit does nothing while playing";
  s.Pass();
  s.Pass(Keys({Action::Pause}));
  const PassResult r = s.Pass(Keys({Action::QuitToTitle, Action::Fire}));
  EXPECT_TRUE(r.quit);
  EXPECT_EQ(s.form.engine(), nullptr);
  EXPECT_FALSE(s.formShell.Paused());
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_TRUE(ended[0].quit);
  EXPECT_EQ(ended[0].stage, 1);
  // Space held since the quit does not start the next game by itself; a
  // new press does.
  s.Pass(Keys({Action::Fire}));
  EXPECT_EQ(s.form.engine(), nullptr);
  s.Pass();
  EXPECT_TRUE(s.Pass(Keys({Action::Fire})).started);
}

// The window losing focus is an action like any other: on the title it
// does nothing, in a game it pauses in its own pass (which runs no frame,
// and in which the pause key resumes nothing), and only the pause key
// resumes. Closing the window ends a game as the quit key would.
TEST(ShellPause, FocusLossPausesAndClosingQuits) {
  Shell s;
  EXPECT_FALSE(s.Pass(Keys({Action::FocusLost})).paused);
  EXPECT_FALSE(s.formShell.Paused());
  EXPECT_FALSE(s.Pass(Keys({Action::Close})).started) << "a window closing starts no game, even with fire held";
  ASSERT_NO_FATAL_FAILURE(s.Start());
  s.Pass();
  PassResult r = s.Pass(Keys({Action::FocusLost, Action::Pause}));
  EXPECT_TRUE(r.paused && r.pausedNow && !r.frame);
  EXPECT_FALSE(r.resumed);
  r = s.Pass(Keys({Action::FocusLost}));
  EXPECT_TRUE(r.paused && !r.pausedNow && !r.resumed) << "a second focus loss in a pause does nothing";
  EXPECT_TRUE(s.Pass(Keys({Action::Pause})).resumed);
  EXPECT_TRUE(s.Pass().frame);

  r = s.Pass(Keys({Action::Close}));
  EXPECT_TRUE(r.quit && !r.frame);
  EXPECT_EQ(s.form.engine(), nullptr);
}

// The pause menu, by its own keys: each row is a pause of a few passes
// (after the pass that paused), and what the game then does. The game's
// keys in a pause (the arrows' Up and Down, Return) move no menu, and a
// pause that never saw a menu key is not named on the trace.
TEST(ShellPause, TheMenuResumesOrQuitsByItsOwnKeys) {
  const struct {
    const char* name;
    std::vector<InputSnapshot> passes;
    const char* item;  // named on the last pass's trace; "" for none
    bool resumed, quit;
  } cases[] = {
      {"Confirm takes Resume, the first item", {{}, Keys({Action::Confirm})}, "resume", true, false},
      {"down, then Confirm opens the options, though the shell has no settings file",
       {Keys({Action::MenuDown}), {}, Keys({Action::Confirm})}, "options", false, false},
      {"down twice, then Confirm quits",
       {Keys({Action::MenuDown}), {}, Keys({Action::MenuDown}), {}, Keys({Action::Confirm})}, "quit", false, true},
      {"up wraps round to quit", {Keys({Action::MenuUp}), Keys({Action::Confirm})}, "quit", false, true},
      {"down three times is back on Resume",
       {Keys({Action::MenuDown}), {}, Keys({Action::MenuDown}), {}, Keys({Action::MenuDown}), Keys({Action::Confirm})},
       "resume", true, false},
      {"Back resumes wherever the cursor is", {Keys({Action::MenuDown}), Keys({Action::Back})}, "options", true, false},
      {"the pad's B resumes too", {Keys({Action::MenuBack})}, "resume", true, false},
      {"P still resumes at once", {Keys({Action::Pause})}, "", true, false},
      {"Q still quits at once", {Keys({Action::MenuDown}), Keys({Action::QuitToTitle})}, "options", false, true},
      {"closing the window quits at once", {Keys({Action::MenuDown}), Keys({Action::Close})}, "options", false, true},
      {"the game's keys move nothing and take nothing",
       {Keys({Action::Down}), {}, Keys({Action::Down}), Keys({Action::Start}), Keys({Action::Up, Action::Fire})}, "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Shell s;
    ASSERT_NO_FATAL_FAILURE(s.Start());
    s.Pass();
    ASSERT_TRUE(s.Pass(Keys({Action::Pause})).pausedNow);
    s.Pass();
    PassResult r;
    for (const InputSnapshot& in : c.passes) r = s.Pass(in);
    EXPECT_EQ(r.resumed, c.resumed);
    EXPECT_EQ(r.quit, c.quit);
    EXPECT_EQ(r.screen, *c.item ? "pause" : "");
    EXPECT_EQ(r.item, c.item);
    EXPECT_EQ(s.form.engine() == nullptr, c.quit);
    if (c.resumed) {
      EXPECT_TRUE(s.Pass().frame) << "frames follow a resume";
    }
  }
}

TEST(ShellStages, CountsEachStageShownAndEndsWithIt) {
  Shell s;
  int stage = -1;
  s.form.OnGameEnd = [&](const umain::GameResult& g) { stage = g.stage; };
  ASSERT_NO_FATAL_FAILURE(s.Start());
  EXPECT_EQ(s.form.StageReached(), 0);
  s.Pass();
  EXPECT_EQ(s.form.StageReached(), 1) << "Stage1 is shown from the first frame";
  s.ship().setDead(1);
  s.ship().setDeadFrame(200);
  ASSERT_TRUE(s.Pass().gameOver);
  EXPECT_EQ(stage, 1);
}

// "GAME OVER" and the score lie over the play from the frame the ship is
// destroyed in to the last of its explosion; the title follows at once.
TEST(ShellGameOver, GameOverShowsFromTheShipsEndToTheGamesEnd) {
  using testsupport::CountPixels;
  namespace go = testsupport::gameover;
  Shell s;
  std::vector<umain::GameResult> ended;
  s.form.OnGameEnd = [&](const umain::GameResult& g) { ended.push_back(g); };
  ASSERT_NO_FATAL_FAILURE(s.Start());
  for (int i = 0; i < 30; ++i) s.Pass();
  s.form.engine()->setScore(1234);
  s.Pass();
  EXPECT_LT(CountPixels(s.formShell.Picture(), go::kWords, testsupport::GameOverRed), 20) << "the ship lives";
  s.ship().setHp(0);
  s.ship().setDead(1);  // as collision leaves a destroyed ship
  int frames = 0;
  PassResult r;
  do {
    r = s.Pass();
    ++frames;
    if (r.gameOver) break;
    if (frames == 1 || frames == 100 || frames == 200) {
      SCOPED_TRACE(frames);
      const plat::TBitmap& pic = s.formShell.Picture();
      EXPECT_GT(CountPixels(pic, go::kWords, testsupport::GameOverRed), 1500);
      EXPECT_GT(CountPixels(pic, go::kScore, testsupport::Cyan), 150) << "the score under it";
      EXPECT_GT(CountPixels(pic, {0, 0, 160, 20}, testsupport::Cyan), 100) << "the score line stays";
    }
  } while (frames < 1000);
  ASSERT_TRUE(r.gameOver);
  EXPECT_EQ(frames, 201);
  EXPECT_EQ(CountPixels(s.formShell.Picture(), go::kWords, testsupport::GameOverRed), 0) << "the title";
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].score, 1234);
  EXPECT_EQ(ended[0].frames, 31 + 201) << "every frame of the game, the ship's end included";
  EXPECT_FALSE(ended[0].quit);
}

TEST(ShellTitle, StageAndTimeAsThePlayerReadsThem) {
  const struct {
    int stage;
    const char* text;
  } stages[] = {{1, "Stage 1"}, {3, "Stage 3"}, {4, "Stage 1 (loop 2)"}, {6, "Stage 3 (loop 2)"}, {7, "Stage 1 (loop 3)"}};
  for (const auto& c : stages) EXPECT_EQ(umain::StageText(c.stage), c.text) << c.stage;
  const struct {
    int frames;
    const char* text;
  } times[] = {{0, "0:00"}, {49, "0:00"}, {50, "0:01"}, {3000, "1:00"}, {3049, "1:00"}, {8950, "2:59"},
               {180000, "60:00"}, {2147483647, "715827:52"}};
  for (const auto& c : times) EXPECT_EQ(umain::PlayTimeText(c.frames), c.text) << c.frames;
}

// The last game on the title: the result above "Press Space", its row of the
// table picked out, "New record" only for the best, no rank for a game the
// table has no place for; the title is recomposed when the result changes.
TEST(ShellTitle, TheLastGamesResultAndItsRow) {
  using testsupport::CountPixels;
  namespace t = testsupport::title;
  const struct {
    const char* name;
    std::vector<int> table;   // the scores in the table, best first
    int score;
    std::optional<int> place;
    bool record;
  } cases[] = {
      {"fourth", {900, 500, 300, 200, 100}, 200, 3, false},
      {"best", {700, 650}, 700, 0, true},
      {"no place", {900, 500}, 0, std::nullopt, false},
      {"no table", {}, 300, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    umain::ScoreTable table;
    for (int score : c.table) ASSERT_TRUE(table.Add({score, std::chrono::year{2026} / 12 / 1, 1}));
    const int version = 1;
    umain::LastGame last;
    umain::TShell::Setup setup;
    setup.scores = &table;
    setup.scoresVersion = &version;
    setup.lastGame = &last;
    Shell s(setup);
    const plat::TBitmap& before = s.formShell.Picture();
    EXPECT_EQ(CountPixels(before, t::kLastGameWords, testsupport::Gold), 0) << "no game yet";
    for (int i = 0; i < static_cast<int>(c.table.size()); ++i) {
      EXPECT_EQ(CountPixels(before, t::RowGap(i), testsupport::RowBar), 0) << "row " << i;
    }
    s.formShell.NoteShown();
    EXPECT_FALSE(s.formShell.PictureChanged());

    last.game = {c.score, 2, true, 3000};
    last.place = c.place;
    ++last.ended;
    EXPECT_TRUE(s.formShell.PictureChanged()) << "a new result";
    const plat::TBitmap& after = s.formShell.Picture();
    EXPECT_GT(CountPixels(after, t::kLastGameWords, testsupport::Gold), 60);
    EXPECT_EQ(CountPixels(after, t::kRecordWords, testsupport::RecordRed) > 40, c.record);
    EXPECT_EQ(CountPixels(after, t::kRankWords, testsupport::Cyan) > 40, c.place.has_value());
    for (int i = 0; i < static_cast<int>(c.table.size()); ++i) {
      const int bar = CountPixels(after, t::RowGap(i), testsupport::RowBar);
      EXPECT_EQ(bar > 200, c.place == i) << "row " << i << ": " << bar;
      EXPECT_TRUE(bar > 200 || bar == 0) << "row " << i << ": " << bar;
    }
  }
}

TEST(ShellPicture, TitleLeavesTheLastRowAndColumnBlack) {
  Shell s;
  const auto& pic = s.form.Picture();
  for (int i = 0; i < 640; i += 7) {
    EXPECT_EQ(pic.Pixel(639, i), 0xFF000000u) << i;
    EXPECT_EQ(pic.Pixel(i, 639), 0xFF000000u) << i;
  }
}

}  // namespace

namespace {

// Settings in memory with the screen shake on or off.
class ShakeSetting : public umain::TSettingsAccess {
 public:
  explicit ShakeSetting(bool on) { s_.display.screenShake = on; }
  const umain::Settings& Current() const override { return s_; }
  void Change(const umain::Settings& now) override { s_ = now; }
  void Keep() override {}

 private:
  umain::Settings s_;
};

// Whether two pictures hold the same pixels.
bool Same(const plat::TBitmap& a, const plat::TBitmap& b) {
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    }
  }
  return true;
}

// A hit on the ship is felt in the picture only: the view shakes (unless
// the player turned it off) and the ship flashes, for a few frames; the
// game's own picture and state are as they would be without.
TEST(ShellHit, AHitShakesTheViewAndFlashesTheShipInThePictureOnly) {
  for (bool shake : {true, false}) {
    SCOPED_TRACE(shake ? "shake on" : "shake off");
    ShakeSetting setting(shake);
    std::int64_t now = 1000;
    umain::TShell shell(now, {nullptr, nullptr, nullptr, false, &setting});
    shell.Start();
    now += 20;
    ASSERT_TRUE(shell.Pass(now, Keys({Action::Fire})).started);
    // Into the enemies' fire until the first hit.
    int hitFrame = 0;
    for (int i = 0; i < 3000 && hitFrame == 0; ++i) {
      now += 20;
      const PassResult r = shell.Pass(now, testsupport::IntoFire(*shell.Form().engine(), i));
      for (stg::SoundEvent e : r.sounds.Events()) {
        if (e == stg::SoundEvent::ShipHit) hitFrame = shell.Form().GameFrame();
      }
    }
    ASSERT_GT(hitFrame, 0) << "the ship was never hit";
    ASSERT_FALSE(Same(shell.Picture(), shell.Form().Picture())) << "the hit's own frame: the ship flashes";
    now += 20;
    shell.Pass(now, {});
    // One frame on the flash blinks off: what differs is the shake alone.
    EXPECT_EQ(Same(shell.Picture(), shell.Form().Picture()), !shake);
    for (int i = 0; i < 12; ++i) {
      now += 20;
      shell.Pass(now, {});
    }
    EXPECT_TRUE(Same(shell.Picture(), shell.Form().Picture())) << "gone a dozen frames later";
  }
}

}  // namespace

namespace {

// A shell on the title with settings of the test's own, a pass at a time.
struct MenuShell {
  ShakeSetting setting{true};
  std::int64_t now = 1000;
  umain::TShell shell{now, {nullptr, nullptr, nullptr, false, &setting}};
  MenuShell() { shell.Start(); }
  PassResult pass(const InputSnapshot& in) {
    now += 20;
    return shell.Pass(now, in);
  }
  // The picture is taken as the loop takes it to show it.
  void shown() {
    shell.Picture();
    shell.NoteShown();
  }
};

// The keys screen draws only when a row moves, a key is awaited or bound,
// and not in the passes between.
TEST(ShellOptions, TheKeysScreenDrawsOnlyWhatChanged) {
  MenuShell m;
  umain::TShell& shell = m.shell;
  auto pass = [&m](const InputSnapshot& in) { return m.pass(in); };
  auto shown = [&m] { m.shown(); };
  pass({});
  pass(Keys({Action::Options}));
  pass({});
  for (int i = 0; i < 5; ++i) {  // down to "Keys and pad"
    pass(Keys({Action::MenuDown}));
    pass({});
  }
  pass(Keys({Action::Confirm}));
  ASSERT_EQ(pass({}).screen, "keys");
  shown();
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(shell.PictureChanged() || pass({}).pictureChanged) << i;
  pass(Keys({Action::Confirm}));
  EXPECT_TRUE(shell.PictureChanged()) << "a key is awaited";
  shown();
  pass({});
  EXPECT_FALSE(shell.PictureChanged());
  InputSnapshot z;
  z.pressedKey = 29;
  pass(z);
  EXPECT_TRUE(shell.PictureChanged()) << "a key was bound";
  shown();
  pass({});
  EXPECT_FALSE(shell.PictureChanged());
}

// The options compose their picture only when a row moves or a value
// changes, from the menu or from outside it (F11 in the window), and the
// picture they keep is the one a fresh composition gives.
TEST(ShellOptions, TheOptionsDrawOnlyWhatChanged) {
  MenuShell m;
  umain::TShell& shell = m.shell;
  ShakeSetting& setting = m.setting;
  auto pass = [&m](const InputSnapshot& in) { return m.pass(in); };
  pass({});
  pass(Keys({Action::Options}));
  ASSERT_EQ(pass({}).screen, "options");
  EXPECT_TRUE(shell.PictureChanged()) << "the options came up";
  shell.Picture();
  shell.NoteShown();
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(pass({}).pictureChanged) << i;
    EXPECT_FALSE(shell.PictureChanged()) << i;
  }

  pass(Keys({Action::MenuDown}));
  EXPECT_TRUE(shell.PictureChanged()) << "a row moved";
  shell.Picture();
  shell.NoteShown();
  pass({});
  pass(Keys({Action::MenuLeft}));
  EXPECT_EQ(setting.Current().audio.effectsVolume, umain::Settings{}.audio.effectsVolume - 10);
  EXPECT_TRUE(shell.PictureChanged()) << "a value changed";
  shell.Picture();
  shell.NoteShown();
  pass({});
  EXPECT_FALSE(shell.PictureChanged());

  umain::Settings outside = setting.Current();
  outside.display.fullscreen = !outside.display.fullscreen;
  setting.Change(outside);
  EXPECT_TRUE(shell.PictureChanged()) << "F11 changed a value the options show";

  // The same settings and row, composed by options that never drew before.
  MenuShell fresh;
  fresh.setting.Change(setting.Current());
  for (const InputSnapshot& in : {InputSnapshot{}, Keys({Action::Options}), InputSnapshot{}, Keys({Action::MenuDown})}) {
    fresh.pass(in);
  }
  EXPECT_TRUE(Same(shell.Picture(), fresh.shell.Picture()));
}

// A game's hit and "GAME OVER" are drawn into pictures the shell keeps: the
// next game draws into the same memory rather than taking more.
TEST(ShellHit, TheNextGameDrawsIntoTheSamePictures) {
  std::int64_t now = 1000;
  umain::TShell shell(now, {});
  shell.Start();
  const umain::TShell::PlayPictures& kept = shell.KeptPlayPictures();
  std::vector<const std::uint32_t*> pixels;
  for (int game = 0; game < 2; ++game) {
    SCOPED_TRACE(game);
    shell.Pass(now += 20, {});
    ASSERT_TRUE(shell.Pass(now += 20, Keys({Action::Fire})).started);
    bool over = false;
    for (int i = 0; i < 20000 && !over; ++i) {
      const PassResult r = shell.Pass(now += 20, testsupport::IntoFire(*shell.Form().engine(), i));
      over = r.gameOver;
      // Drawn as the window would in the frames of a hit and of the ship's end.
      for (stg::SoundEvent e : r.sounds.Events()) {
        if (e == stg::SoundEvent::ShipHit || e == stg::SoundEvent::ShipDestroyed) shell.Picture();
      }
    }
    ASSERT_TRUE(over) << "the ship outlived the enemies' fire";
    ASSERT_FALSE(kept.shaken.Empty());
    ASSERT_FALSE(kept.composed.Empty());
    pixels.push_back(kept.shaken.Row(0));
    pixels.push_back(kept.composed.Row(0));
  }
  EXPECT_EQ(pixels[2], pixels[0]);
  EXPECT_EQ(pixels[3], pixels[1]);
}

}  // namespace
