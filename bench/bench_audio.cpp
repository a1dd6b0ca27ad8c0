// The sound's cost and delay: OpenAL's mix of 16 effects over the music,
// rendered 20 ms at a time through the loopback device, as a share of one
// core; the allocations a pass makes (none is the goal); and the time from an
// event to its sound on the window's device buffer.
#include <benchmark/benchmark.h>

#include <atomic>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/sound/audio.h"
#include "platform/system/embedded.h"

// Every allocation in the process is counted, to show that a pass makes none.
// GCC sees the library's news paired with these deletes and takes them for
// the standard ones: both are replaced here, together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<long long> gAllocations{0};
}  // namespace

void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kPassFrames = 882;  // 20 ms at 44.1 kHz
constexpr double kPassSeconds = 0.020;

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The mixer with 16 long explosions always sounding (each pass restarts the
// oldest, so the voice pool churns too) over stage 1's music.
void BM_AudioMix16EffectsAndMusic(benchmark::State& state) {
  std::string warning;
  plat::TAudio audio = plat::TAudio::OpenLoopback(&warning);
  if (audio.Silent()) {
    state.SkipWithError(warning.c_str());
    return;
  }
  const int boom = audio.LoadEffect("ship_destroyed.wav", plat::EmbeddedAsset("ship_destroyed"), {0, 16, 0.05f});
  const int track = audio.LoadMusic("stage1.ogg", plat::EmbeddedAsset("stage1"), 0.5f);
  audio.PlayMusic(track);
  std::vector<std::int16_t> out(2 * kPassFrames);
  for (int i = 0; i < 20; ++i) {
    audio.Play(boom);
    (void)audio.Update(20);
    audio.Render(out);
  }
  if (audio.Voices(boom) != 16) {
    state.SkipWithError("16 voices are not playing");
    return;
  }
  const long long allocBefore = gAllocations.load();
  const double t0 = ThreadCpuSeconds();
  for (auto _ : state) {
    audio.Play(boom);
    (void)audio.Update(20);
    audio.Render(out);
    benchmark::DoNotOptimize(out.data());
  }
  // The thread's own CPU time: the loopback mixes in the caller's thread, and
  // on a shared machine the wall clock also counts other people's work.
  const double seconds = ThreadCpuSeconds() - t0;
  const double perPass = seconds / static_cast<double>(state.iterations());
  state.counters["core_%"] = 100.0 * perPass / kPassSeconds;
  state.counters["allocs/pass"] =
      static_cast<double>(gAllocations.load() - allocBefore) / static_cast<double>(state.iterations());
  state.counters["voices"] = audio.Voices(boom);
}
BENCHMARK(BM_AudioMix16EffectsAndMusic)->Unit(benchmark::kMicrosecond);

// A sound at half scale from its first sample on: its onset is the mix's delay.
std::vector<std::uint8_t> StepWav() {
  const std::uint32_t frames = 4410, bytes = frames * 2;
  std::vector<std::uint8_t> w;
  auto put = [&w](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) w.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto tag = [&w](const char* t) { w.insert(w.end(), t, t + 4); };
  tag("RIFF");
  put(36 + bytes, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);                          // PCM
  put(1, 2);                          // mono
  put(plat::TAudio::kRate, 4);
  put(plat::TAudio::kRate * 2, 4);
  put(2, 2);
  put(16, 2);
  tag("data");
  put(bytes, 4);
  for (std::uint32_t i = 0; i < frames; ++i) put(16384, 2);
  return w;
}

// From an event to its sound: the event waits for the end of its pass (at
// most one 20 ms frame), then the mixer's own delay (the output limiter
// looks ahead), then the device buffer. The loopback shows the mixer's
// delay; the buffer is the one OpenDevice asks for, and the one the device
// took when there is a device.
void BM_AudioEventToSound(benchmark::State& state) {
  std::string warning;
  plat::TAudio audio = plat::TAudio::OpenLoopback(&warning);
  if (audio.Silent()) {
    state.SkipWithError(warning.c_str());
    return;
  }
  const int hit = audio.LoadEffect("step.wav", StepWav(), {0, 1, 1.0f});
  std::vector<std::int16_t> out(2 * kPassFrames);
  int delay = -1;
  for (auto _ : state) {
    audio.StopEffects();
    audio.Render(out);
    audio.Play(hit);
    audio.Render(out);
    delay = -1;
    for (int f = 0; f < kPassFrames && delay < 0; ++f) {
      if (std::abs(out[2 * static_cast<std::size_t>(f)]) > 64) delay = f;
    }
  }
  const plat::DeviceOptions wanted;
  const int asked = wanted.periodFrames * wanted.periods;
  std::string deviceWarning;
  plat::TAudio device = plat::TAudio::OpenDevice(wanted, &deviceWarning);
  const int buffer = device.Silent() ? asked : device.BufferFrames();
  const double bufferMs = 1000.0 * buffer / plat::TAudio::kRate;
  const double mixerMs = 1000.0 * delay / plat::TAudio::kRate;
  state.counters["mixer_delay_frames"] = delay;
  state.counters["buffer_frames"] = buffer;
  state.counters["worst_ms"] = 20.0 + mixerMs + bufferMs;
  std::printf("event to sound: up to 20 ms (one frame) + %.1f ms (mixer, %d frames) + %.1f ms (device buffer, %d x %d "
              "= %d frames%s) = %.1f ms at worst, %.1f ms at best%s\n",
              mixerMs, delay, bufferMs, wanted.periods, wanted.periodFrames, buffer,
              device.Silent() ? ", as asked: no device here" : ", as the device took it", 20.0 + mixerMs + bufferMs,
              mixerMs + bufferMs,
              device.Silent() ? "" : (" (the device reports " + std::to_string(device.LatencyMs()) + " ms)").c_str());
}
BENCHMARK(BM_AudioEventToSound)->Iterations(50)->Unit(benchmark::kMicrosecond);

}  // namespace
