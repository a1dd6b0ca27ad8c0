// Start-up cost of the pictures, and what the image list's size cache saves.
#include <benchmark/benchmark.h>

#include "platform/pictures/canvas.h"
#include "stg/form_img.h"

namespace {

// Every picture decoded, as the window does once its title shows.
void BM_DecodeEveryAsset(benchmark::State& state) {
  for (auto _ : state) {
    stg::TFormImg holder;
    holder.DecodeAll();
    benchmark::DoNotOptimize(&holder);
  }
}
BENCHMARK(BM_DecodeEveryAsset)->Unit(benchmark::kMillisecond);

// What the window decodes before its title: the title picture alone.
void BM_DecodeTheTitle(benchmark::State& state) {
  for (auto _ : state) {
    stg::TFormImg holder;
    benchmark::DoNotOptimize(&holder.img_title.Get());
  }
}
BENCHMARK(BM_DecodeTheTitle)->Unit(benchmark::kMillisecond);

// The holder made, nothing decoded: what a run that draws nothing pays.
void BM_HolderWithoutDecoding(benchmark::State& state) {
  for (auto _ : state) {
    stg::TFormImg holder;
    benchmark::DoNotOptimize(&holder);
  }
}
BENCHMARK(BM_HolderWithoutDecoding)->Unit(benchmark::kMicrosecond);

// A bullet's explosion: a 64 x 64 frame drawn into 16 x 16.
void BM_ExplosionFrameScaledCached(benchmark::State& state) {
  stg::TFormImg& img = stg::FormImg();
  plat::TBitmap target(640, 640);
  plat::TCanvas canvas(target);
  int frame = 0;
  for (auto _ : state) {
    img.img_bakufu.Draw(canvas, {100, 100, 116, 116}, frame, 1.0f);
    frame = (frame + 1) % 20;
  }
}
BENCHMARK(BM_ExplosionFrameScaledCached);

void BM_ExplosionFrameScaledUncached(benchmark::State& state) {
  stg::TFormImg& img = stg::FormImg();
  plat::TBitmap target(640, 640);
  plat::TCanvas canvas(target);
  int frame = 0;
  for (auto _ : state) {
    plat::TBitmap pic = img.img_bakufu.RenderUncached(frame, 16, 16);
    canvas.DrawBitmap(pic, {0, 0, 16, 16}, {100, 100, 116, 116}, 1.0f, true);
    frame = (frame + 1) % 20;
  }
}
BENCHMARK(BM_ExplosionFrameScaledUncached);

}  // namespace
