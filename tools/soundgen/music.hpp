// The little sequencer behind the music loops: songs written bar by bar on a
// sixteenth-note grid, a handful of instruments built from the synthesis
// vocabulary, and a renderer that turns a song into one seamless loop.
#pragma once

#include "synth.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace soundgen {

inline constexpr int kStepsPerBar = 16;  // sixteenth notes in a 4/4 bar

enum class Instrument { Bass, Lead, Arp, Pad, Kick, Snare, Hat, OpenHat, Crash, Tom };

// How a part's bars are written; each bar is one string of kStepsPerBar steps.
enum class Writing {
  Melody,  // space-separated tokens: a note ("a4", "c#5", "eb4"), "-" holds, "." rests
  Bass,    // characters on the bar's chord: R root, O root an octave up, 3 third, 5 fifth,
           // L fifth below the root, - holds, . rests
  Arp,     // chord tones 0 1 2 3 (3: the seventh, or the root an octave up), 4 5 the
           // third and fifth an octave up, - holds, . rests
  Chord,   // x strikes the bar's whole chord, - holds it, . rests
  Hits,    // strikes: X accent, x normal, g ghost, . nothing (pitched toms: the part's octave)
};

// One line of the arrangement.
struct Part {
  Instrument instrument;
  Writing writing;
  std::vector<std::string> bars;  // one per bar; a shorter list repeats from its start
  double gain_db = 0;             // level in the mix
  double pan = 0;                 // -1 left .. 1 right
  int octave = 0;                 // octaves above the chord's bass register (chord writings)
  int echo_steps = 0;             // a quieter copy this many steps later on the other side; 0: none
  double echo_gain = 0.35;        // that copy's level, linear
  double tone = 1;                // brightness: scales the instrument's filter
};

// A piece of music that loops: `bars` bars of 4/4 at `bpm`.
struct Song {
  const char* name;
  double bpm;
  int bars;
  std::uint64_t seed;               // for the drums' noise
  std::vector<std::string> chords;  // one per bar: "Dm", "Bb", "A", "Asus4", "Gm7", "Fmaj7", "Bdim"
  std::vector<Part> parts;
};

// What is wrong in a song's writing, with the song, part, bar and step.
class SongError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Samples in one loop of the song.
long loop_samples(const Song& s);
// Exactly loop_samples(s) stereo samples. The piece is played twice and the
// second pass kept, so whatever rings on past the end comes back at the start;
// every voice also closes just before the loop's end, so both ends sit at
// silence and a short fade changes nothing audible. With `only_part` set,
// just that part (index into s.parts) sounds, for judging the mix. Throws
// SongError.
Stereo render_song(const Song& s, int only_part = -1);

const char* instrument_name(Instrument i);

}  // namespace soundgen
