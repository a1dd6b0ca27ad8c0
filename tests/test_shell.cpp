#include <gtest/gtest.h>

#include "UMain/form1.h"

namespace {

using plat::InputSnapshot;
using plat::Key;
using umain::PassResult;
using umain::TForm1;

InputSnapshot Keys(std::initializer_list<Key> keys) {
  InputSnapshot in;
  for (Key k : keys) in.Set(k, true);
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
  TForm1 form{now};
  Shell() { form.TimerOnCreateTimer(); }
  PassResult Pass(const InputSnapshot& in = {}) {
    now += 20;
    return form.idle(now, in);
  }
  void Start() {
    ASSERT_TRUE(Pass(Keys({Key::Space})).started);
  }
  stg::TJiki& ship() { return *form.engine()->jiki(); }
};

TEST(ShellClock, FramesComeOnlyTwentyMillisecondsApart) {
  Shell s;
  s.Start();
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
    const PassResult r = s.form.idle(c.at, {});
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
      {"space", Keys({Key::Space}), true},
      {"return", Keys({Key::Return}), true},
      {"arrow", Keys({Key::Up}), false},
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
  s.Start();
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
      {"up and down: down wins", Keys({Key::Up, Key::Down}), 0, 4},
      {"left and right: right wins", Keys({Key::Left, Key::Right}), 4, 0},
      {"keypad", Keys({Key::Numpad8, Key::Numpad4}), -4, -4},
      {"keypad 2 and 6", Keys({Key::Numpad2, Key::Numpad6}), 4, 4},
      {"centred stick leaves keys", [] { auto i = Joy(32768, 32768, 0); i.Set(Key::Right, true); return i; }(), 4, 0},
      {"stick left beats right key", [] { auto i = Joy(19660, 32768, 0); i.Set(Key::Right, true); return i; }(), -4, 0},
      {"x 19661: keys decide", Joy(19661, 32768, 0), 0, 0},
      {"x 45874: keys decide", Joy(45874, 32768, 0), 0, 0},
      {"x 45875: right", Joy(45875, 32768, 0), 4, 0},
      {"y 19660: up", Joy(32768, 19660, 0), 0, -4},
      {"y 45875: down", Joy(32768, 45875, 0), 0, 4},
  };
  for (const Case& c : cases) {
    Shell s;
    s.Start();
    s.Pass(c.in);
    EXPECT_EQ(s.ship().DirectionX(), c.dx) << c.what;
    EXPECT_EQ(s.ship().DirectionY(), c.dy) << c.what;
  }
}

TEST(ShellInput, FireCounterCountsWhileHeldAndReturnDoesNotFire) {
  Shell s;
  s.Start();
  for (int i = 1; i <= 5; ++i) {
    s.Pass(Keys({Key::Space}));
    EXPECT_EQ(s.ship().Shot(), i);
  }
  s.Pass();
  EXPECT_EQ(s.ship().Shot(), 0);
  s.Pass(Keys({Key::Return}));
  EXPECT_EQ(s.ship().Shot(), 0);
  s.Pass(Joy(32768, 32768, 0x0001));
  EXPECT_EQ(s.ship().Shot(), 1);
  s.Pass(Joy(32768, 32768, 0x0100));  // starts games, never fires
  EXPECT_EQ(s.ship().Shot(), 0);
}

TEST(ShellInput, UnpluggedJoystickForgetsItsButtons) {
  Shell s;
  s.Start();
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

TEST(ShellGameOver, EndsAfterTheExplosionAndRestartsInTheVeryNextPass) {
  Shell s;
  s.Start();
  s.ship().setHp(0);
  s.ship().setDead(1);  // as collision leaves a destroyed ship
  int frames = 0;
  PassResult r;
  do {
    r = s.Pass(Keys({Key::Space}));
    ++frames;
  } while (!r.gameOver && frames < 1000);
  EXPECT_EQ(frames, 201);
  EXPECT_EQ(s.form.engine(), nullptr);
  EXPECT_EQ(s.form.tick(), 0);
  // The clock test passes at once against a zero tick, and fire is held.
  r = s.form.idle(s.now, Keys({Key::Space}));
  EXPECT_TRUE(r.started);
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
