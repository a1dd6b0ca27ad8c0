#include "support/whole_game.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "UMain/app/sound_board.h"
#include "UMain/screens/screen.h"
#include "UMain/shell/form1.h"
#include "platform/audio.h"
#include "platform/text_layout.h"
#include "stg/enemy.h"
#include "stg/script_line.h"
#include "support/autopilot.h"

namespace testsupport {

namespace {

WholeGame Fly() {
  WholeGame g;
  // What the built-in content would report: bad script lines, missing fonts.
  auto keep = [&](std::string_view line) { g.reports.emplace_back(line); };
  stg::TScopedReports scriptReports(keep);
  plat::TTextLayout::ScopedReports fontReports(keep);

  umain::AudioSettings loud;
  loud.musicVolume = loud.effectsVolume = 100;
  std::string warning;
  umain::TSoundBoard board(plat::TAudio::OpenLoopback(&warning), loud);
  if (!warning.empty()) g.boardWarnings.push_back(warning);
  std::int64_t now = 0;
  umain::TShell shell(now, {});
  shell.Start();
  umain::TForm1& form = shell.Form();

  WholeGame::Tally tally;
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
    if (g.looped < 0 && (g.messages.empty() || g.messages.back() != e.PrintString())) {
      g.messages.push_back(e.PrintString());
    }
  };
  // One pass, heard as the player would hear it.
  auto step = [&](const plat::InputSnapshot& in) {
    const umain::PassResult r = shell.Pass(now += umain::kFrameIntervalMs, in);
    if (auto said = board.AfterPass(r, shell)) g.boardWarnings.push_back(*said);
    return r;
  };
  // One pass kept in the record; false once the game has ended.
  auto pass = [&](const plat::InputSnapshot& in) {
    const umain::PassResult r = step(in);
    WholeGame::Pass p;
    p.frame = r.frame;
    p.gameOver = r.gameOver;
    const auto events = r.sounds.Events();
    p.sounds.assign(events.begin(), events.end());
    for (const std::int16_t v : board.RenderPass()) p.peak = std::max(p.peak, std::abs(v / 32768.0));
    g.passes.push_back(std::move(p));
    return !r.gameOver;
  };

  plat::InputSnapshot start;
  start.Set(plat::Key::Space, true);
  g.started = step(start).started;
  board.RenderPass();
  if (!g.started) return g;
  stg::TEngine& engine = *form.engine();
  engine.jiki()->setHp(1e9);

  int stage = 0;
  for (int frame = 0; frame < 40000 && g.looped < 0; ++frame) {
    if (!pass(Autopilot(engine, frame))) return g;
    if (form.StageReached() != stage) {
      stage = form.StageReached();
      g.stages.push_back({frame, stage, board.Audio().MusicTrack(), board.StageTrack(stage)});
      if (stage == 4) g.looped = frame;
    }
  }
  if (g.looped < 0) return g;
  g.tally = tally;
  g.score = engine.Score();
  g.shotLevel = engine.jiki()->ShotLevel();

  engine.jiki()->setHp(3);
  for (int i = 0; i < 5000; ++i) {
    if (!pass(IntoFire(engine, static_cast<long long>(g.passes.size())))) {
      g.over = static_cast<int>(g.passes.size()) - 1;
      break;
    }
  }
  if (g.over < 0) return g;
  for (int i = 0; i < 150; ++i) pass({});
  return g;
}

}  // namespace

const WholeGame& TheWholeGame() {
  static const WholeGame game = Fly();
  return game;
}

}  // namespace testsupport
