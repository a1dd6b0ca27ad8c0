/*
 * Converts notes, decibels and seconds into working units, makes and filters sound one sample at a
 * time, and finishes whole buffers in place. The oscillator and filters carry state between calls,
 * so each has to be stepped once per sample, in order, while the envelopes depend only on the
 * times and settings passed in. Fades, DC removal and peak squeezing can all move a buffer's peak,
 * so a level set by normalize_peak holds only when it comes last.
 */
#include "synth.hpp"

#include <algorithm>
#include <cmath>

namespace soundgen {

long samples_for(double seconds) { return std::lround(seconds * kRate); }
double midi_hz(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12); }
double db_gain(double db) { return std::pow(10.0, db / 20); }
// The threshold 1e-10 is itself -200 dB, so the floor meets the curve without a jump and log10
// never sees zero.
double gain_db(double gain) { return gain > 1e-10 ? 20 * std::log10(gain) : -200; }

std::uint64_t Rng::next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The top 53 bits times 2^-53 fit a double exactly, so the largest result is 1 - 2^-53 and cannot
// round up to 1.
double Rng::uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }

namespace {

// The polyBLEP residual that rounds off a unit step at phase 0.
double blep(double t, double dt) {
  if (dt <= 0) return 0;
  // Just after the wrap the residual climbs from -1 to 0 within one phase step; just before it,
  // from 0 to +1. Subtracted from the saw, it makes both sides of the jump meet at 0.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}

}  // namespace

void Oscillator::advance(double hz) {
  // The step stops at half a cycle per sample, and a negative frequency holds the phase still.
  dt_ = std::clamp(hz / kRate, 0.0, 0.5);
  phase_ += dt_;
  if (phase_ >= 1) phase_ -= std::floor(phase_);
}

double Oscillator::sine() const { return std::sin(2 * kPi * phase_); }

double Oscillator::triangle() const { return 1 - 4 * std::abs(phase_ - 0.5); }

double Oscillator::saw() const { return 2 * phase_ - 1 - blep(phase_, dt_); }

double Oscillator::pulse(double width) const {
  width = std::clamp(width, 0.05, 0.95);
  double v = phase_ < width ? 1 : -1;
  v += blep(phase_, dt_);
  // Shifts the phase so that the falling edge lies at 0, where blep expects it: at width 0.25,
  // phase 0.25 becomes 1.0 and wraps to 0.
  double falling = phase_ + 1 - width;
  if (falling >= 1) falling -= 1;
  v -= blep(falling, dt_);
  return v - (2 * width - 1);  // the uneven pulse's own offset, taken out
}

double Adsr::level(double t, double gate) const {
  auto held = [this](double u) {
    if (u < 0) return 0.0;
    if (u < attack) return u / attack;
    return sustain + (1 - sustain) * std::exp(-(u - attack) / std::max(decay, 1e-4));
  };
  if (t < gate) return held(t);
  const double u = (t - gate) / std::max(release, 1e-4);
  if (u >= 1) return 0;
  // Falls from whatever level the gate closed on, so a note let go halfway through its attack
  // starts its release at 0.5 instead of jumping.
  return held(gate) * (1 - u) * (1 - u);
}

double strike(double t, double attack, double decay, double length) {
  if (t < 0 || t >= length) return 0;
  double v = t < attack ? t / attack : std::exp(-(t - attack) / decay);
  const double tail = length * 0.9;
  // For a length of 1 s the closing ramp starts at 0.9 s and halves the envelope at 0.95 s.
  if (t > tail) v *= (length - t) / (length - tail);
  return v;
}

void Svf::tune(double hz, double resonance) {
  // tan() runs off to infinity at half the sample rate, so the cutoff stops short of it. The
  // filter's memory is left alone, which lets the cutoff move mid-sound.
  hz = std::clamp(hz, 10.0, kRate * 0.45);
  const double g = std::tan(kPi * hz / kRate);
  k_ = 2 - 2 * std::clamp(resonance, 0.0, 0.95);
  a1_ = 1 / (1 + g * (g + k_));
  a2_ = g * a1_;
  a3_ = g * a2_;
}

// low(), band() and high() each run a full step; to use several outputs of one sample, call this
// once and read them from Out.
Svf::Out Svf::step(double x) {
  const double v3 = x - ic2_;
  const double v1 = a1_ * ic1_ + a2_ * v3;
  const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
  ic1_ = 2 * v1 - ic1_;
  ic2_ = 2 * v2 - ic2_;
  return {v2, v1, x - k_ * v1 - v2};
}

void OnePole::tune(double hz) { a_ = 1 - std::exp(-2 * kPi * std::clamp(hz, 1.0, kRate * 0.45) / kRate); }

double OnePole::low(double x) {
  z_ += a_ * (x - z_);
  return z_;
}

void mix_into(Mono& dst, const Mono& src, long at, double gain) {
  for (std::size_t i = 0; i < src.size(); ++i) {
    // A negative `at` drops the start of `src`: with -3, src[3] lands on dst[0].
    const long j = at + long(i);
    if (j < 0) continue;
    if (j >= long(dst.size())) break;
    dst[std::size_t(j)] += float(src[i] * gain);
  }
}

void fade_edges(Mono& x, double in_seconds, double out_seconds) {
  const long n = long(x.size());
  const long in = std::min(n, samples_for(in_seconds));
  const long out = std::min(n, samples_for(out_seconds));
  // The first and last samples land exactly on zero.
  for (long i = 0; i < in; ++i) x[std::size_t(i)] *= float(0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / static_cast<double>(in)));
  for (long i = 0; i < out; ++i) x[std::size_t(n - 1 - i)] *= float(0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / static_cast<double>(out)));
}

void remove_dc(Mono& x) {
  const std::size_t n = x.size();
  // Below three samples the bump has no weight to divide by.
  if (n < 3) return;
  double sum = 0, weight = 0;
  std::vector<double> bump(n);
  for (std::size_t i = 0; i < n; ++i) {
    bump[i] = 0.5 - 0.5 * std::cos(2 * kPi * double(i) / double(n - 1));
    sum += x[i];
    weight += bump[i];
  }
  // The bump times c adds up to the whole sum. Five samples with mean 0.1 have sum 0.5 and weight
  // 2, so c is 0.25 and 0.125, 0.25 and 0.125 come off the middle three.
  const double c = sum / weight;
  for (std::size_t i = 0; i < n; ++i) x[i] -= float(c * bump[i]);
}

double peak_of(const Mono& x) {
  double p = 0;
  for (float v : x) p = std::max(p, double(std::abs(v)));
  return p;
}

double rms_of(const Mono& x) {
  if (x.empty()) return 0;
  double s = 0;
  for (float v : x) s += double(v) * v;
  return std::sqrt(s / double(x.size()));
}

double mean_of(const Mono& x) {
  if (x.empty()) return 0;
  double s = 0;
  for (float v : x) s += v;
  return s / double(x.size());
}

void normalize_peak(Mono& x, double peak_db) {
  const double p = peak_of(x);
  if (p <= 0) return;
  const double g = db_gain(peak_db) / p;
  for (float& v : x) v = float(v * g);
}

void normalize_peak(Stereo& x, double peak_db) {
  // One gain from the louder channel serves both, which keeps the stereo balance.
  const double p = std::max(peak_of(x.left), peak_of(x.right));
  if (p <= 0) return;
  const double g = db_gain(peak_db) / p;
  for (float& v : x.left) v = float(v * g);
  for (float& v : x.right) v = float(v * g);
}

}  // namespace soundgen

namespace soundgen {

void squeeze_peaks(Mono& x, double by_db) {
  const double peak = peak_of(x);
  if (by_db <= 0 || peak <= 0 || x.empty()) return;
  const double ceiling = peak * db_gain(-by_db);
  const std::size_t n = x.size();
  const std::size_t ahead = std::size_t(samples_for(0.0015));
  const double release = 1 - std::exp(-1.0 / (0.04 * kRate));
  // The gain each sample needs, then the lowest needed over the look-ahead,
  // then a release that comes back up slowly and never above that.
  std::vector<double> need(n), held(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double a = std::abs(double(x[i]));
    need[i] = a > ceiling ? ceiling / a : 1.0;
  }
  double last = 1;
  for (std::size_t i = 0; i < n; ++i) {
    double m = 1;
    for (std::size_t j = i; j < std::min(n, i + ahead + 1); ++j) m = std::min(m, need[j]);
    // Drops at once to the lowest gain needed ahead, but recovers with a 40 ms time constant.
    last = std::min(m, last + (1 - last) * release);
    held[i] = last;
  }
  // Averaged over the look-ahead behind each sample: smooth, and still at
  // or under what every sample in reach needs.
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sum += held[i];
    if (i > ahead) sum -= held[i - ahead - 1];
    // Time before the first sample counts as gain 1, so the divisor is 67 throughout (66 samples
    // of look-ahead plus the current one).
    const double count = double(std::min(i, ahead) + 1) + double(i < ahead ? ahead - i : 0);
    x[i] = float(x[i] * (sum + double(i < ahead ? ahead - i : 0)) / count);
  }
}

}  // namespace soundgen
