// The sounds of Skylance: what each file is, how it is made, the ranges its
// self-checks hold it to, and the writers and readers that put it on disk.
#pragma once

#include "synth.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace soundgen {

// A one-shot effect: 16-bit mono WAV at kRate.
struct Effect {
  const char* file;           // name under assets/sounds/
  double min_ms, max_ms;      // allowed length
  double peak_db;             // level it is scaled to, dBFS
  double rms_lo, rms_hi;      // allowed RMS, dBFS
  double max_bright;          // highest share of energy above 8 kHz (1: no limit)
  double max_upper;           // highest share of energy above 4 kHz: what makes a sound harsh
  double lufs_lo, lufs_hi;    // allowed loudness of its loudest 400 ms, LUFS, as heard on both sides
  double min_rise_ms;         // least time from its start to half its peak (0: a crack may be instant)
  double squeeze_db;          // its loudest peaks are held down this far towards its body before leveling
  Mono (*render)();           // raw shape; level, DC and edges are set afterwards
};
const std::vector<Effect>& effects();

struct Song;

// A music loop: Ogg Vorbis, stereo at kRate, meant to repeat without a seam.
struct Loop {
  const char* file;     // name under assets/sounds/
  const char* title;    // for the Ogg comment header
  const Song& (*song)();
};
const std::vector<Loop>& loops();

// Every file's true peak (between the samples, as a converter rebuilds the
// wave) stays at or under this, dBTP: the mix adds them up from here.
inline constexpr double kTruePeakMaxDb = -1.0;
// A loop's integrated loudness, LUFS: the music's level under the effects.
inline constexpr double kLoopLufsLo = -17, kLoopLufsHi = -12;

// Seconds a loop may last.
inline constexpr double kLoopMin = 20, kLoopMax = 60;
// Peak of the music before encoding, dBFS; the encoder's ringing adds a little.
inline constexpr double kMusicPeakDb = -2.0;
// Vorbis VBR quality (-0.1 .. 1), set so that every file together stays under kBudget.
inline constexpr float kMusicQuality = 0.4f;
inline constexpr std::uintmax_t kBudget = 3'000'000;  // bytes, all of assets/sounds/

// effects.cpp: one renderer per effect.
Mono render_shot();
Mono render_enemy_hit();
Mono render_enemy_destroyed();
Mono render_large_destroyed();
Mono render_ship_hit();
Mono render_ship_destroyed();
Mono render_powerup();
Mono render_stage();
Mono render_game_start();
Mono render_game_over();

// songs.cpp: the written music, one song per loop.
const Song& title_song();
const Song& stage1_song();
const Song& stage2_song();
const Song& stage3_song();

// wav.cpp: 16-bit PCM mono. Writing returns false on any I/O error; reading
// fills `error` with one line and returns false on a file that is not ours.
bool write_wav(const std::string& path, const Mono& x);
bool read_wav(const std::string& path, Mono& x, int& rate, std::string& error);

// ogg.cpp: Vorbis in Ogg with a fixed stream serial, so runs repeat byte for
// byte; the last page's granule position is the loop's exact length.
bool write_ogg(const std::string& path, const Stereo& x, const char* title, std::string& error);
bool read_ogg(const std::string& path, Stereo& x, int& rate, std::string& error);

// checks.cpp: one line per problem found; empty when all is well.
std::vector<std::string> check_effect(const Effect& e, const std::string& path);
std::vector<std::string> check_loop(const Loop& l, const std::string& path, long expected_samples);
// Every .wav and .ogg file in the folder counts against kBudget.
bool is_sound_file(const std::filesystem::directory_entry& entry);
std::vector<std::string> check_budget(const std::string& dir);
// Share of a sound's energy above `hz` (0..1).
double energy_share_above(const Mono& x, double hz);
// A loop's largest step from its last sample to its first, over both
// channels, and its mean step between neighbouring samples.
void seam_steps(const Stereo& x, double& seam, double& typical);

// loudness.cpp: EBU R128 loudness and true peak.
struct Loudness {
  double lufs = -200;          // effects: the loudest 400 ms; loops: integrated over the loop
  double true_peak_db = -200;  // dBTP, the highest of the channels
};
Loudness loudness_of(const Mono& x);    // as heard on both sides of a stereo mix
Loudness loudness_of(const Stereo& x);
// Seconds from a sound's start until it first reaches half its peak.
double rise_time(const Mono& x);

// What a file measures, for the report line after each write.
struct Measure {
  double seconds, peak_db, rms_db;
  std::uintmax_t bytes;
  Loudness loudness;
  double bright = -1;              // share of energy above 8 kHz (effects)
  double upper = -1;               // share of energy above 4 kHz (effects)
  double seam = -1, typical = -1;  // step across the seam, mean step inside (loops)
};
std::string describe(const std::string& file, const Measure& m);

}  // namespace soundgen
