// Whole games through the shell: an autopilot flies an unbreakable ship
// through the three stages and back to the first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "UMain/record/trace.h"
#include "UMain/screens/screen.h"
#include "UMain/shell/form1.h"
#include "support/autopilot.h"
#include "support/whole_game.h"

namespace {

using plat::InputSnapshot;
using plat::Action;

// The traced state of every frame of a game whose unbreakable ship flies
// into the enemies' fire, as the trace writes it. `draws` composes the
// picture that many times after each pass.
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
  formShell.Pass(now += 20, [] { InputSnapshot i; i.Set(Action::Fire, true); return i; }());
  form.engine()->jiki()->setHp(1e9);
  for (int frame = 0; frame < frames; ++frame) {
    formShell.Pass(now += 20, testsupport::IntoFire(*form.engine(), frame));
    plat::TBitmap picture(640, 640);
    for (int d = 0; d < draws; ++d) form.engine()->DoDraw(picture);
  }
  return out;
}

// The three stages cleared by the autopilot, with an unbreakable ship.
TEST(WholeGame, AutopilotClearsThreeStagesAndLoops) {
  const testsupport::WholeGame& game = testsupport::TheWholeGame();
  ASSERT_TRUE(game.started);
  ASSERT_GE(game.looped, 0) << "still running after " << game.passes.size() << " frames";
  for (int i = 0; i <= game.looped; ++i) {
    const auto& pass = game.passes[static_cast<std::size_t>(i)];
    ASSERT_TRUE(pass.frame && !pass.gameOver) << "pass " << i;
  }

  std::vector<std::string> stages;
  for (const std::string& m : game.messages) {
    if (m.find_first_not_of(' ') != std::string::npos) stages.push_back(m);
  }
  EXPECT_EQ(stages, (std::vector<std::string>{"Stage1", "Stage1 Clear", "Stage2", "Stage2 Clear", "Stage3",
                                              "Stage3 Clear", "Stage1"}));
  EXPECT_EQ(game.score, game.tally.score);
  auto killed = [&](const char* cls) { return game.tally.killed.count(cls) ? game.tally.killed.at(cls) : 0; };
  EXPECT_EQ(killed("TEnemy5"), 3) << "the large enemies must be destroyed, not outlived";
  EXPECT_EQ(killed("TEnemy4_0") + killed("TEnemy4_1"), 13);
  EXPECT_EQ(game.tally.collected, 3);
  EXPECT_EQ(game.shotLevel, 3);
  EXPECT_EQ(game.reports, std::vector<std::string>{}) << "the built-in content reports nothing";
  std::printf("whole game: %d frames, score %lld\n", game.looped + 1, game.score);
}

// The ship's hit points as a traced frame gives them.
std::string ShipHp(const std::string& frame) {
  const std::size_t ship = frame.find("\"class\":\"TJiki\"");
  const std::size_t hp = frame.find("\"hp\":", ship);
  if (ship == std::string::npos || hp == std::string::npos) return {};
  return frame.substr(hp, frame.find(',', hp) - hp);
}

// Drawing only reads the game: the same game, frame for frame, whether no
// frame's picture is composed or each twice. Flown into the fire, its first
// few hundred frames hold every step drawing once took: the layers
// scrolling, enemies hit and exploding, the ship hit and flashing.
TEST(WholeGame, SameGameHoweverOftenItIsDrawn) {
  constexpr int kFrames = 500;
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

  const auto exploding = [](const std::string& f) { return f.find("\"dead\":1") != std::string::npos; };
  EXPECT_TRUE(std::any_of(games[0].begin(), games[0].end(), exploding)) << "no explosion in the frames compared";
  EXPECT_NE(ShipHp(games[0].back()), ShipHp(games[0].front())) << "no hit on the ship in the frames compared";
}

}  // namespace
