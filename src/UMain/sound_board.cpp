/*
 * Decides what is heard after each game pass, and writes a mix to a WAV file. The board loads its
 * effects and tracks up front; AfterPass then turns a pass result and the shell's state into
 * effects, a choice of track, dimming and fades before it advances the audio clock. RenderPass
 * fills one reused buffer with the mix. The recorder stands apart: Open writes a header that
 * counts no data, Append adds samples, and Close goes back to fill in the sizes and hands over the
 * first error.
 */
#include "UMain/sound_board.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/embedded.h"

namespace umain {

namespace {

using stg::SoundEvent;

// How each event's effect competes and how loud it is, in event order.
// Priorities: 0 the ship's own volley, which repeats all the time; 1 a hit;
// 2 a small enemy's end; 3 a large one's and the ship being hit; 4 what the
// player must never miss. The gains keep the busiest moments (a volley, a
// wave shot down at once, the music) under -1 dBFS.
constexpr plat::EffectRules kRules[stg::kSoundEventCount] = {
    {0, 2, 0.40f},  // shot: short, and one volley every few frames
    {1, 3, 0.55f},  // enemy_hit
    {2, 4, 0.70f},  // enemy_destroyed
    {3, 2, 0.80f},  // large_destroyed
    {3, 1, 0.70f},  // ship_hit
    {4, 1, 0.85f},  // ship_destroyed
    {4, 1, 0.75f},  // powerup
    {4, 1, 0.75f},  // stage
    {4, 1, 0.75f},  // game_start
    {4, 1, 0.85f},  // game_over
};

// The extension only serves the error text; the lookup uses the bare name.
std::span<const std::uint8_t> Embedded(const std::string& name, const char* ext) {
  const std::span<const std::uint8_t> bytes = plat::EmbeddedAsset(name);
  if (bytes.empty()) throw plat::AudioError(name + ext + ": not built into the program");
  return bytes;
}

}  // namespace

// A missing asset throws out of the constructor, so no board exists without its embedded files.
// Mute is folded into the two switches here, and a later toggle can still turn either one on.
TSoundBoard::TSoundBoard(plat::TAudio audio, const AudioSettings& settings, bool mute)
    : audio_(std::move(audio)),
      musicOn_(settings.music && !mute),
      effectsOn_(settings.effects && !mute),
      pass_(static_cast<std::size_t>(kPassFrames) * plat::TAudio::kChannels) {
  for (int i = 0; i < stg::kSoundEventCount; ++i) {
    const std::string name = stg::SoundName(static_cast<SoundEvent>(i));
    effects_[static_cast<std::size_t>(i)] = audio_.LoadEffect(name + ".wav", Embedded(name, ".wav"), kRules[i]);
  }
  title_ = audio_.LoadMusic("title.ogg", Embedded("title", ".ogg"), kMusicGain);
  for (std::size_t i = 0; i < stages_.size(); ++i) {
    const std::string name = "stage" + std::to_string(i + 1);
    stages_[i] = audio_.LoadMusic(name + ".ogg", Embedded(name, ".ogg"), kMusicGain);
  }
  audio_.SetMusicVolume(settings.musicVolume);
  audio_.SetEffectsVolume(settings.effectsVolume);
  audio_.SetMusicOn(musicOn_);
  audio_.SetEffectsOn(effectsOn_);
}

// Three tracks take turns: stages 1 to 3 give indexes 0 to 2, stage 4 wraps to 0, and stage 0 is
// raised to 1 first.
int TSoundBoard::StageTrack(int stage) const {
  // Before the first stage message the game is already in stage 1.
  return stages_[static_cast<std::size_t>((std::max(stage, 1) - 1) % 3)];
}

std::optional<std::string> TSoundBoard::AfterPass(const PassResult& r, const TShell& shell) {
  const TForm1& form = shell.Form();
  // The title countdown and the audio clock are counted in finished passes, so a call without one
  // must leave both alone.
  if (!r.done) return std::nullopt;
  for (const SoundEvent e : r.sounds.Events()) audio_.Play(EffectOf(e));
  // Tested before the engine, since this pass starts the countdown that the title branch runs
  // down; title music waits until it reaches 0.
  if (r.gameOver) {
    audio_.SetMusicDim(false);
    audio_.FadeOutMusic(kGameOverFadeMs);
    titleWaitMs_ = kTitleAfterGameOverMs;
  } else if (form.engine()) {
    titleWaitMs_ = 0;
    // Play has already run for this pass, so its own effects are stopped along with the older
    // ones.
    if (r.pausedNow) audio_.StopEffects();
    audio_.SetMusicDim(shell.Paused());
    audio_.PlayMusic(StageTrack(form.StageReached()));
  } else {
    audio_.SetMusicDim(false);
    titleWaitMs_ = std::max(0, titleWaitMs_ - kFrameIntervalMs);
    if (titleWaitMs_ == 0) audio_.PlayMusic(title_);
  }
  return audio_.Update(kFrameIntervalMs);
}

// The span views the board's own buffer, so its samples last only until the next call.
std::span<const std::int16_t> TSoundBoard::RenderPass() {
  audio_.Render(pass_);
  return pass_;
}

void TSoundBoard::ToggleMusic() {
  musicOn_ = !musicOn_;
  audio_.SetMusicOn(musicOn_);
}

void TSoundBoard::ToggleEffects() {
  effectsOn_ = !effectsOn_;
  audio_.SetEffectsOn(effectsOn_);
}

// ---------------------------------------------------------------- TWavRecorder

namespace {

constexpr int kHeaderBytes = 44;
// The RIFF size field holds the data plus the 36 bytes of header after it.
constexpr std::uint64_t kMaxDataBytes = std::numeric_limits<std::uint32_t>::max() - 36u;

void Put16(unsigned char* p, unsigned v) {
  p[0] = static_cast<unsigned char>(v & 0xFF);
  p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}
// Low half first gives little-endian order on any host: 0x01020304 is stored as 04 03 02 01.
void Put32(unsigned char* p, std::uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

void Header(unsigned char (&h)[kHeaderBytes], std::uint32_t dataBytes) {
  constexpr unsigned kChannels = plat::TAudio::kChannels;
  constexpr std::uint32_t kRate = plat::TAudio::kRate;
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // integer PCM
  Put16(h + 22, kChannels);
  Put32(h + 24, kRate);
  Put32(h + 28, kRate * kChannels * 2);  // bytes per second
  Put16(h + 32, kChannels * 2);          // bytes per frame
  Put16(h + 34, 16);                     // bits per sample
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, dataBytes);
}

}  // namespace

// Only releases the file; the sizes in the header are filled in by Close.
TWavRecorder::~TWavRecorder() {
  if (file_) std::fclose(file_);
}

void TWavRecorder::Fail(const std::string& what) {
  if (!error_) error_ = what;
}

bool TWavRecorder::Open(const std::string& path, std::string* err) {
  if (file_) std::fclose(file_);
  path_ = path;
  dataBytes_ = 0;
  error_.reset();
  file_ = std::fopen(path.c_str(), "wb");
  unsigned char h[kHeaderBytes];
  Header(h, 0);
  if (!file_ || std::fwrite(h, 1, sizeof h, file_) != sizeof h) {
    // Saved before the string building and fclose, which may change errno.
    const int e = errno;
    if (err) *err = "cannot write " + path + ": " + std::strerror(e);
    if (file_) std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  return true;
}

void TWavRecorder::Append(std::span<const std::int16_t> samples) {
  if (!file_ || error_) return;
  // Subtracting avoids an overflowing sum, and cannot wrap itself: dataBytes_ grows only after
  // this check, so it stays within the limit.
  if (samples.size_bytes() > kMaxDataBytes - dataBytes_) {
    Fail(path_ + ": the mix is longer than a WAV file can hold (4 GiB)");
    return;
  }
  std::size_t written = 0;
  if constexpr (std::endian::native == std::endian::little) {
    written = std::fwrite(samples.data(), 2, samples.size(), file_);
  } else {
    // Big-endian hosts reorder the bytes here, 256 samples to a chunk.
    unsigned char le[512];
    for (std::size_t i = 0; i < samples.size(); i += sizeof le / 2) {
      const std::size_t n = std::min(samples.size() - i, sizeof le / 2);
      for (std::size_t k = 0; k < n; ++k) Put16(le + 2 * k, static_cast<std::uint16_t>(samples[i + k]));
      written += std::fwrite(le, 2, n, file_);
    }
  }
  if (written != samples.size()) {
    const int e = errno;
    Fail("cannot write " + path_ + ": " + std::strerror(e));
    return;
  }
  dataBytes_ += samples.size_bytes();
}

// Returning the error also clears it, so a second Close reports nothing.
std::optional<std::string> TWavRecorder::Close() {
  if (!file_) return std::exchange(error_, std::nullopt);
  unsigned char h[kHeaderBytes];
  Header(h, static_cast<std::uint32_t>(dataBytes_));
  // The first flush brings out write errors still held in the buffer; the second does the same for
  // the rewritten header.
  if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, file_) != sizeof h ||
      std::fflush(file_) != 0) {
    const int e = errno;
    Fail("cannot write " + path_ + ": " + std::strerror(e));
  }
  if (std::fclose(file_) != 0) {
    const int e = errno;
    Fail("cannot write " + path_ + ": " + std::strerror(e));
  }
  file_ = nullptr;
  return std::exchange(error_, std::nullopt);
}

}  // namespace umain
