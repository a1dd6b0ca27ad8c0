// The synthesis vocabulary of the sound generator: a seeded noise source,
// band-limited oscillators, envelopes, filters and the few whole-buffer
// touches every sound gets (fades, DC removal, level). Everything is plain
// double arithmetic with fixed seeds, so a run always gives the same samples.
#pragma once

#include <cstdint>
#include <vector>

namespace soundgen {

inline constexpr int kRate = 44100;  // samples per second, for every file of the game
inline constexpr double kPi = 3.14159265358979323846;

using Mono = std::vector<float>;  // samples in -1 .. 1

// Two channels of equal length.
struct Stereo {
  Mono left, right;
};

long samples_for(double seconds);
double midi_hz(double note);  // MIDI note number (A4 = 69) to Hz
double db_gain(double db);    // dB to a linear factor
double gain_db(double gain);  // a linear factor to dB (-200 for silence)

// splitmix64: tiny, fast and the same sequence on every machine.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  double uniform();                    // [0, 1)
  double bipolar() { return 2 * uniform() - 1; }  // [-1, 1)
  double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }

 private:
  std::uint64_t state_;
};

// A phase accumulator read through several waveshapes. Read the shapes for
// the current sample, then advance(); saw and pulse are band-limited
// (polyBLEP), so sweeps up to the top octaves stay clean.
class Oscillator {
 public:
  explicit Oscillator(double phase = 0) : phase_(phase) {}
  void advance(double hz);
  double sine() const;
  double triangle() const;
  double saw() const;
  double pulse(double width) const;  // width 0..1 of the high part; mean-free

 private:
  double phase_;    // 0 .. 1
  double dt_ = 0;   // phase step of the last advance
};

// Attack-decay-sustain-release, evaluated at a time from the note's start.
// The release falls on a squared curve that reaches exactly zero.
struct Adsr {
  double attack;   // s, linear rise
  double decay;    // s, time constant of the fall to sustain
  double sustain;  // 0..1
  double release;  // s, after the gate closes

  double level(double t, double gate) const;  // t and gate in seconds
};

// A single-strike envelope: linear attack, then an exponential fall with
// time constant `decay`, closed off to zero over the last tenth of `length`.
double strike(double t, double attack, double decay, double length);

// Topology-preserving state-variable filter: low, band and high pass from
// one structure, stable under fast cutoff sweeps.
class Svf {
 public:
  void tune(double hz, double resonance);  // resonance 0 (none) .. 0.95
  struct Out {
    double low, band, high;
  };
  Out step(double x);
  double low(double x) { return step(x).low; }
  double band(double x) { return step(x).band; }
  double high(double x) { return step(x).high; }

 private:
  double a1_ = 1, a2_ = 0, a3_ = 0, k_ = 2;
  double ic1_ = 0, ic2_ = 0;
};

// One-pole smoothing: the gentle 6 dB/octave tilt for taming hiss.
class OnePole {
 public:
  void tune(double hz);
  double low(double x);
  double high(double x) { return x - low(x); }

 private:
  double a_ = 1, z_ = 0;
};

// Mixes `src` into `dst` from sample `at` on, scaled; grows nothing.
void mix_into(Mono& dst, const Mono& src, long at, double gain);

// Raised-cosine fade over the first and last few milliseconds.
void fade_edges(Mono& x, double in_seconds, double out_seconds);
// Removes the mean along a Hann-shaped bump, so the ends stay at zero.
void remove_dc(Mono& x);
// Scales so that the largest |sample| sits at `peak_db` dBFS.
void normalize_peak(Mono& x, double peak_db);
// Holds peaks above (peak - `by_db`) down to there, with a short look-ahead
// and a smooth release, so that a sound's body comes forward without its
// character changing; the level is set afterwards.
void squeeze_peaks(Mono& x, double by_db);
void normalize_peak(Stereo& x, double peak_db);

double peak_of(const Mono& x);
double rms_of(const Mono& x);
double mean_of(const Mono& x);

}  // namespace soundgen
