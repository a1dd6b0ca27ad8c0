#include <gtest/gtest.h>

#include <string>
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

// An engine running `lines` instead of the built-in stages.
struct Scripted {
  TEngine e;
  explicit Scripted(std::vector<std::string> lines) { e.Senario() = std::move(lines); }
  // Runs the script for frames until `done`, returning the frame it held in.
  int RunUntil(const std::function<bool()>& done, int limit = 1000) {
    for (int frame = 1; frame <= limit; ++frame) {
      e.DoSenario();
      if (done()) return frame;
    }
    return -1;
  }
};

TEST(StageScript, BuiltInScriptHasItsLinesAndParsesClean) {
  TEngine e;
  const auto& s = e.Senario();
  ASSERT_EQ(s.size(), 403u);
  EXPECT_EQ(s[0], "print:Stage1:0:0:0:0");
  EXPECT_EQ(s[1], "wait:       :200:0:0:0");
  EXPECT_EQ(s[2], "print:      :0:0:0:0");
  EXPECT_EQ(s[130], "print:Stage2:0:0:0:0");
  EXPECT_EQ(s[261], "print:Stage3:0:0:0:0");
  EXPECT_EQ(s[402], "go:         :0:0:0:0");
  EXPECT_EQ(s[123], "wait:      :100:0:0:0");  // the one wait with six blanks
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto f = stg::SplitFields(s[i]);
    ASSERT_GE(f.size(), 6u) << i << ": " << s[i];
    for (int k = 2; k < 6; ++k) EXPECT_TRUE(stg::StrToInt(f[static_cast<std::size_t>(k)])) << i << ": " << s[i];
  }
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
  Scripted s({"print:a:0:0", "wait:       :x:0:0:0", "go:   :77:0:0:0", "wait:       :2:0:0:0",
              "print:after:0:0:0:0", "wait:       :9999:0:0:0"});
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 20; ++i) s.e.DoSenario();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(s.e.PrintString(), "after");
  int lines = 0;
  for (char c : err) lines += c == '\n';
  EXPECT_EQ(lines, 3) << err;
  EXPECT_NE(err.find("line 0 \"print:a:0:0\""), std::string::npos) << err;
  EXPECT_NE(err.find("line 1 \"wait:       :x:0:0:0\""), std::string::npos) << err;
  EXPECT_NE(err.find("line 2 \"go:   :77:0:0:0\""), std::string::npos) << err;
}

TEST(StageScript, EndlessChainStopsEachFrameAndGoesOn) {
  Scripted s({"add:enemy1:0:0:0:0", "print:x:0:0:0:0", "add:pow:0:0:0:0"});
  ::testing::internal::CaptureStderr();
  s.e.DoSenario();
  const int afterOne = s.e.count();
  s.e.DoSenario();
  s.e.DoSenario();
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Each frame runs the script's length and one more line, then stops.
  EXPECT_EQ(afterOne, 1 + 3);
  EXPECT_EQ(s.e.count(), 1 + 3 + 2 + 3);
  EXPECT_NE(err.find("never reaches a wait"), std::string::npos) << err;
}

}  // namespace
