// The cost of one frame at a busy moment and of the average frame of a whole
// game, each measured against the cost of one 640 x 640 ARGB memcpy in the
// same run, and a full headless game.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include "UMain/app/driven_host.h"
#include "UMain/app/loop.h"
#include "platform/pictures/canvas.h"
#include "stg.engine/engine.h"
#include "stg/catalogue.h"
#include "support/autopilot.h"

namespace {

constexpr std::size_t kPictureBytes = 640 * 640 * 4;

// CPU time of this thread, nanoseconds: the machine is shared, and time
// spent waiting for a core is no part of a frame's cost.
double CpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// CPU nanoseconds for one 640 x 640 ARGB memcpy, the unit frames are told
// in: the median of several batches, so that one batch slowed by a neighbour
// on the machine moves it little.
double MemcpyNs() {
  static const double ns = [] {
    std::vector<std::uint8_t> a(kPictureBytes, 1), b(kPictureBytes, 2);
    for (int i = 0; i < 20; ++i) std::memcpy(b.data(), a.data(), kPictureBytes);
    constexpr int kBatches = 15, kReps = 40;
    std::vector<double> batches;
    for (int batch = 0; batch < kBatches; ++batch) {
      const double t0 = CpuNs();
      for (int i = 0; i < kReps; ++i) {
        a[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + batch);
        std::memcpy(b.data(), a.data(), kPictureBytes);
        benchmark::DoNotOptimize(b.data());
      }
      batches.push_back((CpuNs() - t0) / kReps);
    }
    std::nth_element(batches.begin(), batches.begin() + kBatches / 2, batches.end());
    return batches[kBatches / 2];
  }();
  return ns;
}

// What the window does with a finished frame: one upload of its pixels.
void Upload(const plat::TBitmap& picture, std::vector<std::uint8_t>& texture) {
  std::memcpy(texture.data(), picture.Row(0), kPictureBytes);
  benchmark::DoNotOptimize(texture.data());
}

void BM_Memcpy640(benchmark::State& state) {
  std::vector<std::uint8_t> a(kPictureBytes, 1), b(kPictureBytes, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), kPictureBytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kPictureBytes));
}
BENCHMARK(BM_Memcpy640)->Unit(benchmark::kMicrosecond);

// The busiest moment the game has: both large enemies of the second stage
// firing their rings, the ship's widest volley exploding on them, the
// backdrop, clouds, score and bar. The large enemies are made unbreakable so
// the moment lasts; the ship too.
struct BusyField {
  stg::TEngine engine;
  plat::TBitmap window{640, 640};
  std::vector<std::uint8_t> texture = std::vector<std::uint8_t>(kPictureBytes);
  long long frame = 0;

  BusyField() {
    engine.SetSenario({"wait:       :999999:0:0:0"});
    for (float x : {150.0f, 400.0f}) {
      stg::TImgSprite* boss = stg::CreateActor("enemy5", engine);
      boss->point() = {x, -100};
      boss->setHp(1e12);
    }
    stg::TJiki& ship = *engine.jiki();
    ship.setHp(1e12);
    ship.setShotLevel(6);
    for (int i = 0; i < 700; ++i) Frame();
  }
  void Frame() {
    stg::TJiki& ship = *engine.jiki();
    ship.setShot(frame % 2 == 0 ? ship.Shot() + 1 : 0);
    ship.setDirectionX(frame % 240 < 120 ? 2.0 : -2.0);
    engine.DoSenario();
    engine.DoMove();
    engine.CalcCollision();
    engine.DoAnimate();
    engine.DoDraw(window);
    Upload(window, texture);
    ++frame;
  }
};

void BM_BusyFrame(benchmark::State& state) {
  BusyField field;
  int sprites = 0;
  const auto t0 = std::chrono::steady_clock::now();
  const double cpu0 = CpuNs();
  for (auto _ : state) {
    field.Frame();
    sprites = field.engine.count();
  }
  const double cpuNs = (CpuNs() - cpu0) / static_cast<double>(state.iterations());
  const double frameNs =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() /
      static_cast<double>(state.iterations());
  state.counters["sprites"] = sprites;
  // The frame told in 640 x 640 memcpys of this same run, both in CPU time
  // (aim: 10 at most); and its wall time, which a busy machine inflates.
  state.counters["memcpys"] = cpuNs / MemcpyNs();
  state.counters["wall_ms"] = frameNs / 1e6;
}
BENCHMARK(BM_BusyFrame)->Unit(benchmark::kMicrosecond)->Iterations(1500);

// The average frame of one whole game, from the title's Space to the ship's
// end, flown by the test pilot through the shell with every frame drawn and
// uploaded, as in the window: all its frame work, told in memcpys of this
// same run's CPU time (aim: 6 at most).
void BM_AverageGameFrame(benchmark::State& state) {
  long long frames = 0;
  double cpuNs = 0;
  for (auto _ : state) {
    plat::InputSnapshot start;
    start.Set(plat::Action::Fire, true);
    std::vector<std::uint8_t> texture(kPictureBytes);
    bool over = false;
    long long gameFrames = 0;
    const umain::TShellLoop* loop = nullptr;
    umain::TDrivenHost host([&](long long) -> std::optional<plat::InputSnapshot> {
      // A pilot that never loses still ends, after ten minutes of play.
      if (over || gameFrames >= 30000) return std::nullopt;
      const umain::TForm1& form = loop->Form();
      return form.engine() ? testsupport::Autopilot(*form.engine(), gameFrames) : start;
    });
    umain::LoopSetup setup;
    setup.attract = false;
    setup.drawEveryFrame = true;
    std::optional<double> gameStart;  // CPU time when the game began
    setup.onPass = [&](const umain::PassResult& r) {
      if (r.started) gameStart = CpuNs();
      if (!r.frame || !gameStart) return;
      Upload(loop->Form().Picture(), texture);
      ++gameFrames;
      if (r.gameOver) {
        over = true;
        cpuNs += CpuNs() - *gameStart;
      }
    };
    umain::Io io;
    umain::ScoreKeeper scores(std::nullopt);
    umain::TShellLoop shellLoop(host, io, scores, std::move(setup));
    loop = &shellLoop;
    shellLoop.Run();
    if (!over && gameStart) cpuNs += CpuNs() - *gameStart;
    frames += gameFrames;
  }
  state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
  state.counters["memcpys"] = cpuNs / static_cast<double>(frames) / MemcpyNs();
}
BENCHMARK(BM_AverageGameFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

// Each of the four frame operations on its own, at the same moment.
void BM_BusyFrameParts(benchmark::State& state) {
  BusyField field;
  const int part = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    stg::TJiki& ship = *field.engine.jiki();
    ship.setShot(field.frame % 2 == 0 ? ship.Shot() + 1 : 0);
    ++field.frame;
    if (part != 0) field.engine.DoSenario();
    if (part != 1) field.engine.DoMove();
    if (part != 2) field.engine.CalcCollision();
    state.ResumeTiming();
    switch (part) {
      case 0: field.engine.DoSenario(); break;
      case 1: field.engine.DoMove(); break;
      case 2: field.engine.CalcCollision(); break;
      default:
        field.engine.DoAnimate();
        field.engine.DoDraw(field.window);
        break;
    }
    if (part != 3) {
      state.PauseTiming();
      field.engine.DoAnimate();
      field.engine.DoDraw(field.window);
      state.ResumeTiming();
    }
  }
  state.SetLabel(part == 0 ? "DoSenario" : part == 1 ? "DoMove" : part == 2 ? "CalcCollision" : "DoAnimate+DoDraw");
}
BENCHMARK(BM_BusyFrameParts)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond)->Iterations(600);

// A full game of 20 000 frames through the shell, flown by the test pilot:
// with every frame drawn in pixels (arg 1), as in the window, and without
// (arg 0), as headless runs that look at no picture play it.
void BM_FullGame20000Frames(benchmark::State& state) {
  const bool pixels = state.range(0) != 0;
  for (auto _ : state) {
    plat::InputSnapshot start;
    start.Set(plat::Action::Fire, true);
    long long frames = 0, games = 0;
    // The shell's own loop on the null platform, the pilot at the keys.
    const umain::TShellLoop* loop = nullptr;
    umain::TDrivenHost host([&](long long) -> std::optional<plat::InputSnapshot> {
      if (frames >= 20000) return std::nullopt;
      const umain::TForm1& form = loop->Form();
      return form.engine() ? testsupport::Autopilot(*form.engine(), frames) : start;
    });
    umain::LoopSetup setup;
    setup.attract = false;
    setup.drawEveryFrame = pixels;
    setup.onPass = [&](const umain::PassResult& r) {
      frames += r.frame;
      games += r.started;
    };
    umain::Io io;
    umain::ScoreKeeper scores(std::nullopt);
    umain::TShellLoop shellLoop(host, io, scores, std::move(setup));
    loop = &shellLoop;
    shellLoop.Run();
    state.counters["games"] = static_cast<double>(games);
  }
  state.counters["fps"] = benchmark::Counter(20000.0 * static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
  state.SetLabel(pixels ? "pixels" : "no pixels");
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_rss_MiB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_FullGame20000Frames)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
