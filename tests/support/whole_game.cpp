/*
 * Plays one game without a window and records it for the tests. Fly drives the shell on a
 * simulated clock through two nested lambdas: step runs a pass and hands its result to the sound
 * board, and pass also renders, logs and weighs the mix. Meanwhile the form's AfterFrame hook
 * fills the tally and the messages. An early return leaves the later fields at their defaults, so
 * -1 in looped or over tells how far the flight came. TheWholeGame keeps the single result.
 */
#include "support/whole_game.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include <ebur128.h>

#include "UMain/app/sound_board.h"
#include "UMain/screens/screen.h"
#include "UMain/shell/form1.h"
#include "platform/sound/audio.h"
#include "platform/text/text_layout.h"
#include "stg/enemy.h"
#include "stg/script_line.h"
#include "support/autopilot.h"

namespace testsupport {

namespace {

WholeGame Fly() {
  WholeGame g;
  // What the built-in content would report: bad script lines, missing fonts.
  auto keep = [&](std::string_view line) { g.reports.emplace_back(line); };
  // Both scopes open before the shell is built and last until Fly returns, so reports made during
  // its construction are kept too.
  stg::TScopedReports scriptReports(keep);
  plat::TTextLayout::ScopedReports fontReports(keep);

  std::string warning;
  umain::TSoundBoard board(plat::TAudio::OpenLoopback(&warning), umain::AudioSettings{});
  std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> meter(
      ebur128_init(2, plat::TAudio::kRate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK),
      [](ebur128_state* m) { ebur128_destroy(&m); });
  double ll = 0, rr = 0, lr = 0;
  // Every pass's mix goes to the meter and the correlation's sums.
  auto weigh = [&](std::span<const std::int16_t> mix) {
    ebur128_add_frames_short(meter.get(), mix.data(), mix.size() / 2);
    for (std::size_t i = 0; i + 1 < mix.size(); i += 2) {
      const double l = mix[i], r = mix[i + 1];
      ll += l * l;
      rr += r * r;
      lr += l * r;
    }
  };
  if (!warning.empty()) g.boardWarnings.push_back(warning);
  std::int64_t now = 0;
  umain::TShell shell(now, {});
  shell.Start();
  umain::TForm1& form = shell.Form();

  WholeGame::Tally tally;
  form.AfterFrame = [&](const stg::TEngine& e) {
    for (int i = 0; i < e.count(); ++i) {
      auto& s = static_cast<const stg::TImgSprite&>(e.getChild(i));
      // DeadFrame is 1 after just one frame of an explosion, so a sprite counts once; testing for
      // DeadExploding alone would count it again every frame.
      if (s.dead() != stg::DeadExploding || s.DeadFrame() != 1) continue;
      if (s.kind() == stg::KindItem) {
        ++tally.collected;
      } else if (s.kind() == stg::KindEnemy) {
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
    const std::span<const std::int16_t> mix = board.RenderPass();
    for (const std::int16_t v : mix) p.peak = std::max(p.peak, std::abs(v / 32768.0));
    weigh(mix);
    g.passes.push_back(std::move(p));
    return !r.gameOver;
  };

  plat::InputSnapshot start;
  start.Set(plat::Action::Fire, true);
  g.started = step(start).started;
  // The starting pass is weighed but not recorded, so passes[0] is the one flown as frame 0 below.
  weigh(board.RenderPass());
  if (!g.started) return g;
  stg::TEngine& engine = *form.engine();
  engine.jiki()->setHp(1e9);

  int stage = 0;
  for (int frame = 0; frame < 40000 && g.looped < 0; ++frame) {
    if (!pass(Autopilot(engine, frame))) return g;
    if (form.StageReached() != stage) {
      stage = form.StageReached();
      // The local stage starts at 0, so the first stage is recorded as a change too; at 4 the
      // three stages have been flown and the first is back.
      g.stages.push_back({frame, stage, board.Audio().MusicTrack(), board.StageTrack(stage)});
      if (stage == 4) g.looped = frame;
    }
  }
  if (g.looped < 0) return g;
  // Copied here because the hook goes on counting through the mortal part.
  g.tally = tally;
  g.score = engine.Score();
  g.shotLevel = engine.jiki()->ShotLevel();

  engine.jiki()->setHp(3);
  for (int i = 0; i < 5000; ++i) {
    if (!pass(IntoFire(engine, static_cast<long long>(g.passes.size())))) {
      // The final pass is already stored: with 20001 recorded, its index is 20000.
      g.over = static_cast<int>(g.passes.size()) - 1;
      break;
    }
  }
  if (g.over < 0) return g;
  for (int i = 0; i < 150; ++i) pass({});
  double lufs = 0, left = 0, right = 0;
  if (ebur128_loudness_global(meter.get(), &lufs) == EBUR128_SUCCESS) g.mix.lufs = lufs;
  if (ebur128_true_peak(meter.get(), 0, &left) == EBUR128_SUCCESS &&
      ebur128_true_peak(meter.get(), 1, &right) == EBUR128_SUCCESS) {
    // The floor keeps the logarithm finite: silence gives 20 * -10 = -200.
    g.mix.truePeakDb = 20 * std::log10(std::max({left, right, 1e-10}));
  }
  // A silent side would make the divisor zero, so the default stays. Level alone does not lower
  // the result: a right side at half the left gives sums in the ratio 4, 1 and 2, and 2 / sqrt(4 *
  // 1) = 1.
  if (ll > 0 && rr > 0) g.mix.correlation = lr / std::sqrt(ll * rr);
  return g;
}

}  // namespace

const WholeGame& TheWholeGame() {
  static const WholeGame game = Fly();
  return game;
}

}  // namespace testsupport
