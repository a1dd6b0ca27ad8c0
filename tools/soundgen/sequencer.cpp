// The sequencer: reads a song's writing into notes, plays each note on its
// instrument and lays the voices into one seamless stereo loop.
#include "music.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace soundgen {
namespace {

constexpr double kLeadIn = 0.003;  // s of silence before the first downbeat
constexpr double kGuard = 0.004;   // s of silence after every voice has closed
constexpr double kCloseOut = 0.008;  // s over which a voice still sounding at the end is closed
constexpr double kChordSpread = 0.7;  // how far a chord's outer tones sit either side of its part
constexpr double kEchoPan = 0.6;      // the least an echo sits to the other side

// One sounding event, in samples from the start of a pass.
struct Note {
  Instrument instrument;
  long start;
  long gate;         // how long the key is held; drums ignore it
  double pitch;      // MIDI note number
  double velocity;   // linear
  double pan;        // -1 .. 1
  double tone;       // filter brightness factor
  std::uint64_t seed;
};

std::string where(const Song& s, std::size_t part, int bar, int step) {
  return std::string("song ") + s.name + ", part " + std::to_string(part + 1) + ", bar " +
         std::to_string(bar + 1) + (step >= 0 ? ", step " + std::to_string(step + 1) : std::string());
}

// A chord: its written root's pitch class and the tones above it, in semitones.
struct Chord {
  int root;                // 0 = C .. 11 = B
  std::vector<int> tones;  // root, third, fifth (, seventh)
};

int pitch_class(char letter) {
  switch (letter) {
    case 'C': case 'c': return 0;
    case 'D': case 'd': return 2;
    case 'E': case 'e': return 4;
    case 'F': case 'f': return 5;
    case 'G': case 'g': return 7;
    case 'A': case 'a': return 9;
    case 'B': case 'b': return 11;
    default: return -1;
  }
}

bool parse_chord(std::string_view text, Chord& c) {
  if (text.empty() || pitch_class(text[0]) < 0 || text[0] < 'A' || text[0] > 'G') return false;
  c.root = pitch_class(text[0]);
  text.remove_prefix(1);
  if (!text.empty() && (text[0] == '#' || text[0] == 'b')) {
    c.root = (c.root + (text[0] == '#' ? 1 : 11)) % 12;
    text.remove_prefix(1);
  }
  struct Quality {
    std::string_view name;
    std::vector<int> tones;
  };
  static const std::vector<Quality> qualities = {
      {"", {0, 4, 7}},          {"m", {0, 3, 7}},         {"7", {0, 4, 7, 10}},
      {"m7", {0, 3, 7, 10}},    {"maj7", {0, 4, 7, 11}},  {"sus4", {0, 5, 7}},
      {"sus2", {0, 2, 7}},      {"dim", {0, 3, 6}},
  };
  for (const Quality& q : qualities) {
    if (q.name == text) {
      c.tones = q.tones;
      return true;
    }
  }
  return false;
}

// "c#5", "eb4", "a3" to a MIDI note number; -1 if it is none.
int parse_note(std::string_view t) {
  if (t.size() < 2 || pitch_class(t[0]) < 0 || t[0] < 'a' || t[0] > 'g') return -1;
  int pc = pitch_class(t[0]);
  std::size_t i = 1;
  if (t[i] == '#' || (t[i] == 'b' && t.size() > 2)) {
    pc += t[i] == '#' ? 1 : -1;
    ++i;
  }
  if (i + 1 != t.size() || t[i] < '0' || t[i] > '8') return -1;
  return 12 * (t[i] - '0' + 1) + pc;
}

std::vector<std::string> split_tokens(const std::string& bar) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < bar.size()) {
    while (i < bar.size() && bar[i] == ' ') ++i;
    const std::size_t j = bar.find(' ', i);
    const std::size_t end = j == std::string::npos ? bar.size() : j;
    if (end > i) out.push_back(bar.substr(i, end - i));
    i = end;
  }
  return out;
}

// The bars of a part as step tokens, one vector of kStepsPerBar per bar.
std::vector<std::vector<std::string>> steps_of(const Song& s, std::size_t index) {
  const Part& p = s.parts[index];
  if (p.bars.empty()) throw SongError(where(s, index, 0, -1) + ": the part has no bars");
  std::vector<std::vector<std::string>> out;
  for (int bar = 0; bar < s.bars; ++bar) {
    const std::string& text = p.bars[std::size_t(bar) % p.bars.size()];
    std::vector<std::string> steps;
    if (p.writing == Writing::Melody) {
      steps = split_tokens(text);
    } else {
      for (char c : text) steps.emplace_back(1, c);
    }
    if (steps.size() != kStepsPerBar) {
      throw SongError(where(s, index, bar, -1) + ": " + std::to_string(steps.size()) + " steps, not " +
                      std::to_string(kStepsPerBar));
    }
    out.push_back(std::move(steps));
  }
  return out;
}

// Pitches a step token asks for on the bar's chord; empty for a rest or hold.
std::vector<int> pitches(const Song& s, std::size_t index, int bar, int step, const std::string& token,
                         const Chord& chord) {
  const Part& p = s.parts[index];
  const int bass_root = 36 + chord.root + 12 * p.octave;  // C2 .. B2 at octave 0
  auto tone = [&](std::size_t i) { return bass_root + chord.tones[i % chord.tones.size()] + (i >= chord.tones.size() ? 12 : 0); };
  auto bad = [&]() {
    return SongError(where(s, index, bar, step) + ": '" + token + "' means nothing here");
  };
  switch (p.writing) {
    case Writing::Melody: {
      const int n = parse_note(token);
      if (n < 0) throw bad();
      return {n};
    }
    case Writing::Bass:
      switch (token[0]) {
        case 'R': return {bass_root};
        case 'O': return {bass_root + 12};
        case '3': return {bass_root + chord.tones[1]};
        case '5': return {bass_root + chord.tones[2]};
        case 'L': return {bass_root + chord.tones[2] - 12};
        default: throw bad();
      }
    case Writing::Arp: {
      const char c = token[0];
      if (c >= '0' && c <= '2') return {tone(std::size_t(c - '0'))};
      if (c == '3') return {chord.tones.size() > 3 ? bass_root + chord.tones[3] : bass_root + 12};
      if (c == '4' || c == '5') return {bass_root + 12 + chord.tones[std::size_t(c - '3')]};
      throw bad();
    }
    case Writing::Chord: {
      if (token[0] != 'x') throw bad();
      std::vector<int> all;
      for (int t : chord.tones) all.push_back(bass_root + t);
      return all;
    }
    case Writing::Hits: break;
  }
  throw bad();
}

// Turns the written song into the notes of one pass.
std::vector<Note> sequence(const Song& s, long length, double step_samples, int only_part) {
  std::vector<Chord> chords;
  for (int bar = 0; bar < s.bars; ++bar) {
    Chord c;
    if (s.chords.empty() || !parse_chord(s.chords[std::size_t(bar) % s.chords.size()], c)) {
      throw SongError(std::string("song ") + s.name + ", bar " + std::to_string(bar + 1) + ": no chord, or one not understood");
    }
    chords.push_back(c);
  }
  const long lead_in = samples_for(kLeadIn);
  auto at = [&](long step) { return lead_in + std::lround(double(step) * step_samples); };

  std::vector<Note> notes;
  Rng seeds(s.seed);
  for (std::size_t index = 0; index < s.parts.size(); ++index) {
    const Part& p = s.parts[index];
    const std::size_t first = notes.size();
    const auto bars = steps_of(s, index);
    // Notes still open, waiting for their gate to be closed by a rest or a new strike.
    std::vector<std::size_t> open;
    auto close = [&](long step) {
      for (std::size_t i : open) notes[i].gate = at(step) - notes[i].start;
      open.clear();
    };
    for (int bar = 0; bar < s.bars; ++bar) {
      for (int step = 0; step < kStepsPerBar; ++step) {
        const std::string& token = bars[std::size_t(bar)][std::size_t(step)];
        const long abs_step = long(bar) * kStepsPerBar + step;
        if (token == "-") {
          if (open.empty()) throw SongError(where(s, index, bar, step) + ": '-' holds nothing");
          continue;
        }
        close(abs_step);
        if (token == ".") continue;
        if (p.writing == Writing::Hits) {
          const double velocity = token == "X" ? 1.0 : token == "x" ? 0.7 : token == "g" ? 0.35 : -1;
          if (velocity < 0) throw SongError(where(s, index, bar, step) + ": '" + token + "' is no strike");
          notes.push_back({p.instrument, at(abs_step), 0, 45.0 + 12 * p.octave, velocity * db_gain(p.gain_db),
                           p.pan, p.tone, seeds.next()});
          continue;
        }
        const std::vector<int> played = pitches(s, index, bar, step, token, chords[std::size_t(bar)]);
        for (std::size_t k = 0; k < played.size(); ++k) {
          // A chord's tones spread from left to right, lowest first: the
          // music's width, around the part's own place.
          double pan = p.pan;
          if (p.writing == Writing::Chord && played.size() > 1) {
            pan += kChordSpread * (2 * double(k) / double(played.size() - 1) - 1);
          }
          open.push_back(notes.size());
          notes.push_back({p.instrument, at(abs_step), 0, double(played[k]), db_gain(p.gain_db), pan, p.tone,
                           seeds.next()});
        }
      }
    }
    close(long(s.bars) * kStepsPerBar);
    if (p.echo_steps > 0) {
      const std::size_t count = notes.size();
      for (std::size_t i = first; i < count; ++i) {
        Note n = notes[i];
        n.start += std::lround(p.echo_steps * step_samples);
        if (n.start >= length) continue;
        n.velocity *= p.echo_gain;
        // The echo answers from the other side, well out: width, not a blur.
        n.pan = p.pan <= 0 ? std::max(kEchoPan, -p.pan) : std::min(-kEchoPan, -p.pan);
        n.tone *= 0.6;
        n.seed = seeds.next();
        notes.push_back(n);
      }
    }
    // The seeds above are drawn for every part alike, so a part heard alone
    // sounds exactly as it does in the mix.
    if (only_part >= 0 && std::size_t(only_part) != index) notes.resize(first);
  }
  return notes;
}

// --- Instruments ---------------------------------------------------------

double seconds(long i) { return double(i) / kRate; }

Mono play_bass(const Note& n) {
  const Adsr env{0.003, 0.16, 0.7, 0.04};
  const double gate = seconds(n.gate);
  const long len = n.gate + samples_for(env.release);
  Mono out(std::size_t(std::max(len, 0L)));
  Oscillator saw, sub;
  Svf filter;
  const double hz = midi_hz(n.pitch);
  for (long i = 0; i < len; ++i) {
    const double t = seconds(i);
    if (i % 4 == 0) filter.tune(n.tone * (260 + 1500 * std::exp(-t / 0.07)), 0.3);
    double v = 0.65 * saw.saw() + 0.55 * sub.sine();
    saw.advance(hz);
    sub.advance(hz / 2);
    v = std::tanh(1.6 * filter.low(v)) / std::tanh(1.6);
    out[std::size_t(i)] = float(v * env.level(t, gate));
  }
  return out;
}

Mono play_lead(const Note& n) {
  const Adsr env{0.008, 0.3, 0.72, 0.07};
  const double gate = seconds(n.gate);
  const long len = n.gate + samples_for(env.release);
  Mono out(std::size_t(std::max(len, 0L)));
  Oscillator a, b(0.31), wobble;
  Svf filter;
  OnePole air;
  air.tune(5000 * n.tone);
  const double base = n.pitch;
  for (long i = 0; i < len; ++i) {
    const double t = seconds(i);
    // Vibrato arrives after the note has spoken, as a player's would.
    const double depth = 0.22 * std::clamp((t - 0.16) / 0.25, 0.0, 1.0);
    const double pitch = base + depth * wobble.sine();
    wobble.advance(5.6);
    if (i % 8 == 0) filter.tune(n.tone * (1700 + 2200 * std::exp(-t / 0.12)), 0.15);
    const double width = 0.36 + 0.08 * std::sin(2 * kPi * 0.7 * t);
    double v = 0.5 * a.pulse(width) + 0.35 * b.saw();
    a.advance(midi_hz(pitch + 0.05));
    b.advance(midi_hz(pitch - 0.05));
    v = air.low(filter.low(v));
    out[std::size_t(i)] = float(v * env.level(t, gate));
  }
  return out;
}

Mono play_arp(const Note& n) {
  const Adsr env{0.001, 0.075, 0.0, 0.03};
  const long len = std::min(n.gate, samples_for(0.25)) + samples_for(env.release);
  const double gate = seconds(len) - env.release;
  Mono out(static_cast<std::size_t>(len));
  Oscillator osc;
  Svf filter;
  filter.tune(3200 * n.tone, 0.2);
  const double hz = midi_hz(n.pitch);
  for (long i = 0; i < len; ++i) {
    const double v = filter.low(osc.pulse(0.25));
    osc.advance(hz);
    out[std::size_t(i)] = float(v * env.level(seconds(i), gate));
  }
  return out;
}

Mono play_pad(const Note& n) {
  const Adsr env{0.12, 0.6, 0.75, 0.2};
  const double gate = seconds(n.gate);
  const long len = n.gate + samples_for(env.release);
  Mono out(std::size_t(std::max(len, 0L)));
  Oscillator o1(0.0), o2(0.37), o3(0.71);
  Svf filter;
  filter.tune(1000 * n.tone, 0.1);
  for (long i = 0; i < len; ++i) {
    const double v = (o1.saw() + o2.saw() + o3.saw()) / 3;
    o1.advance(midi_hz(n.pitch - 0.09));
    o2.advance(midi_hz(n.pitch));
    o3.advance(midi_hz(n.pitch + 0.09));
    out[std::size_t(i)] = float(filter.low(v) * env.level(seconds(i), gate));
  }
  return out;
}

Mono play_kick(const Note& n) {
  const double length = 0.34;
  const long len = samples_for(length);
  Mono out(static_cast<std::size_t>(len));
  Oscillator body;
  Rng noise(n.seed);
  OnePole click;
  click.tune(2500);
  for (long i = 0; i < len; ++i) {
    const double t = seconds(i);
    const double v = body.sine() * strike(t, 0.0015, 0.16, length) +
                     0.35 * click.low(noise.bipolar()) * std::exp(-t / 0.004);
    body.advance(46 + 120 * std::exp(-t / 0.03));
    out[std::size_t(i)] = float(std::tanh(1.4 * v));
  }
  return out;
}

Mono play_snare(const Note& n) {
  const double length = 0.26;
  const long len = samples_for(length);
  Mono out(static_cast<std::size_t>(len));
  Oscillator body;
  Rng noise(n.seed);
  Svf low_cut;
  low_cut.tune(900, 0.1);
  Svf top;
  top.tune(5500 * n.tone, 0.1);
  for (long i = 0; i < len; ++i) {
    const double t = seconds(i);
    const double skin = body.triangle() * std::exp(-t / 0.04);
    body.advance(180 + 50 * std::exp(-t / 0.015));
    const double rattle = top.low(low_cut.high(noise.bipolar()));
    const double v = (0.7 * skin + 1.6 * rattle) * strike(t, 0.001, 0.08, length);
    out[std::size_t(i)] = float(std::tanh(1.5 * v));
  }
  return out;
}

// Hats: noise high up, with the very top rolled off so a steady pattern stays easy on the ear.
Mono play_hat(const Note& n, double decay, double length) {
  const long len = samples_for(length);
  Mono out(static_cast<std::size_t>(len));
  Rng noise(n.seed);
  Svf high;
  high.tune(5500 * n.tone, 0.2);
  OnePole top;
  top.tune(9000);
  for (long i = 0; i < len; ++i) {
    const double t = seconds(i);
    out[std::size_t(i)] = float(1.6 * top.low(high.high(noise.bipolar())) * strike(t, 0.0005, decay, length));
  }
  return out;
}

// A cymbal swell: a cluster of square waves at unrelated pitches plus noise.
Mono play_crash(const Note& n) {
  const double length = 1.5;
  const long len = samples_for(length);
  Mono out(static_cast<std::size_t>(len));
  Rng noise(n.seed);
  static constexpr double kMetal[] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
  Oscillator metal[6];
  Svf high;
  high.tune(4200 * n.tone, 0.3);
  OnePole top;
  top.tune(8000);
  for (long i = 0; i < len; ++i) {
    const double t = seconds(i);
    double m = 0;
    for (int k = 0; k < 6; ++k) {
      m += metal[k].pulse(0.5);
      metal[k].advance(kMetal[k] * 2.3);
    }
    const double v = top.low(high.high(0.12 * m + 0.8 * noise.bipolar()));
    out[std::size_t(i)] = float(v * strike(t, 0.002, 0.45, length));
  }
  return out;
}

Mono play_tom(const Note& n) {
  const double length = 0.4;
  const long len = samples_for(length);
  Mono out(static_cast<std::size_t>(len));
  Oscillator body;
  const double hz = midi_hz(n.pitch);
  for (long i = 0; i < len; ++i) {
    const double t = seconds(i);
    out[std::size_t(i)] = float(body.sine() * strike(t, 0.002, 0.12, length));
    body.advance(hz * (1 + 0.6 * std::exp(-t / 0.04)));
  }
  return out;
}

Mono play(const Note& n) {
  switch (n.instrument) {
    case Instrument::Bass: return play_bass(n);
    case Instrument::Lead: return play_lead(n);
    case Instrument::Arp: return play_arp(n);
    case Instrument::Pad: return play_pad(n);
    case Instrument::Kick: return play_kick(n);
    case Instrument::Snare: return play_snare(n);
    case Instrument::Hat: return play_hat(n, 0.02, 0.07);
    case Instrument::OpenHat: return play_hat(n, 0.11, 0.32);
    case Instrument::Crash: return play_crash(n);
    case Instrument::Tom: return play_tom(n);
  }
  return {};
}

}  // namespace

long loop_samples(const Song& s) {
  return std::lround(double(s.bars) * kStepsPerBar * 15.0 * kRate / s.bpm);
}

const char* instrument_name(Instrument i) {
  switch (i) {
    case Instrument::Bass: return "bass";
    case Instrument::Lead: return "lead";
    case Instrument::Arp: return "arp";
    case Instrument::Pad: return "pad";
    case Instrument::Kick: return "kick";
    case Instrument::Snare: return "snare";
    case Instrument::Hat: return "hat";
    case Instrument::OpenHat: return "openhat";
    case Instrument::Crash: return "crash";
    case Instrument::Tom: return "tom";
  }
  return "?";
}

Stereo render_song(const Song& s, int only_part) {
  if (s.bpm < 40 || s.bpm > 300 || s.bars < 1) {
    throw SongError(std::string("song ") + s.name + ": tempo or length out of range");
  }
  const long length = loop_samples(s);
  const double step_samples = 15.0 * kRate / s.bpm;
  const std::vector<Note> notes = sequence(s, length, step_samples, only_part);
  const long close_at = length - samples_for(kGuard);
  const long close_over = samples_for(kCloseOut);

  Stereo twice{Mono(std::size_t(2 * length)), Mono(std::size_t(2 * length))};
  for (int pass = 0; pass < 2; ++pass) {
    for (const Note& n : notes) {
      Mono voice = play(n);
      // Whatever still sounds at the loop's end is closed off just before it.
      const long room = close_at - n.start;
      if (room <= 0) continue;
      if (long(voice.size()) > room) {
        voice.resize(std::size_t(room));
        const long fade = std::min(close_over, room);
        for (long i = 0; i < fade; ++i) {
          voice[std::size_t(room - 1 - i)] *= float(double(i) / double(fade));
        }
      }
      const double angle = (std::clamp(n.pan, -1.0, 1.0) + 1) * kPi / 4;
      const long at = n.start + pass * length;
      mix_into(twice.left, voice, at, n.velocity * std::cos(angle));
      mix_into(twice.right, voice, at, n.velocity * std::sin(angle));
    }
  }
  // A gentle high-pass against drift, run over both passes so that its state
  // at the seam is the one the loop comes back with.
  Stereo loop{Mono(std::size_t(length)), Mono(std::size_t(length))};
  for (Mono* channel : {&twice.left, &twice.right}) {
    OnePole drift;
    drift.tune(12);
    for (float& v : *channel) v = float(drift.high(v));
  }
  std::copy(twice.left.begin() + length, twice.left.end(), loop.left.begin());
  std::copy(twice.right.begin() + length, twice.right.end(), loop.right.begin());
  return loop;
}

}  // namespace soundgen
