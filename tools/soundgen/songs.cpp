// The music of Skylance, written out bar by bar: a calm title loop and one
// loop per stage, each in its own key and mood.
#include "music.hpp"
#include "sound.hpp"

namespace soundgen {
namespace {

using Bars = std::vector<std::string>;

// A drum line that plays `bar` everywhere but the last bar of each eight,
// which gets `fill`.
Bars with_fill(const std::string& bar, const std::string& fill) {
  // Eight bars in all, and steps_of picks bar % 8, so in a sixteen-bar song the fill lands in bars
  // 8 and 16, the second leading back to the loop's start. Both strings need sixteen characters,
  // one per step, or steps_of throws a SongError.
  Bars out(7, bar);
  out.push_back(fill);
  return out;
}

// A strike on the downbeat of the first bar of each eight.
Bars every_eight(const std::string& first) {
  // Sixteen dots are sixteen rests: the other seven bars stay silent yet still pass the step count
  // in steps_of.
  Bars out(8, "................");
  // Bar index 8 wraps to 0 again, so a sixteen-bar song has this strike in bars 1 and 9.
  out[0] = first;
  return out;
}

}  // namespace

// Title: D minor, calm but driving; a long-breathed tune over a pulsing bass
// and a rippling arpeggio.
const Song& title_song() {
  // A step lasts 15 / 120 = 0.125 s, so 16 bars of 16 steps make a 32 s loop. Parts with a single
  // bar repeat it throughout, following the chords. On Dm the arpeggio's root is 36 + 2 + 24 = 62
  // and its digits 0, 1, 2 play 62, 65, 69; the group of three starts afresh in each bar. From
  // Asus4 to A its middle tone falls from 74 to 73, the same step the lead makes from d5 to c#5.
  static const Song song{
      "title", 120, 16, 0x7171E,
      {"Dm", "Bb", "F", "C", "Dm", "Bb", "Gm", "A", "Bb", "C", "Am", "Dm", "Gm", "Bb", "Asus4", "A"},
      {
          {Instrument::Lead, Writing::Melody,
           {
               "d5 - - - - - a4 - - - - - f4 - g4 -",
               "a4 - - - - - - - bb4 - a4 - g4 - f4 -",
               "a4 - - - - - - - - - - - c5 - - -",
               "g4 - - - - - - - e4 - - - - - - -",
               "d5 - - - - - a4 - - - - - f4 - g4 -",
               "a4 - - - - - - - bb4 - c5 - d5 - - -",
               "d5 - - - c5 - bb4 - - - - - a4 - g4 -",
               "a4 - - - - - - - - - - - . . . .",
               "f5 - - - - - d5 - - - - - bb4 - - -",
               "e5 - - - - - - - c5 - - - g4 - - -",
               "a4 - - - c5 - - - e5 - - - a5 - - -",
               "f5 - - - - - - - e5 - d5 - - - - -",
               "d5 - - - - - bb4 - - - - - g4 - - -",
               "f5 - - - - - d5 - - - - - bb4 - c5 -",
               "d5 - - - - - - - - - - - e5 - - -",
               "c#5 - - - - - - - - - - - . . . .",
           },
           -5, 0.1, 0, 3, 0.32, 0.75},
          {Instrument::Bass, Writing::Bass, {"R.R.R.R.R.R.O.R."}, -3, 0, 0, 0, 0, 0.8},
          {Instrument::Arp, Writing::Arp, {"0120120120120120"}, -14, -0.7, 2, 3, 0.45, 0.85},
          {Instrument::Pad, Writing::Chord, {"x---------------"}, -15, 0, 1, 0, 0, 0.9},
          {Instrument::Kick, Writing::Hits, with_fill("x.......x.......", "x.......x.x....."), -3},
          {Instrument::Snare, Writing::Hits, with_fill("....x.......x...", "....x.......x.gg"), -5, 0.1},
          {Instrument::Hat, Writing::Hits, {"g.x.g.x.g.x.g.x."}, -12, -0.5},
          {Instrument::Crash, Writing::Hits, every_eight("x..............."), -16, 0.3},
      }};
  // The song is built on the first call and the reference stays good for the rest of the program,
  // so callers need not copy it.
  return song;
}

// Stage 1: A minor, bright and heroic; a rock beat under a climbing tune.
const Song& stage1_song() {
  // A step lasts 0.1 s and the loop 25.6 s. The closed hat rests on the fifteenth step, just where
  // the open hat strikes; nothing in the sequencer mutes one for the other, so the two patterns
  // must be changed together. In the arpeggio, 4 and 5 are the third and fifth an octave up: on Am
  // the digits 0, 2, 4, 5 play 69, 76, 84, 88.
  static const Song song{
      "stage1", 150, 16, 0x57A6E1,
      {"Am", "F", "C", "G", "Am", "F", "G", "E", "F", "G", "Em", "Am", "Dm", "G", "F", "E"},
      {
          {Instrument::Lead, Writing::Melody,
           {
               "a4 - - - c5 - e5 - - - d5 - c5 - b4 -",
               "c5 - - - - - a4 - - - - - f4 - a4 -",
               "g4 - - - c5 - e5 - g5 - - - f5 - e5 -",
               "d5 - - - - - - - b4 - - - g4 - - -",
               "a4 - - - c5 - e5 - - - d5 - c5 - b4 -",
               "c5 - - - - - a4 - - - c5 - f5 - - -",
               "d5 - - - b4 - - - g4 - - - b4 - d5 -",
               "e5 - - - - - - - g#4 - - - b4 - - -",
               "a5 - - - - - g5 - f5 - - - e5 - f5 -",
               "g5 - - - - - f5 - e5 - - - d5 - - -",
               "e5 - - - g5 - b5 - - - a5 - g5 - - -",
               "a5 - - - - - - - e5 - - - c5 - - -",
               "d5 - - - f5 - a5 - - - g5 - f5 - e5 -",
               "d5 - - - - - b4 - - - - - g4 - - -",
               "a4 - - - c5 - f5 - - - e5 - d5 - c5 -",
               "b4 - - - - - - - g#4 - - - . . . .",
           },
           -4, 0.1, 0, 3, 0.3, 1.0},
          {Instrument::Bass, Writing::Bass, {"R.RRO.R.R.RRO.5."}, -3, 0, 0, 0, 0, 1.0},
          {Instrument::Arp, Writing::Arp, {"0245024502450245"}, -15, -0.7, 2, 3, 0.4, 1.0},
          {Instrument::Pad, Writing::Chord, {"x---------------"}, -17, 0, 1, 0, 0, 1.0},
          {Instrument::Kick, Writing::Hits, with_fill("x.....x.x.....x.", "x.....x.x......."), -2},
          {Instrument::Snare, Writing::Hits, with_fill("....x.......x...", "....x.......xgxX"), -4, 0.1},
          {Instrument::Hat, Writing::Hits, {"x.x.x.x.x.x.x..."}, -11, -0.5},
          {Instrument::OpenHat, Writing::Hits, {"..............x."}, -14, -0.25},
          {Instrument::Crash, Writing::Hits, every_eight("X..............."), -14, 0.3},
      }};
  // The sequencer draws the notes' seeds from one generator, part after part. Adding or removing a
  // note therefore changes the noise of the drums that follow it, while a new gain or pan does
  // not.
  return song;
}

// Stage 2: C minor, dark and tense; a half-time beat, a syncopated bass and
// a tune that hangs on its suspensions.
const Song& stage2_song() {
  // A step lasts about 0.114 s and the loop about 29.1 s. The snare's one strike on the ninth
  // step, where the other songs have two a bar, makes the half-time feel. In bar 15 the lead holds
  // c6, the fourth over G, for eight steps before it falls to b5, the third; changing that chord
  // would undo the suspension.
  static const Song song{
      "stage2", 132, 16, 0x57A6E2,
      {"Cm", "Ab", "Fm", "G", "Cm", "Ab", "Bb", "G", "Ab", "Bb", "Gm", "Cm", "Ab", "Fm", "G", "G"},
      {
          {Instrument::Lead, Writing::Melody,
           {
               "c5 - - - - - - - eb5 - - - d5 - - -",
               "c5 - - - - - - - - - - - . . . .",
               "f5 - - - - - eb5 - - - d5 - c5 - - -",
               "b4 - - - - - - - d5 - - - g4 - - -",
               "c5 - - - - - - - eb5 - - - g5 - - -",
               "ab5 - - - - - g5 - - - - - eb5 - - -",
               "f5 - - - - - d5 - - - - - bb4 - - -",
               "b4 - - - - - - - - - - - . . . .",
               "c6 - - - - - - - ab5 - - - eb5 - - -",
               "d6 - - - - - - - bb5 - - - f5 - - -",
               "g5 - - - - - f5 - eb5 - - - d5 - - -",
               "eb5 - - - - - - - c5 - - - - - - -",
               "c5 - - - eb5 - - - ab5 - - - g5 - - -",
               "f5 - - - - - - - ab5 - - - c6 - - -",
               "c6 - - - - - - - b5 - - - d6 - - -",
               "b5 - - - - - - - - - - - . . . .",
           },
           -5, 0.1, 0, 3, 0.35, 0.8},
          {Instrument::Bass, Writing::Bass, {"R..R..R.R..R.O.R"}, -3, 0, 0, 0, 0, 0.9},
          {Instrument::Arp, Writing::Arp, {"0121012101210121"}, -15, -0.7, 2, 3, 0.45, 0.8},
          {Instrument::Pad, Writing::Chord, {"x---------------"}, -14, 0, 1, 0, 0, 0.8},
          {Instrument::Kick, Writing::Hits, with_fill("x......x..x.....", "x......x..x...x."), -2},
          {Instrument::Snare, Writing::Hits, with_fill("........X.......", "........X...x.xx"), -4, 0.1},
          {Instrument::Hat, Writing::Hits, {"x.xgx.xgx.xgx.xg"}, -12, -0.5},
          {Instrument::Crash, Writing::Hits, every_eight("x..............."), -16, 0.3},
      }};
  // Case matters in the writing: chords need a capital and melody notes a small letter. The chord
  // Ab has root (9 + 11) % 12 = 8, and the note ab5 becomes 12 * 6 + 9 - 1 = 80.
  return song;
}

// Stage 3: G minor, fast and urgent; four on the floor, a galloping bass and
// a tune that keeps climbing.
const Song& stage3_song() {
  // A step lasts about 0.091 s and the loop about 23.3 s. Two roots and an octave make the bass
  // gallop: on Gm that is 43, 43, 55, with the fifth, 50, in place of the last octave. Each new
  // strike closes the note before it, and the dot keeps the octave to one step. The snare's fill
  // grows from x at 0.7 to four X at 1.0.
  static const Song song{
      "stage3", 165, 16, 0x57A6E3,
      {"Gm", "Eb", "F", "D", "Gm", "Eb", "Cm", "D", "Eb", "F", "Bb", "Gm", "Cm", "D", "Eb", "D"},
      {
          {Instrument::Lead, Writing::Melody,
           {
               "g4 - bb4 - d5 - - - g5 - - - f5 - d5 -",
               "eb5 - - - - - - - g5 - - - bb5 - - -",
               "a5 - - - g5 - f5 - - - - - c5 - - -",
               "f#5 - - - - - - - d5 - - - a4 - - -",
               "g4 - bb4 - d5 - - - g5 - - - a5 - bb5 -",
               "g5 - - - - - - - bb5 - - - g5 - - -",
               "c6 - - - bb5 - - - g5 - - - eb5 - - -",
               "d5 - - - - - - - f#5 - - - a5 - - -",
               "bb5 - - - - - g5 - eb5 - - - g5 - - -",
               "a5 - - - - - f5 - c5 - - - f5 - - -",
               "d6 - - - - - bb5 - f5 - - - d5 - - -",
               "g5 - - - - - - - - - - - . . . .",
               "g5 - - - eb5 - - - c5 - - - eb5 - g5 -",
               "f#5 - - - - - a5 - - - - - d6 - - -",
               "eb6 - - - d6 - - - c6 - - - bb5 - - -",
               "a5 - - - - - - - f#5 - - - . . . .",
           },
           -4, 0.1, 0, 3, 0.3, 0.95},
          {Instrument::Bass, Writing::Bass, {"RRO.RRO.RRO.RR5."}, -3, 0, 0, 0, 0, 1.1},
          {Instrument::Arp, Writing::Arp, {"0124012401240124"}, -16, -0.7, 2, 3, 0.4, 1.0},
          {Instrument::Pad, Writing::Chord, {"x---------------"}, -17, 0, 1, 0, 0, 1.0},
          {Instrument::Kick, Writing::Hits, with_fill("x...x...x...x...", "x...x...x...x.x."), -2},
          {Instrument::Snare, Writing::Hits, with_fill("....x.......x...", "....x...x.xxXXXX"), -5, 0.1},
          {Instrument::Hat, Writing::Hits, {"xgxgxgxgxgxgxgxg"}, -12, -0.5},
          {Instrument::Crash, Writing::Hits, every_eight("X..............."), -14, 0.3},
      }};
  // The lead's last f#5 sounds on steps 9 to 12 and its echo, three steps later, on 12 to 15. The
  // closing rests thus leave room for both to end before the loop comes round; a longer last note
  // would push its echo into the forced fade at the seam.
  return song;
}

}  // namespace soundgen
