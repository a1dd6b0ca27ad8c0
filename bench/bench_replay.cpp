// What recording costs a pass: the state hash of a busy frame, and the
// recorder's per-pass append with the demo pilot's rhythm of inputs (no two
// passes alike, so nothing folds). And what verifying costs: the embedded
// demo replayed with every state check compared, as --verify does it, with
// and without the pixel work; and what checking a kept best costs when a
// game ends below it: the demo's 9000 frames played as one game that is then
// quit, replayed to its score.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "UMain/app/kept_replays.h"
#include "UMain/app/driven_host.h"
#include "UMain/app/loop.h"
#include "UMain/record/input_script.h"
#include "UMain/record/replay.h"
#include "platform/system/embedded.h"
#include "support/autopilot.h"

namespace {

// A game well into its first stage's closing fight, the field full.
struct Busy {
  std::int64_t now = 0;
  umain::TShell formShell{now, {}};
  umain::TForm1& form = formShell.Form();

  Busy() {
    plat::InputSnapshot start;
    start.Set(plat::Action::Fire, true);
    formShell.Pass(now += 20, start);
    form.engine()->jiki()->setHp(1e12);  // so the moment comes whatever happens
    for (int f = 0; f < 4400; ++f) formShell.Pass(now += 20, testsupport::Autopilot(*form.engine(), f));
  }
};

void BM_StateHash(benchmark::State& state) {
  static Busy busy;
  const stg::TEngine& e = *busy.form.engine();
  for (auto _ : state) benchmark::DoNotOptimize(umain::StateHash(busy.form, e));
  state.counters["sprites"] = e.count();
}
BENCHMARK(BM_StateHash)->Unit(benchmark::kMicrosecond);

void BM_RecordPass(benchmark::State& state) {
  auto rec = std::make_unique<umain::TRecorder>("2026-01-01T00:00:00");
  umain::PassResult r;
  r.frame = true;
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    plat::InputSnapshot in;
    in.Set(plat::Action::Fire, frame % 2 == 1);
    in.Set(plat::Action::Left, frame % 50 < 20);
    rec->Record(in, r, frame, 0x1234);
  }
  state.counters["bytes/pass"] =
      benchmark::Counter(static_cast<double>(rec->Text().size()) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RecordPass);

// Arg 0: as --verify runs (no pixels); 1: every frame drawn.
void BM_VerifyDemo(benchmark::State& state) {
  const auto bytes = plat::EmbeddedAsset("demo");
  const std::string text(bytes.begin(), bytes.end());
  long long frames = 0, verified = 0;
  for (auto _ : state) {
    std::istringstream in(text);
    umain::InputScript script(in, "demo");
    umain::Io io;
    io.verifier = std::make_unique<umain::TVerifier>("demo");
    umain::TVerifier& verifier = *io.verifier;
    script.SetCheckHandler([&](const umain::StateCheck& c) { verifier.Expect(c); });
    script.CheckAll();
    // As --verify runs it: the shell's own loop, the recording at the keys.
    umain::TDrivenHost host([&](long long) { return script.Next(); });
    umain::LoopSetup setup;
    setup.attract = false;
    setup.drawEveryFrame = state.range(0) == 1;
    umain::ScoreKeeper scores(std::nullopt);
    umain::TShellLoop loop(host, io, scores, std::move(setup));
    loop.Run();
    if (verifier.Failure()) throw std::runtime_error(*verifier.Failure());
    frames = loop.Frames();
    verified = verifier.Verified();
  }
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["checks"] = static_cast<double>(verified);
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(frames) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// The demo's inputs played as a player's game that ends by quitting, kept
// as KeepReplay keeps it.
std::string KeptDemoGame() {
  const auto bytes = plat::EmbeddedAsset("demo");
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  umain::InputScript script(in, "demo");
  std::int64_t now = 0;
  umain::TShell shell(now, {});
  umain::TForm1& form = shell.Form();
  umain::TRecorder recorder("2026-01-01T00:00:00");
  form.AfterFrame = [&](const stg::TEngine& e) { recorder.CaptureFrame(form, e); };
  int score = -1;
  form.OnGameEnd = [&](const umain::GameResult& g) { score = g.score; };
  plat::InputSnapshot pause, quit;
  pause.Set(plat::Action::Pause, true);
  quit.Set(plat::Action::QuitToTitle, true);
  std::optional<plat::InputSnapshot> next;
  while ((next = script.Next())) recorder.Record(*next, shell.Pass(now += 20, *next));
  recorder.Record({}, shell.Pass(now += 20, {}));
  recorder.Record(pause, shell.Pass(now += 20, pause));
  recorder.Record(quit, shell.Pass(now += 20, quit));
  if (score < 0) throw std::runtime_error("the demo game did not end");
  return "# score " + std::to_string(score) + "\n" + recorder.GameText();
}

void BM_VerifyKeptBest(benchmark::State& state) {
  static const std::string kept = KeptDemoGame();
  long long passes = 0;
  for (auto _ : state) {
    const umain::KeptGame g = umain::ReplayKeptGame(kept, "best.txt");
    if (!g.score) throw std::runtime_error(g.problem);
  }
  std::istringstream in(kept);
  umain::InputScript script(in, "best.txt");
  while (script.Next()) ++passes;
  state.counters["passes"] = static_cast<double>(passes);
  state.counters["passes/s"] = benchmark::Counter(
      static_cast<double>(passes) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VerifyKeptBest)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

BENCHMARK(BM_VerifyDemo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
