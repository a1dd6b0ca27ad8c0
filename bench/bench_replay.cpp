// What recording costs a pass: the state hash of a busy frame, and the
// recorder's per-pass append with the demo pilot's rhythm of inputs (no two
// passes alike, so nothing folds).
#include <benchmark/benchmark.h>

#include <memory>

#include "UMain/form1.h"
#include "UMain/replay.h"
#include "support/autopilot.h"

namespace {

// A game well into its first stage's closing fight, the field full.
struct Busy {
  std::int64_t now = 0;
  umain::TForm1 form{now};

  Busy() {
    form.SetDrawPixels(false);
    plat::InputSnapshot start;
    start.Set(plat::Key::Space, true);
    form.idle(now += 20, start);
    form.engine()->jiki()->setHp(1e12);  // so the moment comes whatever happens
    for (int f = 0; f < 4400; ++f) form.idle(now += 20, testsupport::Autopilot(*form.engine(), f));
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
    in.Set(plat::Key::Space, frame % 2 == 1);
    in.Set(plat::Key::Left, frame % 50 < 20);
    rec->Record(in, r, frame, 0x1234);
  }
  state.counters["bytes/pass"] =
      benchmark::Counter(static_cast<double>(rec->Text().size()) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RecordPass);

}  // namespace
