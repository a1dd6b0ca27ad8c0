// Loudness as players' ears and level meters weigh it (EBU R128 through
// libebur128): what a file adds to the game's mix, not just its peak sample.
#include "sound.hpp"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace soundgen {
namespace {

struct Meter {
  std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> state;
  Meter(unsigned channels, int mode)
      : state(ebur128_init(channels, kRate, mode), [](ebur128_state* s) { ebur128_destroy(&s); }) {}
};

double db_of(double x) { return x > 0 ? 20 * std::log10(x) : -200; }

// Mono effects sound on both sides at once: as loud as two speakers of it.
Loudness measure_mono(const Mono& x) {
  Meter m(1, EBUR128_MODE_M | EBUR128_MODE_TRUE_PEAK);
  Loudness out;
  if (!m.state) return out;
  ebur128_set_channel(m.state.get(), 0, EBUR128_DUAL_MONO);
  // Fed 10 ms at a time, then 400 ms of silence, so that a sound shorter
  // than the meter's window is still weighed whole.
  Mono padded(x);
  padded.resize(x.size() + std::size_t(samples_for(0.4)), 0.0f);
  const std::size_t step = std::size_t(samples_for(0.01));
  out.lufs = -200;
  for (std::size_t at = 0; at < padded.size(); at += step) {
    ebur128_add_frames_float(m.state.get(), padded.data() + at, std::min(step, padded.size() - at));
    double now = 0;
    if (ebur128_loudness_momentary(m.state.get(), &now) == EBUR128_SUCCESS && std::isfinite(now)) {
      out.lufs = std::max(out.lufs, now);
    }
  }
  double tp = 0;
  ebur128_true_peak(m.state.get(), 0, &tp);
  out.true_peak_db = db_of(tp);
  return out;
}

}  // namespace

Loudness loudness_of(const Mono& x) { return measure_mono(x); }

Loudness loudness_of(const Stereo& x) {
  Meter m(2, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
  Loudness out;
  if (!m.state) return out;
  std::vector<float> both(2 * x.left.size());
  for (std::size_t i = 0; i < x.left.size(); ++i) {
    both[2 * i] = x.left[i];
    both[2 * i + 1] = x.right[i];
  }
  ebur128_add_frames_float(m.state.get(), both.data(), x.left.size());
  double lufs = 0, l = 0, r = 0;
  out.lufs = ebur128_loudness_global(m.state.get(), &lufs) == EBUR128_SUCCESS && std::isfinite(lufs) ? lufs : -200;
  ebur128_true_peak(m.state.get(), 0, &l);
  ebur128_true_peak(m.state.get(), 1, &r);
  out.true_peak_db = db_of(std::max(l, r));
  return out;
}

}  // namespace soundgen
