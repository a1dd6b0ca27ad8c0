// A whole game through the shell: an autopilot flies an unbreakable ship
// through the three stages and back to the first.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "UMain/screens/screen.h"
#include "UMain/shell/form1.h"
#include "platform/text_layout.h"
#include "UMain/record/trace.h"
#include "stg/enemy.h"
#include "stg/script_line.h"
#include "support/autopilot.h"

namespace {

using plat::InputSnapshot;
using plat::Key;

struct Tally {
  long long score = 0;                 // sum of the scores of what was destroyed
  std::map<std::string, int> killed;   // by class
  int collected = 0;                   // power-up items
};

// The traced state of every frame of a whole game, as the trace writes it.
// `draws` composes the picture that many times after each pass.
std::vector<std::string> FramesOf(umain::TShell& formShell, std::int64_t& now, int frames, int draws = 0) {
  umain::TForm1& form = formShell.Form();
  std::ostringstream sink;
  umain::TraceWriter trace(sink, "test");
  std::vector<std::string> out;
  form.AfterFrame = [&](const stg::TEngine& e) {
    trace.CaptureFrame(form, e);
    umain::PassResult r;
    r.frame = true;
    trace.WritePass(0, r);
    out.push_back(sink.str());
    sink.str("");
  };
  formShell.Pass(now += 20, [] { InputSnapshot i; i.Set(Key::Space, true); return i; }());
  form.engine()->jiki()->setHp(1e9);
  for (int frame = 0; frame < frames; ++frame) {
    formShell.Pass(now += 20, testsupport::Autopilot(*form.engine(), frame));
    plat::TBitmap picture(640, 640);
    for (int d = 0; d < draws; ++d) form.engine()->DoDraw(picture);
  }
  return out;
}

TEST(WholeGame, AutopilotClearsThreeStagesAndLoops) {
  std::int64_t now = 0;
  umain::TShell formShell(now, {});
  formShell.Start();
  umain::TForm1& form = formShell.Form();
  Tally tally;
  std::vector<std::string> messages;

  // Whatever collision turned to exploding in a frame has drawn the first
  // explosion image in that frame's draw pass, and only that one: it is the
  // one sprite with explosion counter 1 after the frame. Enemies created and
  // shot down in the same frame count too.
  form.AfterFrame = [&](const stg::TEngine& e) {
    for (int i = 0; i < e.count(); ++i) {
      auto& s = static_cast<const stg::TImgSprite&>(e.getChild(i));
      if (s.dead() != 1 || s.DeadFrame() != 1) continue;
      if (s.kind() == 4) {
        ++tally.collected;
      } else if (s.kind() == 2) {
        tally.score += s.Score();
        ++tally.killed[s.ClassName()];
      }
    }
    if (messages.empty() || messages.back() != e.PrintString()) messages.push_back(e.PrintString());
  };

  // What the built-in content would report: bad script lines, missing fonts.
  std::vector<std::string> reports;
  auto keep = [&](std::string_view line) { reports.emplace_back(line); };
  stg::TScopedReports scriptReports(keep);
  plat::TTextLayout::ScopedReports fontReports(keep);
  ASSERT_TRUE(formShell.Pass(now += 20, [] { InputSnapshot i; i.Set(Key::Space, true); return i; }()).started);
  stg::TEngine* engine = form.engine();
  engine->jiki()->setHp(1e9);  // unbreakable for this test

  int frame = 0;
  bool looped = false;
  for (; frame < 40000 && !looped; ++frame) {
    const umain::PassResult r = formShell.Pass(now += 20, testsupport::Autopilot(*engine, frame));
    ASSERT_TRUE(r.frame);
    ASSERT_FALSE(r.gameOver);
    looped = messages.size() > 1 && messages.back() == "Stage1";
  }
  ASSERT_TRUE(looped) << "still running after " << frame << " frames";

  std::vector<std::string> stages;
  for (const std::string& m : messages) {
    if (m.find_first_not_of(' ') != std::string::npos) stages.push_back(m);
  }
  EXPECT_EQ(stages, (std::vector<std::string>{"Stage1", "Stage1 Clear", "Stage2", "Stage2 Clear", "Stage3",
                                              "Stage3 Clear", "Stage1"}));
  EXPECT_EQ(engine->Score(), tally.score);
  EXPECT_EQ(tally.killed["TEnemy5"], 3) << "the large enemies must be destroyed, not outlived";
  EXPECT_EQ(tally.killed["TEnemy4_0"] + tally.killed["TEnemy4_1"], 13);
  EXPECT_EQ(tally.collected, 3);
  EXPECT_EQ(engine->jiki()->ShotLevel(), 3);
  EXPECT_EQ(reports, std::vector<std::string>{}) << "the built-in content reports nothing";
  std::printf("whole game: %d frames, score %d\n", frame, engine->Score());
}

// Drawing only reads the game: the same game, frame for frame, whether no
// frame's picture is composed or each twice.
TEST(WholeGame, SameGameHoweverOftenItIsDrawn) {
  constexpr int kFrames = 3000;
  std::vector<std::string> games[2];
  for (int i = 0; i < 2; ++i) {
    std::int64_t now = 0;
    umain::TShell formShell(now, {});
    formShell.Start();
    games[i] = FramesOf(formShell, now, kFrames, 2 * i);
  }
  ASSERT_EQ(games[0].size(), static_cast<std::size_t>(kFrames));
  ASSERT_EQ(games[1].size(), games[0].size());
  for (std::size_t i = 0; i < games[0].size(); ++i) ASSERT_EQ(games[1][i], games[0][i]) << "frame " << i + 1;
}

}  // namespace
