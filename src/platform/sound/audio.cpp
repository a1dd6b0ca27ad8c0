#include "platform/sound/audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <utility>

#include "platform/sound/openal_api.h"
#include "platform/system/printable.h"

namespace plat {

// ---------------------------------------------------------------- WAV files

namespace {

std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

[[noreturn]] void Broken(std::string_view name, const std::string& what) {
  throw AudioError(std::string(name) + ": " + what);
}

}  // namespace

WavPcm ParseWav(std::span<const std::uint8_t> b, std::string_view name) {
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    Broken(name, "not a RIFF/WAVE file");
  }
  // The RIFF size may claim more than there is (a cut file) but never less
  // than the chunks inside need; the chunks are what is checked.
  if (Le32(b.data() + 4) > b.size() - 8) Broken(name, "truncated: the file is shorter than its RIFF header says");
  const std::uint8_t* fmt = nullptr;
  std::span<const std::uint8_t> data;
  bool haveData = false;
  std::size_t pos = 12;
  while (b.size() - pos >= 8) {
    const std::uint8_t* head = b.data() + pos;
    const std::uint64_t size = Le32(head + 4);
    const std::size_t body = pos + 8;
    if (size > b.size() - body) {
      Broken(name, "truncated: chunk \"" + std::string(reinterpret_cast<const char*>(head), 4) + "\" of " +
                       std::to_string(size) + " bytes runs past the end of the file");
    }
    if (std::memcmp(head, "fmt ", 4) == 0) {
      if (size < 16) Broken(name, "\"fmt \" chunk too short");
      fmt = b.data() + body;
    } else if (std::memcmp(head, "data", 4) == 0 && !haveData) {
      data = b.subspan(body, static_cast<std::size_t>(size));
      haveData = true;
    }
    // Chunks are padded to an even length; the pad of the last may be missing.
    pos = body + static_cast<std::size_t>(size);
    if ((size & 1) != 0 && pos < b.size()) ++pos;
  }
  if (!fmt) Broken(name, "no \"fmt \" chunk");
  if (!haveData) Broken(name, "no \"data\" chunk");
  const unsigned format = Le16(fmt), channels = Le16(fmt + 2), bits = Le16(fmt + 14), align = Le16(fmt + 12);
  const std::uint32_t rate = Le32(fmt + 4);
  if (format != 1) Broken(name, "format " + std::to_string(format) + ", want 1 (integer PCM)");
  if (bits != 16) Broken(name, std::to_string(bits) + "-bit samples, want 16-bit");
  if (channels != 1 && channels != 2) Broken(name, std::to_string(channels) + " channels, want 1 or 2");
  if (rate < 8000 || rate > 192000) Broken(name, "sample rate " + std::to_string(rate) + " Hz, want 8000..192000");
  if (align != channels * 2) Broken(name, "block align " + std::to_string(align) + " does not fit 16-bit samples");
  if (data.size() % align != 0) Broken(name, "\"data\" chunk ends in the middle of a frame");
  if (data.empty()) Broken(name, "no samples");

  WavPcm w;
  w.channels = static_cast<int>(channels);
  w.rate = static_cast<int>(rate);
  w.samples.resize(data.size() / 2);
  for (std::size_t i = 0; i < w.samples.size(); ++i) {
    w.samples[i] = static_cast<std::int16_t>(Le16(data.data() + 2 * i));
  }
  return w;
}

// ---------------------------------------------------------------- Ogg Vorbis

namespace {

// The embedded bytes as a file for libvorbisfile.
struct MemoryFile {
  std::span<const std::uint8_t> bytes;
  std::size_t pos = 0;

  static std::size_t Read(void* out, std::size_t size, std::size_t count, void* self) {
    auto& f = *static_cast<MemoryFile*>(self);
    if (size == 0) return 0;
    const std::size_t items = std::min(count, (f.bytes.size() - f.pos) / size);
    if (items > 0) std::memcpy(out, f.bytes.data() + f.pos, items * size);
    f.pos += items * size;
    return items;
  }
  static int Seek(void* self, ogg_int64_t offset, int whence) {
    auto& f = *static_cast<MemoryFile*>(self);
    const auto size = static_cast<ogg_int64_t>(f.bytes.size());
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<ogg_int64_t>(f.pos);
    else if (whence == SEEK_END) base = size;
    else if (whence != SEEK_SET) return -1;
    if (offset < -base || offset > size - base) return -1;
    f.pos = static_cast<std::size_t>(base + offset);
    return 0;
  }
  static long Tell(void* self) { return static_cast<long>(static_cast<MemoryFile*>(self)->pos); }
};

// Whether the bytes end with a whole Ogg page that closes the stream. A
// file cut short still opens and plays, only shorter: its loop would jump.
bool EndsTheStream(std::span<const std::uint8_t> b) {
  constexpr std::size_t kHeader = 27;  // an Ogg page header before its segment table
  const std::size_t lowest = b.size() > 65536 + kHeader ? b.size() - 65536 - kHeader : 0;
  for (std::size_t pos = b.size() >= kHeader ? b.size() - kHeader + 1 : 0; pos-- > lowest;) {
    if (std::memcmp(b.data() + pos, "OggS", 4) != 0) continue;
    const std::size_t segments = b[pos + 26];
    if (b.size() - pos < kHeader + segments) continue;
    std::size_t end = pos + kHeader + segments;
    for (std::size_t i = 0; i < segments; ++i) end += b[pos + kHeader + i];
    if (end == b.size()) return (b[pos + 5] & 0x04) != 0;  // else "OggS" inside a packet: look further
  }
  return false;
}

constexpr ov_callbacks kMemoryCallbacks = {MemoryFile::Read, MemoryFile::Seek, nullptr, MemoryFile::Tell};

// One decoder over one track's bytes; it never moves once opened.
struct Decoder {
  MemoryFile file;
  OggVorbis_File vf{};
  bool open = false;
  int channels = 0;
  long rate = 0;

  Decoder() = default;
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  ~Decoder() {
    if (open) ov_clear(&vf);
  }

  // Throws AudioError naming the track when the bytes are no usable loop.
  void Open(std::span<const std::uint8_t> bytes, std::string_view name) {
    file.bytes = bytes;
    file.pos = 0;
    const int r = ov_open_callbacks(&file, &vf, nullptr, 0, kMemoryCallbacks);
    if (r != 0) Broken(name, "not an Ogg Vorbis stream (libvorbisfile error " + std::to_string(r) + ")");
    open = true;
    const vorbis_info* info = ov_info(&vf, -1);
    if (!info || (info->channels != 1 && info->channels != 2)) Broken(name, "want a mono or stereo stream");
    if (info->rate < 8000 || info->rate > 192000) Broken(name, "sample rate out of 8000..192000 Hz");
    if (ov_pcm_total(&vf, -1) <= 0) Broken(name, "no samples, or a stream that cannot seek");
    if (!EndsTheStream(bytes)) Broken(name, "cut short: the stream's last page is missing");
    channels = info->channels;
    rate = info->rate;
  }

  // Fills `out` with the next samples, going on from the loop's first sample
  // when the last is passed: the file is exactly one loop, so no gap and no
  // click. False when the stream breaks; the rest of `out` is then silent.
  bool Fill(std::span<std::int16_t> out) {
    std::size_t done = 0;
    bool rewound = false;  // a second end without a sample between: an empty stream
    int holes = 0;         // gaps in the stream in a row, each skipped over
    while (done < out.size()) {
      int section = 0;
      const long want = static_cast<long>(std::min<std::size_t>((out.size() - done) * 2, 1 << 20));
      const long got = ov_read(&vf, reinterpret_cast<char*>(out.data() + done), static_cast<int>(want),
                               std::endian::native == std::endian::big ? 1 : 0, 2, 1, &section);
      if (got > 0) {
        done += static_cast<std::size_t>(got) / 2;
        rewound = false;
        holes = 0;
      } else if (got == 0 && !rewound && ov_pcm_seek(&vf, 0) == 0) {
        rewound = true;
      } else if (got == OV_HOLE && ++holes < 8) {
        continue;
      } else {
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(done), out.end(), std::int16_t{0});
        return false;
      }
    }
    return true;
  }
};

float VolumeGain(int percent) {
  const float v = static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f;
  return v * v;
}

// OpenAL Soft reads its configuration once, at its first call; the period
// size can only be set there. A memory file carries it so that nothing is
// left on the disk, and the variables are taken back once it is read.
class ConfigOverride {
 public:
  explicit ConfigOverride(const DeviceOptions& o) {
    if (!std::getenv("ALSOFT_LOGLEVEL")) {
      // The one warning the caller prints says it; OpenAL's own lines
      // would only repeat it.
      ::setenv("ALSOFT_LOGLEVEL", "0", 0);
      setLog_ = true;
    }
#ifdef __EMSCRIPTEN__
    // The browser's OpenAL is not OpenAL Soft: it reads no configuration.
    static_cast<void>(o);
#else
    if (std::getenv("ALSOFT_CONF")) return;
    fd_ = ::memfd_create("skylance-alsoft.conf", MFD_CLOEXEC);
    if (fd_ < 0) return;
    char text[96];
    const int n = std::snprintf(text, sizeof text, "[general]\nperiod_size = %d\nperiods = %d\n",
                                std::clamp(o.periodFrames, 64, 8192), std::clamp(o.periods, 2, 16));
    if (n <= 0 || ::write(fd_, text, static_cast<std::size_t>(n)) != n) return;
    const std::string path = "/proc/self/fd/" + std::to_string(fd_);
    ::setenv("ALSOFT_CONF", path.c_str(), 0);
    setConf_ = true;
#endif
  }
  ~ConfigOverride() {
    if (setConf_) ::unsetenv("ALSOFT_CONF");
    if (setLog_) ::unsetenv("ALSOFT_LOGLEVEL");
    if (fd_ >= 0) ::close(fd_);
  }
  ConfigOverride(const ConfigOverride&) = delete;
  ConfigOverride& operator=(const ConfigOverride&) = delete;

 private:
  int fd_ = -1;
  bool setConf_ = false;
  bool setLog_ = false;
};

const char* AlcErrorText(ALCenum e) {
  switch (e) {
    case ALC_INVALID_DEVICE: return "invalid device";
    case ALC_INVALID_CONTEXT: return "invalid context";
    case ALC_INVALID_ENUM: return "invalid enum";
    case ALC_INVALID_VALUE: return "invalid value";
    case ALC_OUT_OF_MEMORY: return "out of memory";
    default: return "unknown error";
  }
}

constexpr int kMusicBuffers = 4;         // queued per track: 4 x 93 ms, room for a stalled pass or two
constexpr int kMusicChunkFrames = 4096;  // frames per queued buffer

}  // namespace

// ---------------------------------------------------------------- the mixer

struct TAudio::Impl {
  // One voice of the pool.
  // A mono effect plays as two sources started on the same sample, one
  // per side, so that its pan is two plain gains.
  struct Voice {
    ALuint source = 0;          // the left side, or the whole sound when it is not split
    ALuint right = 0;           // the right side
    int effect = -1;            // what it plays or last played; -1 never used
    float pan = 0;              // as played, -1 (left) .. 1 (right)
    std::uint64_t started = 0;  // start order, to find the oldest
  };
  struct Effect {
    EffectRules rules;
    ALuint buffer = 0;          // the left side only, when `right` is set; else the whole sound
    ALuint right = 0;           // the right side only: a split mono effect
    std::uint64_t startedTick = std::numeric_limits<std::uint64_t>::max();  // tick of the last start
  };
  struct Track {
    std::string name;
    Decoder decoder;
    float gain = 1.0f;
  };

  const OpenAl* al = nullptr;   // set before `device`
  ALCdevice* device = nullptr;  // null: silent
  ALCcontext* context = nullptr;
  bool loopback = false;
  LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
  bool canDisconnect = false;  // ALC_EXT_disconnect: ALC_CONNECTED can be asked
  // ALC_SOFT_pause_device on a sound card: OpenAL's mixing thread rests
  // while nothing can be heard (RestWhenSilent, WakeWhenAudible). Null
  // where there is none.
  using DeviceCall = void(ALC_APIENTRY*)(ALCdevice*);  // as alcDevicePauseSOFT, alcDeviceResumeSOFT
  DeviceCall pauseDevice = nullptr;
  DeviceCall resumeDevice = nullptr;
  bool resting = false;  // the device is paused
  bool direct = false;         // AL_SOFT_direct_channels: OpenAL pans nothing, mono effects split in two sides
  int bufferFrames = 0;
  double latencyMs = 0;

  std::vector<Voice> voices;
  std::vector<Effect> effects;
  std::vector<std::unique_ptr<Track>> tracks;
  std::uint64_t tick = 0;    // Update and Render calls: time moving on
  std::uint64_t starts = 0;  // effect starts so far

  ALuint music = 0;  // the music's source
  std::array<ALuint, kMusicBuffers> musicBuffers{};
  std::vector<std::int16_t> chunk;  // one queued buffer's samples, decoded
  int track = -1;                   // playing or paused; -1 none
  bool musicOn = true, effectsOn = true, dim = false;
  float musicVolume = 1.0f, effectsVolume = 1.0f;  // linear gains
  int fadeTotalMs = 0, fadeLeftMs = 0;             // fadeTotalMs 0: no fade
  bool musicBroken = false;                        // a track failed to decode; told once

  ~Impl() { Close(); }

  void Use() const {
    if (al->alcGetCurrentContext() != context) al->alcMakeContextCurrent(context);
  }

  // Creates the context and the sources; false (and the device closed) when
  // that fails.
  bool Start(const ALCint* attrs, int voiceCount, std::string* error) {
    context = al->alcCreateContext(device, attrs);
    if (!context || !al->alcMakeContextCurrent(context)) {
      *error = std::string("cannot start a context: ") + AlcErrorText(al->alcGetError(device));
      Close();
      return false;
    }
    al->alDistanceModel(AL_NONE);
    al->alGetError();
    voices.resize(static_cast<std::size_t>(std::max(1, voiceCount)));
    // Everything plays straight to left and right: a gain then means the
    // same output level whatever panning law an OpenAL version has, and the
    // peaks stay where the gains put them.
    direct = al->alIsExtensionPresent("AL_SOFT_direct_channels");
    for (Voice& v : voices) {
      for (ALuint* s : {&v.source, &v.right}) {
        al->alGenSources(1, s);
        al->alSourcei(*s, AL_SOURCE_RELATIVE, AL_TRUE);
        al->alSource3f(*s, AL_POSITION, 0, 0, 0);
        if (direct) al->alSourcei(*s, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
      }
    }
    al->alGenSources(1, &music);
    al->alSourcei(music, AL_SOURCE_RELATIVE, AL_TRUE);
    if (direct) al->alSourcei(music, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    al->alGenBuffers(kMusicBuffers, musicBuffers.data());
    chunk.resize(static_cast<std::size_t>(kMusicChunkFrames) * 2);
    if (const ALenum e = al->alGetError(); e != AL_NO_ERROR) {
      *error = std::string("cannot make ") + std::to_string(voices.size()) + " voices: " + al->alGetString(e);
      Close();
      return false;
    }
    return true;
  }

  void Close() {
    if (context) {
      Use();
      for (Voice& v : voices) {
        if (v.source) al->alDeleteSources(1, &v.source);
        if (v.right) al->alDeleteSources(1, &v.right);
      }
      if (music) {
        al->alSourceStop(music);
        al->alSourcei(music, AL_BUFFER, 0);
        al->alDeleteSources(1, &music);
      }
      al->alDeleteBuffers(kMusicBuffers, musicBuffers.data());
      for (Effect& e : effects) {
        if (e.buffer) al->alDeleteBuffers(1, &e.buffer);
        if (e.right) al->alDeleteBuffers(1, &e.right);
      }
      al->alcMakeContextCurrent(nullptr);
      al->alcDestroyContext(context);
    }
    if (device) al->alcCloseDevice(device);
    device = nullptr;
    context = nullptr;
    voices.clear();
    pauseDevice = nullptr;
    resumeDevice = nullptr;
    resting = false;
    music = 0;
    musicBuffers = {};
    for (Effect& e : effects) e.buffer = e.right = 0;
  }

  bool Live() const { return device != nullptr; }

  // Whether anything the player could hear is playing: music on at a level
  // above nothing, or an effect voice sounding at one.
  bool Audible() const {
    if (track >= 0 && musicOn && MusicGain() > 0) return true;
    for (const Voice& v : voices) {
      if (v.effect >= 0 && effects[static_cast<std::size_t>(v.effect)].rules.gain * effectsVolume > 0 && Playing(v)) {
        return true;
      }
    }
    return false;
  }
  // The mixer rests while nothing can be heard, which spares a core the
  // device's wake-ups (a muted game, a silent title). Voices playing at no
  // volume are stopped first: paused with the device, they would sound on
  // when a volume came up.
  void RestWhenSilent() {
    if (!pauseDevice || resting || Audible()) return;
    StopEffects();
    pauseDevice(device);
    resting = true;
  }
  // Called after anything that can make a sound heard, before the player
  // could hear it.
  void WakeWhenAudible() {
    if (!resting || !Audible()) return;
    resumeDevice(device);
    resting = false;
  }

  bool Playing(const Voice& v) const {
    ALint state = AL_STOPPED;
    al->alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
  }

  // A voice's gain on each side: the nearer side keeps the effect's level,
  // the farther one falls with the pan.
  void ApplyVoiceGain(const Voice& v) const {
    const Effect& e = effects[static_cast<std::size_t>(v.effect)];
    const float g = e.rules.gain * effectsVolume;
    if (!e.right) {
      al->alSourcef(v.source, AL_GAIN, g);
      return;
    }
    al->alSourcef(v.source, AL_GAIN, g * std::min(1.0f, 1.0f - v.pan));
    al->alSourcef(v.right, AL_GAIN, g * std::min(1.0f, 1.0f + v.pan));
  }

  void StopVoice(const Voice& v) const {
    const ALuint both[2] = {v.source, v.right};
    al->alSourceStopv(2, both);
  }

  void Play(int id, float pan) {
    Effect& e = effects[static_cast<std::size_t>(id)];
    if (e.startedTick == tick) return;
    // At no volume a sound card has nothing to play. The loopback plays it
    // as it always has: which voices it holds decides where later sounds go.
    if (!loopback && e.rules.gain * effectsVolume <= 0) return;
    Voice* copyOldest = nullptr;
    Voice* idle = nullptr;
    Voice* lowest = nullptr;  // the oldest voice of the lowest priority
    int copies = 0;
    for (Voice& v : voices) {
      if (v.effect < 0 || !Playing(v)) {
        if (!idle) idle = &v;
        continue;
      }
      if (v.effect == id) {
        ++copies;
        if (!copyOldest || v.started < copyOldest->started) copyOldest = &v;
      }
      const int p = effects[static_cast<std::size_t>(v.effect)].rules.priority;
      const int lp = lowest ? effects[static_cast<std::size_t>(lowest->effect)].rules.priority : 0;
      if (!lowest || p < lp || (p == lp && v.started < lowest->started)) lowest = &v;
    }
    Voice* target = nullptr;
    if (copies >= e.rules.maxVoices) target = copyOldest;
    else if (idle) target = idle;
    else if (lowest && effects[static_cast<std::size_t>(lowest->effect)].rules.priority <= e.rules.priority) target = lowest;
    if (!target) return;  // the pool is full of more important sounds
    StopVoice(*target);
    al->alSourcei(target->source, AL_BUFFER, static_cast<ALint>(e.buffer));
    al->alSourcei(target->right, AL_BUFFER, static_cast<ALint>(e.right));
    target->effect = id;
    target->pan = std::clamp(pan, -1.0f, 1.0f);
    ApplyVoiceGain(*target);
    if (e.right) {
      const ALuint both[2] = {target->source, target->right};
      al->alSourcePlayv(2, both);
    } else {
      al->alSourcePlay(target->source);
    }
    target->started = ++starts;
    e.startedTick = tick;
  }

  void StopEffects() {
    for (const Voice& v : voices) StopVoice(v);
  }

  float MusicGain() const {
    if (track < 0) return 0;
    float g = tracks[static_cast<std::size_t>(track)]->gain * musicVolume;
    if (dim) g *= kDimGain;
    if (fadeTotalMs > 0) g *= static_cast<float>(fadeLeftMs) / static_cast<float>(fadeTotalMs);
    return g;
  }
  void ApplyMusicGain() const { al->alSourcef(music, AL_GAIN, MusicGain()); }

  // Decodes the next chunk of the track into buffer `b`.
  void Feed(ALuint b) {
    Track& t = *tracks[static_cast<std::size_t>(track)];
    const auto samples = static_cast<std::size_t>(kMusicChunkFrames * t.decoder.channels);
    std::span<std::int16_t> out(chunk.data(), samples);
    if (!t.decoder.Fill(out)) musicBroken = true;
    al->alBufferData(b, t.decoder.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, out.data(),
                 static_cast<ALsizei>(samples * 2), static_cast<ALsizei>(t.decoder.rate));
  }

  void StartMusic(int id) {
    al->alSourceStop(music);
    al->alSourcei(music, AL_BUFFER, 0);
    track = id;
    fadeTotalMs = fadeLeftMs = 0;
    Track& t = *tracks[static_cast<std::size_t>(id)];
    if (ov_pcm_seek(&t.decoder.vf, 0) != 0) musicBroken = true;
    for (ALuint b : musicBuffers) Feed(b);
    al->alSourceQueueBuffers(music, kMusicBuffers, musicBuffers.data());
    ApplyMusicGain();
    if (musicOn) al->alSourcePlay(music);
  }

  void StopMusic() {
    al->alSourceStop(music);
    al->alSourcei(music, AL_BUFFER, 0);
    track = -1;
    fadeTotalMs = fadeLeftMs = 0;
  }

  void Stream() {
    if (track < 0 || !musicOn) return;
    ALint processed = 0;
    al->alGetSourcei(music, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed) {
      ALuint b = 0;
      al->alSourceUnqueueBuffers(music, 1, &b);
      Feed(b);
      al->alSourceQueueBuffers(music, 1, &b);
    }
    // A starved queue (the game stalled longer than the queue lasts) has
    // stopped the source; it goes on with the refilled queue.
    ALint state = AL_STOPPED;
    al->alGetSourcei(music, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) al->alSourcePlay(music);
  }
};

TAudio::TAudio() : impl_(std::make_unique<Impl>()) {}
TAudio::~TAudio() = default;
TAudio::TAudio(TAudio&&) noexcept = default;
TAudio& TAudio::operator=(TAudio&&) noexcept = default;

namespace {

// OpenAL's ALSA backend loads libasound, which prints its own error lines on
// standard error when there is no sound card. The game says so in one line
// of its own; ALSA's handler is made quiet through the library OpenAL loads
// (the same one, found by its soname), so the game needs no ALSA of its own
// to build.
#ifndef __EMSCRIPTEN__  // a browser's sound is no ALSA's
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
#endif

void QuietAlsaErrors() {
#ifndef __EMSCRIPTEN__
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (!alsa) return;
  using SetHandler = int (*)(decltype(&IgnoreAlsaError));
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&IgnoreAlsaError);
  // The library stays loaded: OpenAL goes on using it, with this handler.
#endif
}

}  // namespace

TAudio TAudio::OpenDevice(const DeviceOptions& options, std::string* warning, int voices) {
  QuietAlsaErrors();
  TAudio a;
  Impl& m = *a.impl_;
  const char* name = options.name.empty() ? nullptr : options.name.c_str();
  const std::string shown = options.name.empty() ? "the default sound device" : "sound device \"" + options.name + "\"";
  std::string loadError;
  {
    // Loading runs OpenAL's start-up, which may read the configuration too.
    ConfigOverride config(options);
    m.al = LoadOpenAl(options.library, &loadError);
    if (m.al) m.device = m.al->alcOpenDevice(name);
  }
  if (!m.al) {
    if (warning) *warning = "no sound: " + loadError;
    return a;
  }
  if (!m.device) {
    if (warning) *warning = "no sound: cannot open " + shown;
    return a;
  }
#ifdef __EMSCRIPTEN__
  // A browser's OpenAL has no output limiter to ask for (the page's audio
  // clamps its output itself).
  const ALCint attrs[] = {ALC_FREQUENCY, kRate, ALC_HRTF_SOFT, ALC_FALSE, 0};
#else
  const ALCint attrs[] = {ALC_FREQUENCY, kRate, ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};
#endif
  std::string error;
  if (!m.Start(attrs, voices, &error)) {
    if (warning) *warning = "no sound: " + shown + ": " + error;
    return a;
  }
  m.canDisconnect = m.al->alcIsExtensionPresent(m.device, "ALC_EXT_disconnect");
#ifndef __EMSCRIPTEN__  // a page's sound is the browser's to suspend
  if (m.al->alcIsExtensionPresent(m.device, "ALC_SOFT_pause_device")) {
    m.pauseDevice = reinterpret_cast<Impl::DeviceCall>(m.al->alcGetProcAddress(m.device, "alcDevicePauseSOFT"));
    m.resumeDevice = reinterpret_cast<Impl::DeviceCall>(m.al->alcGetProcAddress(m.device, "alcDeviceResumeSOFT"));
    if (!m.resumeDevice) m.pauseDevice = nullptr;
  }
#endif
  ALCint freq = 0, refresh = 0;
  m.al->alcGetIntegerv(m.device, ALC_FREQUENCY, 1, &freq);
  m.al->alcGetIntegerv(m.device, ALC_REFRESH, 1, &refresh);
  if (freq > 0 && refresh > 0) m.bufferFrames = freq / refresh * std::clamp(options.periods, 2, 16);
  m.latencyMs = freq > 0 ? 1000.0 * m.bufferFrames / freq : 0;
  if (m.al->alcIsExtensionPresent(m.device, "ALC_SOFT_device_clock")) {
    auto get64 = reinterpret_cast<LPALCGETINTEGER64VSOFT>(m.al->alcGetProcAddress(m.device, "alcGetInteger64vSOFT"));
    ALCint64SOFT ns = 0;
    if (get64) get64(m.device, ALC_DEVICE_LATENCY_SOFT, 1, &ns);
    if (ns > 0) m.latencyMs = static_cast<double>(ns) / 1e6;
  }
  return a;
}

TAudio TAudio::OpenLoopback(std::string* warning, int voices, const std::string& library) {
  TAudio a;
  Impl& m = *a.impl_;
  std::string loadError;
  m.al = LoadOpenAl(library, &loadError);
  if (!m.al) {
    if (warning) *warning = "no sound: " + loadError;
    return a;
  }
  auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(m.al->alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  m.renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(m.al->alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!m.al->alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") || !open || !m.renderSamples) {
    if (warning) *warning = "no sound: this OpenAL has no loopback device";
    return a;
  }
  m.device = open(nullptr);
  if (!m.device) {
    if (warning) *warning = "no sound: cannot open OpenAL's loopback device";
    return a;
  }
  m.loopback = true;
  const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                          ALC_FREQUENCY, kRate, ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};
  std::string error;
  if (!m.Start(attrs, voices, &error)) {
    if (warning) *warning = "no sound: loopback device: " + error;
  }
  return a;
}

bool TAudio::Silent() const { return !impl_ || !impl_->Live(); }
bool TAudio::IsLoopback() const { return !Silent() && impl_->loopback; }
int TAudio::BufferFrames() const { return Silent() ? 0 : impl_->bufferFrames; }
double TAudio::LatencyMs() const { return Silent() ? 0 : impl_->latencyMs; }

int TAudio::LoadEffect(std::string_view name, std::span<const std::uint8_t> wav, const EffectRules& rules) {
  WavPcm pcm = ParseWav(wav, name);
  Impl& m = *impl_;
  Impl::Effect e;
  e.rules = rules;
  e.rules.maxVoices = std::max(1, rules.maxVoices);
  if (m.Live()) {
    m.Use();
    m.al->alGetError();
    if (m.direct && pcm.channels == 1) {
      // Direct channels pan nothing themselves: a mono effect is kept as a
      // left-only and a right-only stereo buffer, one per source of a voice.
      std::vector<std::int16_t> side(pcm.samples.size() * 2, 0);
      for (int s = 0; s < 2; ++s) {
        for (std::size_t i = 0; i < pcm.samples.size(); ++i) {
          side[2 * i + static_cast<std::size_t>(s)] = pcm.samples[i];
          side[2 * i + static_cast<std::size_t>(1 - s)] = 0;
        }
        ALuint& b = s == 0 ? e.buffer : e.right;
        m.al->alGenBuffers(1, &b);
        m.al->alBufferData(b, AL_FORMAT_STEREO16, side.data(), static_cast<ALsizei>(side.size() * 2), pcm.rate);
      }
    } else {
      m.al->alGenBuffers(1, &e.buffer);
      m.al->alBufferData(e.buffer, pcm.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.samples.data(),
                   static_cast<ALsizei>(pcm.samples.size() * 2), pcm.rate);
    }
    if (const ALenum err = m.al->alGetError(); err != AL_NO_ERROR) {
      if (e.buffer) m.al->alDeleteBuffers(1, &e.buffer);
      if (e.right) m.al->alDeleteBuffers(1, &e.right);
      throw AudioError(std::string(name) + ": OpenAL refused it: " + m.al->alGetString(err));
    }
  }
  m.effects.push_back(e);
  return static_cast<int>(m.effects.size()) - 1;
}

int TAudio::LoadMusic(std::string_view name, std::span<const std::uint8_t> ogg, float gain) {
  auto t = std::make_unique<Impl::Track>();
  t->name = name;
  t->gain = gain;
  t->decoder.Open(ogg, name);
  impl_->tracks.push_back(std::move(t));
  return static_cast<int>(impl_->tracks.size()) - 1;
}

void TAudio::Play(int effect, float pan) {
  if (Silent() || !impl_->effectsOn || effect < 0 || effect >= static_cast<int>(impl_->effects.size())) return;
  impl_->Use();
  impl_->Play(effect, pan);
  impl_->WakeWhenAudible();
}

void TAudio::StopEffects() {
  if (Silent()) return;
  impl_->Use();
  impl_->StopEffects();
}

void TAudio::StopEffect(int effect) {
  if (Silent()) return;
  impl_->Use();
  for (const Impl::Voice& v : impl_->voices) {
    if (v.effect == effect) impl_->StopVoice(v);
  }
}

void TAudio::PlayMusic(int track) {
  if (Silent() || track < 0 || track >= static_cast<int>(impl_->tracks.size())) return;
  Impl& m = *impl_;
  if (track == m.track && m.fadeTotalMs == 0) return;
  m.Use();
  m.StartMusic(track);
  m.WakeWhenAudible();
}

void TAudio::StopMusic() {
  if (Silent()) return;
  impl_->Use();
  impl_->StopMusic();
}

void TAudio::FadeOutMusic(int ms) {
  if (Silent() || impl_->track < 0) return;
  Impl& m = *impl_;
  m.Use();
  if (ms <= 0) {
    m.StopMusic();
    return;
  }
  m.fadeTotalMs = m.fadeLeftMs = ms;
  m.ApplyMusicGain();
}

void TAudio::SetMusicDim(bool dim) {
  if (Silent() || impl_->dim == dim) return;
  impl_->Use();
  impl_->dim = dim;
  impl_->ApplyMusicGain();
  impl_->WakeWhenAudible();
}

void TAudio::SetMusicOn(bool on) {
  if (Silent() || impl_->musicOn == on) return;
  Impl& m = *impl_;
  m.Use();
  m.musicOn = on;
  if (m.track < 0) return;
  if (on) m.al->alSourcePlay(m.music);
  else m.al->alSourcePause(m.music);
  m.WakeWhenAudible();
}

void TAudio::SetEffectsOn(bool on) {
  if (Silent() || impl_->effectsOn == on) return;
  impl_->effectsOn = on;
  if (!on) StopEffects();
}

void TAudio::SetMasterGain(float gain) {
  if (Silent()) return;
  impl_->Use();
  impl_->al->alListenerf(AL_GAIN, std::max(0.0f, gain));
}

void TAudio::SetMusicVolume(int percent) {
  if (Silent()) return;
  impl_->Use();
  impl_->musicVolume = VolumeGain(percent);
  impl_->ApplyMusicGain();
  impl_->WakeWhenAudible();
}

void TAudio::SetEffectsVolume(int percent) {
  if (Silent()) return;
  Impl& m = *impl_;
  m.Use();
  m.effectsVolume = VolumeGain(percent);
  for (const Impl::Voice& v : m.voices) {
    if (v.effect >= 0) m.ApplyVoiceGain(v);
  }
  m.WakeWhenAudible();
}

std::optional<std::string> TAudio::Update(int elapsedMs) {
  if (Silent()) return std::nullopt;
  Impl& m = *impl_;
  m.Use();
  ++m.tick;
  if (m.canDisconnect) {
    ALCint connected = ALC_TRUE;
    m.al->alcGetIntegerv(m.device, ALC_CONNECTED, 1, &connected);
    if (!connected) {
      m.Close();
      return std::string("sound off: the sound device was lost");
    }
  }
  if (m.fadeTotalMs > 0) {
    m.fadeLeftMs -= std::max(0, elapsedMs);
    if (m.fadeLeftMs <= 0) m.StopMusic();
    else m.ApplyMusicGain();
  }
  m.Stream();
  if (m.musicBroken) {
    m.musicBroken = false;
    const std::string name = m.track >= 0 ? m.tracks[static_cast<std::size_t>(m.track)]->name : "music";
    m.StopMusic();
    return name + ": the music stream broke off; music stopped";
  }
  m.RestWhenSilent();
  return std::nullopt;
}

void TAudio::Render(std::span<std::int16_t> out) {
  if (Silent() || !impl_->loopback) {
    std::fill(out.begin(), out.end(), std::int16_t{0});
    return;
  }
  Impl& m = *impl_;
  m.Use();
  ++m.tick;
  m.renderSamples(m.device, out.data(), static_cast<ALCsizei>(out.size() / kChannels));
  // An odd last sample belongs to no frame.
  if (out.size() % kChannels != 0) out.back() = 0;
}

int TAudio::Voices(int effect) const {
  if (Silent()) return 0;
  impl_->Use();
  int n = 0;
  for (const Impl::Voice& v : impl_->voices) n += v.effect == effect && impl_->Playing(v);
  return n;
}

int TAudio::VoicesInUse() const {
  if (Silent()) return 0;
  impl_->Use();
  int n = 0;
  for (const Impl::Voice& v : impl_->voices) n += v.effect >= 0 && impl_->Playing(v);
  return n;
}

int TAudio::MusicTrack() const { return Silent() ? -1 : impl_->track; }
bool TAudio::Resting() const { return !Silent() && impl_->resting; }
bool TAudio::CanRest() const { return !Silent() && impl_->pauseDevice != nullptr; }

std::int64_t TAudio::MusicFrames(int track) const {
  if (!impl_ || track < 0 || track >= static_cast<int>(impl_->tracks.size())) return 0;
  return ov_pcm_total(&impl_->tracks[static_cast<std::size_t>(track)]->decoder.vf, -1);
}

}  // namespace plat
