#pragma once
// The game's sound on OpenAL Soft: effects from WAV files on a fixed pool of
// voices, one music track streamed from Ogg Vorbis and looped, all mixed by
// OpenAL. The mix goes to the sound card, where OpenAL's own thread mixes in
// real time, or through a loopback device that renders the same mix on
// demand, sample for sample, for headless runs and tests.
//
// Two levels of error, as everywhere in the game: a sound file that does not
// parse is a broken installation and throws AudioError naming it (even on a
// silent object, so a machine without sound still finds it); a missing or
// lost device is one warning line for the caller to print, after which the
// object is silent, every call a cheap no-op, and the game plays on.
//
// All calls come from one thread. Nothing allocates after loading: Play,
// Update and Render work on buffers made at start.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// A sound file that cannot be used; the message names it.
class AudioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A RIFF/WAVE file's samples.
struct WavPcm {
  int channels = 0;                   // 1 or 2
  int rate = 0;                       // frames per second
  std::vector<std::int16_t> samples;  // interleaved, host byte order
  std::size_t Frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

// Reads a 16-bit PCM RIFF/WAVE file (mono or stereo, 8000..192000 Hz) from
// memory. Throws AudioError "NAME: what is wrong" for anything else: not a
// RIFF/WAVE file, a chunk that runs past the end, no "fmt " or "data" chunk,
// another sample format. Chunks it does not know are skipped.
WavPcm ParseWav(std::span<const std::uint8_t> bytes, std::string_view name);

// How one effect competes for the voices.
struct EffectRules {
  int priority = 0;   // when the pool is full, takes a voice of a lower (or equal) priority
  int maxVoices = 1;  // copies sounding at once; one more restarts the oldest copy
  float gain = 1.0f;  // linear, before the effects volume
};

// The OpenAL the program loads when its first output opens (it is not
// linked: it and the libraries it pulls in would load before the title).
inline constexpr const char* kOpenAlLibrary = "libopenal.so.1";

// Where the window's sound goes.
struct DeviceOptions {
  std::string name;        // OpenAL device name; empty for the system's default output
  int periodFrames = 256;  // frames OpenAL mixes per wake-up (5.8 ms at 44.1 kHz)
  int periods = 3;         // periods in the device buffer: 768 frames, 17.4 ms
  std::string library = kOpenAlLibrary;  // the OpenAL to load (a test names one that is missing)
};

// One output: a device or the loopback renderer, the loaded effects and music.
class TAudio {
 public:
  static constexpr int kRate = 44100;       // frames per second of every output
  static constexpr int kChannels = 2;       // interleaved left, right
  static constexpr int kDefaultVoices = 24; // effect voices in the pool

  // A silent object: every call does nothing.
  TAudio();
  ~TAudio();
  TAudio(TAudio&&) noexcept;
  TAudio& operator=(TAudio&&) noexcept;

  // The sound card, with a small buffer (see DeviceOptions) and OpenAL's
  // output limiter on. No OpenAL to load, no device, or one that fails to
  // start: `warning` gets one line and the object is silent. The buffer is set through OpenAL
  // Soft's configuration, which it reads once per process at its first call:
  // open the device before anything else uses OpenAL, and before other
  // threads read the environment (ALSOFT_CONF and ALSOFT_LOGLEVEL are set for
  // that moment unless the player set them).
  static TAudio OpenDevice(const DeviceOptions& options, std::string* warning, int voices = kDefaultVoices);
  // 44100 Hz stereo 16-bit rendered by Render, with the output limiter on.
  // The same calls give the same samples, byte for byte. No OpenAL to load
  // (`library`) or no loopback in it: as OpenDevice.
  static TAudio OpenLoopback(std::string* warning, int voices = kDefaultVoices,
                             const std::string& library = kOpenAlLibrary);

  bool Silent() const;
  bool IsLoopback() const;
  // The device buffer in frames (period x periods as the device took it); 0
  // on the loopback or a silent object.
  int BufferFrames() const;
  // The output latency the device reports, else the buffer's length; 0 when
  // there is no device.
  double LatencyMs() const;

  // Loads an effect and returns its id (0, 1, ... in loading order). Throws
  // AudioError when the file is broken. A mono effect played in the middle
  // sounds on both sides at its full level, so a gain of 1 puts the file's
  // own peak on the output; panned, its nearer side keeps that level and the
  // farther one falls (a stereo file is played as it is).
  int LoadEffect(std::string_view name, std::span<const std::uint8_t> wav, const EffectRules& rules);
  // Takes a music track (Ogg Vorbis, mono or stereo, one whole loop) and
  // returns its id. The bytes must outlive the object: they are decoded from
  // where they lie. `gain` is linear, before the music volume.
  int LoadMusic(std::string_view name, std::span<const std::uint8_t> ogg, float gain = 1.0f);

  // Starts an effect at `pan`, -1 (left only) .. 0 (the middle) .. 1 (right
  // only). Copies asked for again before time moves on (before the next
  // Update or Render) are one sound: they would start on the same sample and
  // only add up to a louder one. Nothing while effects are off.
  void Play(int effect, float pan = 0);
  void StopEffects();
  void StopEffect(int effect);  // every copy of it

  // Plays a track from its start, looping; asking for the playing track
  // again changes nothing (unless it is fading out: then it starts anew).
  void PlayMusic(int track);
  void StopMusic();
  // Fades the playing track to silence over `ms` of Update time, then stops it.
  void FadeOutMusic(int ms);
  // Dimmed music plays at kDimGain of its level (the pause).
  void SetMusicDim(bool dim);
  static constexpr float kDimGain = 0.3f;
  // Music off pauses the track where it is; on resumes it.
  void SetMusicOn(bool on);
  // Effects off stops the sounding ones and ignores new ones.
  void SetEffectsOn(bool on);
  // The whole mix's level, linear, over every other gain; above 1 it lifts
  // the mix towards the loudness it is made for (OpenAL's output limiter
  // stands behind it).
  void SetMasterGain(float gain);
  // 0..100 (clamped); the gain is (percent / 100)^2, near to how loud it sounds.
  void SetMusicVolume(int percent);
  void SetEffectsVolume(int percent);

  // Moves time on by `elapsedMs`: refills the music's queue, steps a fade,
  // and watches the device. Returns one warning line, once, when the device
  // is lost (unplugged): the object is silent from then on. When nothing
  // can be heard (music and effects off or at volume 0, no sound still
  // playing out), a sound card that can pause its mixing
  // (ALC_SOFT_pause_device) does, and any call that makes a sound heard
  // resumes it first; effects asked for at volume 0 are not played there at
  // all. The loopback renders every sample as ever.
  std::optional<std::string> Update(int elapsedMs);
  // Loopback only: mixes the next out.size() / 2 frames into `out`
  // (interleaved stereo). A device or a silent object fills zeros.
  void Render(std::span<std::int16_t> out);

  // What sounds now, for tests and benchmarks.
  int Voices(int effect) const;  // copies of the effect playing
  int VoicesInUse() const;       // effect voices playing
  int MusicTrack() const;        // the track playing or paused, -1 for none
  bool CanRest() const;          // a sound card that can pause its mixing
  bool Resting() const;          // ...and has, since nothing can be heard
  std::int64_t MusicFrames(int track) const;  // one loop's length in frames

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat
