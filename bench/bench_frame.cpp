// The cost of one frame at a busy moment, measured against the cost of one
// 640 x 640 ARGB memcpy in the same run, and a full headless game.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include "UMain/app/driven_host.h"
#include "UMain/app/loop.h"
#include "platform/canvas.h"
#include "stg.engine/engine.h"
#include "stg/catalogue.h"
#include "support/autopilot.h"

namespace {

constexpr std::size_t kPictureBytes = 640 * 640 * 4;

// Nanoseconds for one 640 x 640 ARGB memcpy, the unit frames are told in.
double MemcpyNs() {
  static const double ns = [] {
    std::vector<std::uint8_t> a(kPictureBytes, 1), b(kPictureBytes, 2);
    for (int i = 0; i < 20; ++i) std::memcpy(b.data(), a.data(), kPictureBytes);
    const int reps = 400;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) {
      a[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
      std::memcpy(b.data(), a.data(), kPictureBytes);
      benchmark::DoNotOptimize(b.data());
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / reps;
  }();
  return ns;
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
    // What the window does with a finished frame: one upload of its pixels.
    std::memcpy(texture.data(), window.Row(0), kPictureBytes);
    benchmark::DoNotOptimize(texture.data());
    ++frame;
  }
};

void BM_BusyFrame(benchmark::State& state) {
  BusyField field;
  int sprites = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    field.Frame();
    sprites = field.engine.count();
  }
  const double frameNs =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() /
      static_cast<double>(state.iterations());
  state.counters["sprites"] = sprites;
  // The frame told in 640 x 640 memcpys of this same run (aim: under 15).
  state.counters["memcpys"] = frameNs / MemcpyNs();
}
BENCHMARK(BM_BusyFrame)->Unit(benchmark::kMicrosecond)->Iterations(1500);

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
    start.Set(plat::Key::Space, true);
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
