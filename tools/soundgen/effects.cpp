// The game's effects: shots, hits, explosions and the short jingles. Each
// renderer builds its raw shape; level, DC and the edge fades are applied
// afterwards by the caller, the same way for all of them.
#include "sound.hpp"

#include <algorithm>
#include <cmath>

namespace soundgen {
namespace {

Mono blank(double seconds) { return Mono(std::size_t(samples_for(seconds))); }
double seconds(long i) { return double(i) / kRate; }

// Calls `sample(t)` for each sample from `start` on for `length` seconds and
// adds what it returns into `out`.
template <typename F>
void add(Mono& out, double start, double length, F&& sample) {
  const long from = samples_for(start);
  const long count = samples_for(length);
  for (long i = 0; i < count && from + i < long(out.size()); ++i) {
    out[std::size_t(from + i)] += float(sample(seconds(i)));
  }
}

// The crunchy arcade blast: noise held for a while between fresh values (the
// hold rate falling as the fire cools), through a low-pass that closes.
struct Blast {
  double start, length;
  double hold_from, hold_to;      // Hz of fresh noise values
  double cutoff_from, cutoff_to;  // Hz
  double sweep;                   // s, time constant of both falls
  double decay;                   // s, of the loudness
  double gain;
  std::uint64_t seed;
};

void blast(Mono& out, const Blast& b) {
  Rng rng(b.seed);
  Svf filter;
  double held = 0, clock = 1;
  long i = 0;
  add(out, b.start, b.length, [&](double t) {
    const double fall = std::exp(-t / b.sweep);
    clock += (b.hold_to + (b.hold_from - b.hold_to) * fall) / kRate;
    if (clock >= 1) {
      clock -= std::floor(clock);
      held = rng.bipolar();
    }
    if (i++ % 8 == 0) filter.tune(b.cutoff_to + (b.cutoff_from - b.cutoff_to) * fall, 0.15);
    return b.gain * filter.low(held) * strike(t, 0.002, b.decay, b.length);
  });
}

// A sine whose pitch drops: the weight of an explosion.
struct Thump {
  double start, length;
  double from_hz, to_hz;
  double sweep, decay, gain;
};

void thump(Mono& out, const Thump& th) {
  Oscillator osc;
  add(out, th.start, th.length, [&](double t) {
    const double v = osc.sine();
    osc.advance(th.to_hz + (th.from_hz - th.to_hz) * std::exp(-t / th.sweep));
    return th.gain * v * strike(t, 0.003, th.decay, th.length);
  });
}

// Deep, slow noise: the rolling part of a big explosion.
void rumble(Mono& out, double start, double length, double decay, double gain, std::uint64_t seed) {
  Rng rng(seed);
  Svf filter;
  filter.tune(170, 0.2);
  add(out, start, length, [&](double t) {
    return gain * 3 * filter.low(rng.bipolar()) * strike(t, 0.03, decay, length);
  });
}

// A piece of metal ringing briefly: two partials at an unmusical ratio.
void clink(Mono& out, double start, double hz, double decay, double gain) {
  Oscillator a, b;
  add(out, start, decay * 6, [&](double t) {
    const double v = 0.6 * a.sine() + 0.4 * b.sine();
    a.advance(hz);
    b.advance(hz * 2.76);
    return gain * v * strike(t, 0.0005, decay, decay * 6);
  });
}

// A short burst of band-passed noise: a bit of burning debris.
void crackle(Mono& out, double start, double length, double hz, double gain, std::uint64_t seed) {
  Rng rng(seed);
  Svf filter;
  filter.tune(hz, 0.5);
  add(out, start, length, [&](double t) {
    return gain * 2 * filter.band(rng.bipolar()) * strike(t, 0.001, length / 4, length);
  });
}

// Falling debris after a big blast: clinks and crackles, ever quieter.
void debris(Mono& out, double from, double to, int pieces, double gain, std::uint64_t seed) {
  Rng rng(seed);
  for (int k = 0; k < pieces; ++k) {
    const double t = from + (to - from) * (k + rng.uniform()) / pieces;
    const double level = gain * std::exp(-(t - from) / ((to - from) * 0.5)) * rng.range(0.5, 1);
    if (rng.uniform() < 0.45) {
      clink(out, t, rng.range(900, 2400), rng.range(0.012, 0.03), level * 0.6);
    } else {
      crackle(out, t, rng.range(0.02, 0.05), rng.range(700, 2600), level, rng.next());
    }
  }
}

// A note of the jingles: pulse, saw and triangle in a chosen blend.
struct Tone {
  double start, gate;  // s
  double note;         // MIDI
  double gain;
  Adsr env{0.003, 0.12, 0.6, 0.06};
  double pulse = 0.5, saw = 0, triangle = 0.5;  // blend
  double width = 0.25;                          // of the pulse
  double cutoff = 4500;                         // Hz, low-pass
  double vibrato = 0;                           // semitones, arriving after 0.12 s
  double bend = 0;                              // semitones by the end of the release
};

void tone(Mono& out, const Tone& n) {
  Oscillator osc, wobble;
  Svf filter;
  filter.tune(n.cutoff, 0.1);
  const double length = n.gate + n.env.release;
  add(out, n.start, length, [&](double t) {
    const double depth = n.vibrato * std::clamp((t - 0.12) / 0.2, 0.0, 1.0);
    const double pitch = n.note + depth * wobble.sine() + n.bend * (t / length) * (t / length);
    wobble.advance(6);
    const double v = n.pulse * osc.pulse(n.width) + n.saw * osc.saw() + n.triangle * osc.triangle();
    osc.advance(midi_hz(pitch));
    return n.gain * filter.low(v) * n.env.level(t, n.gate);
  });
}

// A bell: two-operator FM with a fading index, so it starts bright and mellows.
void bell(Mono& out, double start, double note, double length, double gain) {
  Oscillator modulator;
  OnePole soften;
  soften.tune(6000);
  const double hz = midi_hz(note);
  double phase = 0;
  add(out, start, length, [&](double t) {
    const double index = 1.6 * std::exp(-t / 0.15) + 0.3;
    const double v = std::sin(2 * kPi * phase + index * modulator.sine());
    phase += hz / kRate;
    phase -= std::floor(phase);
    modulator.advance(hz * 3.5);
    return gain * soften.low(v) * strike(t, 0.002, length / 3.5, length);
  });
}

}  // namespace

// Light and soft: it repeats every 160 ms while fire is held.
Mono render_shot() {
  Mono x = blank(0.075);
  Oscillator tri, pulse, sub;
  Svf body, breath;
  body.tune(2800, 0.1);
  breath.tune(2400, 0.3);
  OnePole air;
  air.tune(5000);
  Rng rng(0x5407);
  add(x, 0, 0.075, [&](double t) {
    const double hz = 430 + 1250 * std::exp(-t / 0.032);
    const double v = 0.55 * tri.triangle() + 0.3 * body.low(pulse.pulse(0.3)) + 0.3 * sub.sine() +
                     0.08 * breath.band(rng.bipolar()) * std::exp(-t / 0.012);
    tri.advance(hz);
    pulse.advance(hz);
    sub.advance(hz / 2);
    return air.low(v) * strike(t, 0.005, 0.03, 0.075);
  });
  return x;
}

// A short metallic tick: a ring of two tones and a ping, struck softly
// enough not to click and rounded off well below the hiss, since it repeats
// with every bullet that lands.
Mono render_enemy_hit() {
  Mono x = blank(0.08);
  Oscillator a, b, ping;
  Rng rng(0x417);
  Svf tick, top1, top2;
  tick.tune(2200, 0.2);
  top1.tune(3800, 0);
  top2.tune(3800, 0);
  add(x, 0, 0.08, [&](double t) {
    const double ring = a.triangle() * b.sine();
    a.advance(1320);
    b.advance(1870);
    const double v = 0.6 * ring + 0.45 * ping.sine() + 0.35 * tick.band(rng.bipolar()) * std::exp(-t / 0.004);
    ping.advance(2350);
    return top2.low(top1.low(v)) * strike(t, 0.004, 0.015, 0.08);
  });
  return x;
}

// A small craft bursting: a punchy crunch with a low thump under it.
Mono render_enemy_destroyed() {
  Mono x = blank(0.48);
  blast(x, {0, 0.48, 9000, 900, 7000, 300, 0.11, 0.1, 1.0, 0xE1});
  thump(x, {0, 0.3, 150, 48, 0.04, 0.07, 0.6});
  debris(x, 0.05, 0.35, 5, 0.18, 0xE2);
  return x;
}

// A large craft: two blasts, a deep falling boom, rumble and debris.
Mono render_large_destroyed() {
  Mono x = blank(1.6);
  blast(x, {0, 1.25, 7000, 400, 5000, 150, 0.3, 0.28, 1.0, 0x1A1});
  blast(x, {0.16, 0.9, 5000, 500, 3500, 200, 0.25, 0.22, 0.6, 0x1A2});
  thump(x, {0, 1.1, 100, 30, 0.12, 0.32, 1.1});
  rumble(x, 0, 1.6, 0.45, 0.7, 0x1A3);
  debris(x, 0.15, 1.35, 16, 0.3, 0x1A4);
  return x;
}

// A warning zap, twice: a buzzing pulse wave that wobbles as it falls.
Mono render_ship_hit() {
  Mono x = blank(0.3);
  for (int k = 0; k < 2; ++k) {
    Oscillator osc, wobble;
    Svf filter;
    filter.tune(3200, 0.5);
    const double top = 1050 - 260 * k;
    add(x, 0.14 * k, 0.15, [&](double t) {
      const double hz = (top * std::exp(-t / 0.08) + 220) * (1 + 0.22 * wobble.sine());
      wobble.advance(38);
      const double v = filter.low(osc.pulse(0.4));
      osc.advance(hz);
      return (1 - 0.25 * k) * v * strike(t, 0.002, 0.06, 0.15);
    });
  }
  crackle(x, 0, 0.04, 3000, 0.5, 0x5417);
  return x;
}

// The player's ship: a sharp crack, a huge blast with aftershocks, the
// engine's whine falling away and a long rolling tail.
Mono render_ship_destroyed() {
  Mono x = blank(2.8);
  {
    Rng rng(0xDEAD);
    Svf crack;
    crack.tune(1500, 0);
    add(x, 0, 0.05, [&](double t) { return 0.8 * crack.high(rng.bipolar()) * strike(t, 0.0005, 0.008, 0.05); });
  }
  blast(x, {0, 1.9, 9000, 300, 7000, 120, 0.45, 0.42, 1.0, 0xD1});
  thump(x, {0, 1.6, 110, 28, 0.2, 0.5, 1.1});
  const double aftershocks[][2] = {{0.38, 0.7}, {0.75, 0.55}, {1.15, 0.45}};
  std::uint64_t seed = 0xD2;
  for (const auto& a : aftershocks) {
    blast(x, {a[0], 0.9, 5000, 350, 3200, 150, 0.25, 0.2, a[1], seed++});
    thump(x, {a[0], 0.6, 90, 35, 0.08, 0.18, a[1] * 0.8});
  }
  {
    Oscillator whine;
    Svf filter;
    filter.tune(2500, 0.2);
    add(x, 0.05, 1.9, [&](double t) {
      const double v = filter.low(whine.saw());
      whine.advance(90 + 1300 * std::exp(-t / 0.5));
      return 0.16 * v * strike(t, 0.08, 0.6, 1.9);
    });
  }
  rumble(x, 0, 2.8, 0.8, 0.75, 0xD8);
  debris(x, 0.3, 2.2, 24, 0.28, 0xD9);
  return x;
}

// A bright arpeggio running up two octaves of C major, with an echo.
Mono render_powerup() {
  Mono x = blank(0.7);
  const double notes[] = {72, 76, 79, 84, 88, 91, 96};
  for (int echo = 0; echo < 2; ++echo) {
    for (int k = 0; k < 7; ++k) {
      Tone n{0.045 * k + 0.09 * echo, k == 6 ? 0.2 : 0.05, notes[k], echo ? 0.28 : 0.8};
      n.env = {0.002, 0.07, 0.55, 0.07};
      n.pulse = 0.6;
      n.triangle = 0.5;
      n.cutoff = 5500;
      n.vibrato = k == 6 ? 0.15 : 0;
      tone(x, n);
    }
  }
  return x;
}

// The stage message: a short brass call answered by a bell.
Mono render_stage() {
  Mono x = blank(1.4);
  auto brass = [&](double start, double gate, double note, double gain) {
    Tone n{start, gate, note, gain};
    n.env = {0.015, 0.25, 0.7, 0.15};
    n.pulse = 0.3;
    n.saw = 0.6;
    n.triangle = 0.2;
    n.width = 0.4;
    n.cutoff = 3000;
    n.vibrato = 0.12;
    tone(x, n);
  };
  for (double note : {67.0, 71.0, 74.0}) brass(0, 0.09, note, 0.3);   // G major, a pickup
  for (double note : {60.0, 64.0, 67.0, 72.0}) brass(0.14, 0.8, note, 0.3);  // C major, held
  bell(x, 0.14, 84, 1.2, 0.35);
  bell(x, 0.14, 91, 0.9, 0.15);
  return x;
}

// A game starting: a quick run up C major to a held chord.
Mono render_game_start() {
  Mono x = blank(1.3);
  const double run[] = {72, 76, 79, 84, 86};
  for (int k = 0; k < 5; ++k) {
    Tone n{0.09 * k, 0.07, run[k], 0.55};
    n.pulse = 0.6;
    n.triangle = 0.4;
    tone(x, n);
  }
  for (double note : {79.0, 84.0, 88.0}) {
    Tone n{0.45, 0.55, note, note == 88 ? 0.55 : 0.3};
    n.env = {0.004, 0.2, 0.65, 0.25};
    n.pulse = 0.6;
    n.triangle = 0.4;
    n.vibrato = note == 88 ? 0.15 : 0;
    tone(x, n);
  }
  const double bass[][3] = {{0, 0.3, 48}, {0.36, 0.08, 55}, {0.45, 0.6, 48}};
  for (const auto& b : bass) {
    Tone n{b[0], b[1], b[2], 0.7};
    n.pulse = 0;
    n.triangle = 1;
    n.cutoff = 2000;
    tone(x, n);
  }
  return x;
}

// Game over: a slow fall through C minor that sinks further at the end.
Mono render_game_over() {
  Mono x = blank(2.3);
  const double tune[][3] = {{0, 0.2, 79}, {0.22, 0.2, 75}, {0.44, 0.2, 72}, {0.66, 0.25, 67},
                            {0.95, 0.22, 68}, {1.2, 0.2, 67}};
  for (const auto& t : tune) {
    Tone n{t[0], t[1], t[2], 0.5};
    n.env = {0.006, 0.2, 0.6, 0.08};
    n.pulse = 0.5;
    n.triangle = 0.6;
    n.cutoff = 3500;
    tone(x, n);
  }
  for (double note : {60.0, 63.0, 67.0}) {
    Tone n{1.45, 0.5, note, note == 60 ? 0.45 : 0.25};
    n.env = {0.01, 0.3, 0.7, 0.3};
    n.pulse = 0.4;
    n.triangle = 0.6;
    n.cutoff = 3000;
    n.vibrato = 0.12;
    n.bend = -1;
    tone(x, n);
  }
  const double bass[][3] = {{0, 0.85, 48}, {0.95, 0.45, 44}, {1.45, 0.5, 36}};
  for (const auto& b : bass) {
    Tone n{b[0], b[1], b[2], 0.6};
    n.env = {0.005, 0.3, 0.7, 0.3};
    n.pulse = 0;
    n.triangle = 1;
    n.cutoff = 1500;
    n.bend = b[2] == 36 ? -1 : 0;
    tone(x, n);
  }
  return x;
}

// Columns: file, length ms, peak dBFS, RMS dBFS, share above 8 kHz and above
// 4 kHz, loudest 400 ms LUFS, rise ms, peaks squeezed dB.
const std::vector<Effect>& effects() {
  static const std::vector<Effect> all = {
      {"shot.wav", 60, 90, -12, -30, -15, 0.02, 0.01, -31, -24, 2, 0, render_shot},
      {"enemy_hit.wav", 40, 100, -9, -30, -14, 0.03, 0.01, -31, -24, 2, 0, render_enemy_hit},
      {"enemy_destroyed.wav", 300, 600, -6, -28, -12, 0.03, 0.06, -23, -10, 1, 11, render_enemy_destroyed},
      {"large_destroyed.wav", 1000, 2000, -6, -28, -16, 0.1, 0.02, -19, -13, 1, 0, render_large_destroyed},
      {"ship_hit.wav", 200, 400, -7, -26, -14, 0.1, 0.03, -20, -14, 1, 0, render_ship_hit},
      {"ship_destroyed.wav", 2000, 3500, -5, -28, -16, 0.1, 0.03, -18, -11, 1, 0, render_ship_destroyed},
      {"powerup.wav", 400, 900, -7, -28, -16, 0.1, 0.15, -18, -12, 1, 0, render_powerup},
      {"stage.wav", 800, 1800, -7, -28, -16, 0.05, 0.2, -16, -10, 1, 0, render_stage},
      {"game_start.wav", 800, 1800, -7, -28, -16, 0.1, 0.02, -20, -14, 1, 0, render_game_start},
      {"game_over.wav", 1500, 3000, -7, -28, -14, 0.1, 0.02, -19, -12, 1, 0, render_game_over},
  };
  return all;
}

}  // namespace soundgen
