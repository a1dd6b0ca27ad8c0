#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "stg.engine/engine.h"
#include "stg/bullet.h"
#include "stg/script_line.h"

namespace {

using stg::TEngine;
using stg::TSprite;

int CountNamed(const TEngine& e, const std::string& cls) {
  int n = 0;
  for (int i = 0; i < e.count(); ++i) n += cls == e.getChild(i).ClassName();
  return n;
}

// Collects what the game reports while it lives, each fault once.
struct Told {
  std::vector<std::string> lines;
  stg::TScopedReports scope{[this](std::string_view line) { lines.emplace_back(line); }};
};

// An engine running `lines` instead of the built-in stages.
struct Scripted {
  TEngine e;
  explicit Scripted(std::vector<std::string> lines) { e.SetSenario(std::move(lines)); }
  // Runs the script for frames until `done`, returning the frame it held in.
  int RunUntil(const std::function<bool()>& done, int limit = 1000) {
    for (int frame = 1; frame <= limit; ++frame) {
      e.DoSenario();
      if (done()) return frame;
    }
    return -1;
  }
};

// What a stage script makes happen: the message line changing, an actor
// appearing (its class and point), the enemy bullets being cleared, a stage
// reached; each with the frame it happened in. Events of one frame are kept in text order,
// since nothing outside the script shows their order within the frame.
using Timeline = std::vector<std::pair<int, std::string>>;

Timeline InOrder(Timeline t) {
  std::sort(t.begin(), t.end());
  return t;
}

// Plays the engine's script alone (no moves, no hits) and records what it
// makes happen. Every actor is taken away in the frame it appears, so a wait
// for enemies to leave holds for one frame only; an enemy bullet stands
// ready in every frame to show the clearing. Stops in the frame in which the
// message `last` appears for the `times`-th time, or after `limit` frames.
Timeline Play(TEngine& e, const std::string& last, int times, int limit = 20000) {
  Timeline got;
  std::string message = e.PrintString();
  TSprite* bullet = &TSprite::Create<stg::TBullett>(e, stg::DepthBullet);
  int seen = 0;
  int stage = e.StageReached();
  for (int frame = 1; frame <= limit && seen < times; ++frame) {
    e.DoSenario();
    if (e.StageReached() != stage) {
      stage = e.StageReached();
      got.emplace_back(frame, "stage " + std::to_string(stage));
    }
    bool cleared = true;
    for (int i = e.count() - 1; i >= 0; --i) {
      TSprite& c = e.getChild(i);
      if (&c == bullet) cleared = false;
      if (c.kind() == stg::KindEnemy || c.kind() == stg::KindItem) {
        got.emplace_back(frame, std::string(c.ClassName()) + " at " + std::to_string(static_cast<int>(c.point().X)) +
                                    "," + std::to_string(static_cast<int>(c.point().Y)));
        c.Free();
      }
    }
    if (cleared) {
      got.emplace_back(frame, "enemy bullets cleared");
      bullet = &TSprite::Create<stg::TBullett>(e, stg::DepthBullet);
    }
    if (e.PrintString() != message) {
      message = e.PrintString();
      got.emplace_back(frame, "message \"" + message + "\"");
      if (message == last) ++seen;
    }
  }
  return InOrder(got);
}

// The timeline a script should make, built from what happens when.
class Expected {
 public:
  Expected& Say(const std::string& m) { return Note("message \"" + m + "\""); }
  Expected& Enemy(const std::string& cls, int x, int y) {
    return Note(cls + " at " + std::to_string(x) + "," + std::to_string(y));
  }
  Expected& ClearBullets() { return Note("enemy bullets cleared"); }
  Expected& Stage(int n) { return Note("stage " + std::to_string(n)); }
  // A timed wait of n frames reached now: the next line runs n + 1 frames on
  // (a count below 1 counts as 1).
  Expected& Wait(int n) {
    frame_ += std::max(n, 1) + 1;
    return *this;
  }
  // A wait for enemies that leave in the frame they came: it holds one frame
  // and moves on in the next, and the line after it runs a frame later.
  Expected& WaitForThemToLeave() {
    frame_ += 2;
    return *this;
  }
  // "go": its target runs in the next frame.
  Expected& Go() {
    frame_ += 1;
    return *this;
  }
  Timeline Events() const { return InOrder(events_); }

 private:
  Expected& Note(const std::string& what) {
    events_.emplace_back(frame_, what);
    return *this;
  }
  Timeline events_;
  int frame_ = 1;
};

// The first place where two timelines part, with what each has there.
std::string FirstDifference(const Timeline& got, const Timeline& want) {
  auto show = [](const Timeline& t, std::size_t i) {
    return i < t.size() ? "frame " + std::to_string(t[i].first) + ": " + t[i].second : std::string("(nothing)");
  };
  for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
    if (i >= got.size() || i >= want.size() || got[i] != want[i]) {
      return "event " + std::to_string(i) + ": got " + show(got, i) + ", want " + show(want, i);
    }
  }
  return "";
}

// The built-in waves, as the player meets them.
void FileOfFive(Expected& t, const std::string& cls, int x, int apart, int pause) {
  for (int i = 0; i < 4; ++i) t.Enemy(cls, x, -40).Wait(apart);
  t.Enemy(cls, x, -40).Wait(pause);
}

void RowOfSix(Expected& t, const std::string& cls, int pause) {
  for (int x = 20; x <= 520; x += 100) t.Enemy(cls, x, -40);
  t.Wait(pause);
}

void Enemy2Wave(Expected& t) {
  const int xs[] = {10, 110, 220, 320, 420, 520};
  for (int i = 0; i < 5; ++i) t.Enemy("TEnemy2", xs[i], -40).Wait(40);
  t.Enemy("TEnemy2", xs[5], -40).WaitForThemToLeave();
}

// A stage is reached as its message appears.
void Opening(Expected& t, int stage, const std::string& title) {
  t.Stage(stage).Say(title).Wait(200).Say("      ");
}

void Pattern1(Expected& t) {
  FileOfFive(t, "TEnemy1_0", 440, 40, 100);
  FileOfFive(t, "TEnemy1_1", 100, 40, 100);
  FileOfFive(t, "TEnemy1_3", 440, 40, 150);
  FileOfFive(t, "TEnemy1_2", 100, 40, 150);
  RowOfSix(t, "TEnemy1", 150);
  Enemy2Wave(t);
}

void Pattern2(Expected& t) {
  FileOfFive(t, "TEnemy1_0", 440, 40, 100);
  FileOfFive(t, "TEnemy1_1", 100, 40, 100);
  RowOfSix(t, "TEnemy1", 150);
  FileOfFive(t, "TEnemy2_1", 440, 40, 150);
  FileOfFive(t, "TEnemy2_0", 100, 40, 150);
  Enemy2Wave(t);
}

void Pattern3(Expected& t) {
  FileOfFive(t, "TEnemy1_0", 440, 40, 100);
  FileOfFive(t, "TEnemy1_1", 100, 40, 100);
  FileOfFive(t, "TEnemy3_0", 440, 100, 250);
  FileOfFive(t, "TEnemy3_1", 100, 100, 250);
  RowOfSix(t, "TEnemy3_0", 250);
  RowOfSix(t, "TEnemy3_1", 250);
}

// After the boss fight: a pause, the enemy bullets cleared, the power-up.
void Closing(Expected& t, const std::string& clear, bool lastPause) {
  t.Wait(100).ClearBullets().Enemy("TPow", 280, -36).Say(clear).Wait(200).Say("      ");
  if (lastPause) t.Wait(50);
}

TEST(StageScript, BuiltInScriptPlaysItsThreeStagesAndLoops) {
  Expected t;
  Opening(t, 1, "Stage1");
  Pattern1(t);
  Pattern1(t);
  t.Enemy("TEnemy5", 350, -100).WaitForThemToLeave();
  Closing(t, "Stage1 Clear", true);

  Opening(t, 2, "Stage2");
  Pattern2(t);
  Pattern2(t);
  t.Enemy("TEnemy5", 500, -100).Enemy("TEnemy5", 250, -100).WaitForThemToLeave();
  Closing(t, "Stage2 Clear", true);

  Opening(t, 3, "Stage3");
  Pattern3(t);
  Pattern3(t);
  // The armoured file: six from the left, then seven from the right, each
  // group waited out; the points and pauses differ enemy by enemy.
  const struct {
    int x, y, pause;  // pause 0: wait for the group to leave
  } right[] = {{250, -36, 80}, {310, -30, 80}, {370, -40, 70}, {440, -50, 100}, {510, -36, 120}, {580, -50, 0}},
    left[] = {{360, -36, 70}, {300, -30, 60}, {240, -40, 50}, {180, -50, 80},
              {120, -36, 100}, {60, -50, 120},  {0, -45, 0}};
  for (const auto& a : right) {
    t.Enemy("TEnemy4_1", a.x, a.y);
    a.pause ? t.Wait(a.pause) : t.WaitForThemToLeave();
  }
  for (const auto& a : left) {
    t.Enemy("TEnemy4_0", a.x, a.y);
    a.pause ? t.Wait(a.pause) : t.WaitForThemToLeave();
  }
  t.Enemy("TPow", 280, -36).Say("Stage3 Clear").Wait(200).Say("      ").Go();
  t.Stage(4).Say("Stage1");  // and round again, from the first line, counted on

  Told told;
  TEngine e;
  const Timeline got = Play(e, "Stage1", 2);
  EXPECT_EQ(FirstDifference(got, t.Events()), "");
  EXPECT_EQ(got.size(), t.Events().size());
  EXPECT_EQ(e.SCount(), 1);  // the first line ran again and its wait began
  EXPECT_EQ(told.lines, std::vector<std::string>{}) << "every line ran, and none is faulty";

  // The script's own spelling, which plays the same either way: one timed
  // wait carries six blanks in place of seven.
  const auto& s = e.Senario();
  ASSERT_EQ(s.size(), 403u);
  EXPECT_EQ(s[123], "wait:      :100:0:0:0");
  EXPECT_EQ(s[1], "wait:       :200:0:0:0");
  EXPECT_EQ(s[402], "go:         :0:0:0:0");
}

TEST(StageScript, WorkedStartOfAGame) {
  TEngine e;
  for (int frame = 1; frame <= 201; ++frame) {
    e.DoSenario();
    ASSERT_EQ(e.PrintString(), "Stage1") << frame;
    ASSERT_EQ(e.count(), 1) << frame;
  }
  e.DoSenario();  // frame 202
  EXPECT_EQ(e.PrintString(), "      ");
  ASSERT_EQ(e.count(), 2);
  EXPECT_STREQ(e.getChild(1).ClassName(), "TEnemy1_0");
  EXPECT_EQ(e.getChild(1).point(), (stg::TPointF{440, -40}));
  EXPECT_EQ(e.getChild(1).name(), "enemy1");
  for (int frame = 203; frame <= 242; ++frame) e.DoSenario();
  EXPECT_EQ(CountNamed(e, "TEnemy1_0"), 1);
  e.DoSenario();  // frame 243
  EXPECT_EQ(CountNamed(e, "TEnemy1_0"), 2);
}

// A message is heard when it appears; blanking it again is silent.
TEST(StageScript, StageMessagesAreHeardWhenTheyAppear) {
  TEngine e;
  std::vector<std::pair<int, std::string>> heard;
  for (int frame = 1; frame <= 6000; ++frame) {
    e.Sounds().Clear();
    e.DoSenario();
    for (stg::SoundEvent s : e.Sounds().Events()) {
      EXPECT_EQ(s, stg::SoundEvent::Stage) << frame;
      heard.emplace_back(frame, e.PrintString());
    }
  }
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard[0], (std::pair<int, std::string>{1, "Stage1"}));
  for (const auto& [frame, message] : heard) EXPECT_EQ(message.rfind("Stage", 0), 0u) << frame << " " << message;
}

TEST(StageScript, TimedWaitLengths) {
  struct Case {
    const char* wait;
    int nextRunsIn;  // frame in which the line after the wait runs; reached in 1
  } cases[] = {
      {"wait:       :40:0:0:0", 42},
      {"wait:       : 80:0:0:0", 82},
      {"wait:       :0:0:0:0", 3},
      {"wait:       :-5:0:0:0", 3},
      {"wait:       :1:0:0:0", 3},
  };
  for (const auto& c : cases) {
    Scripted s({c.wait, "print:done:0:0:0:0", "wait:       :9999:0:0:0"});
    EXPECT_EQ(s.RunUntil([&] { return s.e.PrintString() == "done"; }), c.nextRunsIn) << c.wait;
  }
}

TEST(StageScript, ConditionalWaitHoldsWhileTheNameIsInTheTree) {
  // Reached with nothing of that name: moves on at once, next line next frame.
  Scripted none({"wait:enemy2:200:0:0:0", "print:done:0:0:0:0", "wait:       :9999:0:0:0"});
  EXPECT_EQ(none.RunUntil([&] { return none.e.PrintString() == "done"; }), 2);

  // The variants carry their family's name, so this waits for the enemy2_0.
  Scripted held({"add:enemy2_0:100:-40:0:0", "wait:enemy2:0:0:0:0", "print:done:0:0:0:0",
                 "wait:       :9999:0:0:0"});
  held.e.DoSenario();
  ASSERT_EQ(held.e.count(), 2);
  for (int i = 0; i < 5; ++i) held.e.DoSenario();
  EXPECT_EQ(held.e.PrintString(), "");
  held.e.getChild(1).Free();  // the enemy leaves the tree
  held.e.DoSenario();  // the wait moves on
  EXPECT_EQ(held.e.PrintString(), "");
  held.e.DoSenario();
  EXPECT_EQ(held.e.PrintString(), "done");
}

TEST(StageScript, NothingAndUnknownsMoveOnInTheSameFrame) {
  Scripted s({"add:enemy9:1:1:0:0", "Wait:       :50:0:0:0", " wait:       :50:0:0:0", "add: enemy1:1:1:0:0",
              "print:seven:1:2:3:4:5:6", "wait:       :9999:0:0:0"});
  s.e.DoSenario();
  EXPECT_EQ(s.e.PrintString(), "seven");
  EXPECT_EQ(s.e.count(), 1);
  EXPECT_EQ(s.e.SCount(), 5);
}

TEST(StageScript, AddPlacesTheActorWithLeadingBlanksInFields) {
  Scripted s({"add:enemy4_0:  0:-45:0:0", "add:pow:280:-36:0:0", "wait:       :9999:0:0:0"});
  s.e.DoSenario();
  ASSERT_EQ(s.e.count(), 3);
  EXPECT_STREQ(s.e.getChild(1).ClassName(), "TEnemy4_0");
  EXPECT_EQ(s.e.getChild(1).point(), (stg::TPointF{0, -45}));
  EXPECT_STREQ(s.e.getChild(2).ClassName(), "TPow");
  EXPECT_EQ(s.e.getChild(2).z(), 0);
}

TEST(StageScript, ClearBulletsTakesEnemyBulletsOnly) {
  Scripted s({"clbullet::0:0:0:0", "print:done:0:0:0:0", "wait:       :9999:0:0:0"});
  for (int i = 0; i < 3; ++i) TSprite::Create<stg::TBullett>(s.e, 5);
  TSprite::Create<stg::TBullet>(s.e, 5);
  TSprite::Create<stg::TBullett3>(s.e, 5);
  s.e.DoSenario();
  EXPECT_EQ(s.e.PrintString(), "done");
  ASSERT_EQ(s.e.count(), 2);
  EXPECT_STREQ(s.e.getChild(0).ClassName(), "TBullet");
  EXPECT_STREQ(s.e.getChild(1).ClassName(), "TJiki");
}

TEST(StageScript, GoRunsItsTargetInTheNextFrame) {
  Scripted s({"print:a:0:0:0:0", "go:   :3:0:0:0", "print:never:0:0:0:0", "print:b:0:0:0:0",
              "wait:       :9999:0:0:0"});
  s.e.DoSenario();
  EXPECT_EQ(s.e.PrintString(), "a");
  EXPECT_EQ(s.e.SCount(), 3);
  s.e.DoSenario();
  EXPECT_EQ(s.e.PrintString(), "b");
}

TEST(StageScript, BadLinesAreReportedOnceAndSkipped) {
  Told told;
  Scripted s({"print:a:0:0", "wait:       :x:0:0:0", "go:   :77:0:0:0", "wait:       :2:0:0:0",
              "print:after:0:0:0:0", "wait:       :9999:0:0:0"});
  for (int i = 0; i < 20; ++i) s.e.DoSenario();
  EXPECT_EQ(s.e.PrintString(), "after");
  EXPECT_EQ(told.lines, (std::vector<std::string>{
                            "stage script, line 0 \"print:a:0:0\": fewer than six fields; line skipped",
                            "stage script, line 1 \"wait:       :x:0:0:0\": field 3 is not an integer; line skipped",
                            "stage script, line 2 \"go:   :77:0:0:0\": \"go\" target 77 is not a line; line skipped",
                        }));
}

// A bad line is told when the script reaches it, not before: one never
// reached is never told.
TEST(StageScript, BadLineIsToldWhenReached) {
  Told told;
  Scripted s({"wait:       :3:0:0:0", "print:x:1:2:3:y", "go: :0:0:0:0"});
  s.e.DoSenario();
  EXPECT_TRUE(told.lines.empty());
  for (int i = 0; i < 4; ++i) s.e.DoSenario();
  EXPECT_EQ(told.lines, std::vector<std::string>{
                            "stage script, line 1 \"print:x:1:2:3:y\": field 6 is not an integer; line skipped"});
}

// Any text at all is a script: it plays without a fault of its own and tells
// what it cannot run.
TEST(StageScript, AnyTextIsAcceptedAndEmptyScriptDoesNothing) {
  Told told;
  Scripted empty({});
  empty.e.DoSenario();
  EXPECT_EQ(empty.e.SCount(), 0);
  using namespace std::string_literals;
  Scripted odd({"", ":::::", "add\0x:pow:1:2:3:4"s, "\xff\xfe:\x01:1:1:1:1", "go:x:-1:0:0:0",
                "go:x:2147483647:0:0:0", "wait:\t\n:5:0:0:0"});
  for (int i = 0; i < 20; ++i) odd.e.DoSenario();
  EXPECT_EQ(odd.e.count(), 1);  // nothing was created
  EXPECT_EQ(told.lines.size(), 4u);  // the two short lines and the two "go"s that lead nowhere
}

TEST(StageScript, EndlessChainStopsEachFrameAndGoesOn) {
  Told told;
  Scripted s({"add:enemy1:0:0:0:0", "print:x:0:0:0:0", "add:pow:0:0:0:0"});
  s.e.DoSenario();
  const int afterOne = s.e.count();
  s.e.DoSenario();
  s.e.DoSenario();
  // Each frame runs the script's length and one more line, then stops.
  EXPECT_EQ(afterOne, 1 + 3);
  EXPECT_EQ(s.e.count(), 1 + 3 + 2 + 3);
  EXPECT_EQ(told.lines, std::vector<std::string>{"stage script: a cycle of lines never reaches a wait; it is "
                                                 "stopped after 4 lines in each frame"});
}

// Reports go to the sink in force, each with a memory of its own.
TEST(StageScript, EachSinkHearsEachFaultOnce) {
  const std::vector<std::string> script = {"oops", "wait:       :9999:0:0:0"};
  Told outer;
  {
    Told inner;
    Scripted s(script);
    for (int i = 0; i < 3; ++i) s.e.DoSenario();
    EXPECT_EQ(inner.lines.size(), 1u);
  }
  EXPECT_TRUE(outer.lines.empty());
  Scripted again(script);
  again.e.DoSenario();
  again.e.DoSenario();
  EXPECT_EQ(outer.lines.size(), 1u);  // a fresh sink hears it again
}

}  // namespace
