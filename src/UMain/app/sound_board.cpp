#include "UMain/app/sound_board.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/system/embedded.h"

namespace umain {

namespace {

using stg::SoundEvent;

// How each event's effect competes and how loud it is, in event order.
// Priorities: 0 the ship's own volley, which repeats all the time; 1 a hit;
// 2 a small enemy's end; 3 a large one's and the ship being hit; 4 what the
// player must never miss. The gains keep the busiest moments (a volley, a
// wave shot down at once, the music) under -1 dBFS at the default volumes,
// where the mix is made to be heard (TSoundBoard::kMixGain).
constexpr plat::EffectRules kRules[stg::kSoundEventCount] = {
    {0, 2, 0.40f},  // shot: short, and one volley every few frames
    {1, 3, 0.55f},  // enemy_hit
    {2, 4, 0.39f},  // enemy_destroyed
    {3, 2, 0.80f},  // large_destroyed
    {3, 1, 0.60f},  // ship_hit
    {4, 1, 0.70f},  // ship_destroyed
    {4, 1, 0.75f},  // powerup
    {4, 1, 0.75f},  // stage
    {4, 1, 0.75f},  // game_start
    {4, 1, 0.85f},  // game_over
};

std::span<const std::uint8_t> Embedded(const std::string& name, const char* ext) {
  const std::span<const std::uint8_t> bytes = plat::EmbeddedAsset(name);
  if (bytes.empty()) throw plat::AudioError(name + ext + ": not built into the program");
  return bytes;
}

}  // namespace

TSoundBoard::TSoundBoard(plat::TAudio audio, const AudioSettings& settings, bool mute)
    : audio_(std::move(audio)),
      musicOn_(settings.music && !mute),
      effectsOn_(settings.effects && !mute),
      pass_(static_cast<std::size_t>(kPassFrames) * plat::TAudio::kChannels) {
  for (int i = 0; i < stg::kSoundEventCount; ++i) {
    const std::string name = stg::SoundName(static_cast<SoundEvent>(i));
    effects_[static_cast<std::size_t>(i)] = audio_.LoadEffect(name + ".wav", Embedded(name, ".wav"), kRules[i]);
  }
  const std::string start = stg::SoundName(SoundEvent::GameStart);
  const plat::WavPcm fanfare = plat::ParseWav(Embedded(start, ".wav"), start + ".wav");
  gameStartMs_ = fanfare.rate > 0 ? static_cast<int>(static_cast<std::int64_t>(fanfare.Frames()) * 1000 / fanfare.rate) : 0;
  title_ = audio_.LoadMusic("title.ogg", Embedded("title", ".ogg"), kMusicGain);
  for (std::size_t i = 0; i < stages_.size(); ++i) {
    const std::string name = "stage" + std::to_string(i + 1);
    stages_[i] = audio_.LoadMusic(name + ".ogg", Embedded(name, ".ogg"), kMusicGain);
  }
  audio_.SetMasterGain(kMixGain);
  audio_.SetMusicVolume(settings.musicVolume);
  audio_.SetEffectsVolume(settings.effectsVolume);
  effectsVolume_ = settings.effectsVolume;
  audio_.SetMusicOn(musicOn_);
  audio_.SetEffectsOn(effectsOn_);
}

float TSoundBoard::PanAt(float x) {
  const float across = (x - stg::kSoundCentreX) / stg::kSoundCentreX;
  return std::isfinite(across) ? std::clamp(across, -1.0f, 1.0f) * kMaxPan : 0.0f;
}

int TSoundBoard::StageTrack(int stage) const {
  // Before the first stage message the game is already in stage 1.
  return stages_[static_cast<std::size_t>((std::max(stage, 1) - 1) % 3)];
}

std::optional<std::string> TSoundBoard::AfterPass(const PassResult& r, const TShell& shell) {
  const TForm1& form = shell.Form();
  if (!r.done) return std::nullopt;
  const std::span<const SoundEvent> events = r.sounds.Events();
  const std::span<const float> xs = r.sounds.Xs();
  for (std::size_t i = 0; i < events.size(); ++i) {
    const SoundEvent e = events[i];
    // The stage's fanfare waits for the game's to end rather than play
    // over it: a new game sounds one, then the other.
    if (e == SoundEvent::Stage && gameStartLeftMs_ > 0) {
      stageWaits_ = true;
      continue;
    }
    // A new game's fanfare cuts the last game's jingle short: the player
    // has moved on, and both at once would only be loud.
    if (e == SoundEvent::GameStart) audio_.StopEffect(EffectOf(SoundEvent::GameOver));
    audio_.Play(EffectOf(e), PanAt(xs[i]));
    if (e == SoundEvent::GameStart) gameStartLeftMs_ = gameStartMs_;
  }
  gameStartLeftMs_ = std::max(0, gameStartLeftMs_ - kFrameIntervalMs);
  if (stageWaits_ && gameStartLeftMs_ == 0 && form.engine()) {
    stageWaits_ = false;
    audio_.Play(EffectOf(SoundEvent::Stage));
  }
  if (!form.engine()) stageWaits_ = false;
  if (r.gameOver) {
    audio_.SetMusicDim(false);
    audio_.FadeOutMusic(kGameOverFadeMs);
    titleWaitMs_ = kTitleAfterGameOverMs;
  } else if (form.engine()) {
    titleWaitMs_ = 0;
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

std::span<const std::int16_t> TSoundBoard::RenderPass() {
  audio_.Render(pass_);
  return pass_;
}

void TSoundBoard::SetVolumes(const AudioSettings& audio) {
  const bool effectsMoved = audio.effectsVolume != effectsVolume_;
  audio_.SetMusicVolume(audio.musicVolume);
  audio_.SetEffectsVolume(audio.effectsVolume);
  effectsVolume_ = audio.effectsVolume;
  if (effectsMoved && effectsOn_) audio_.Play(effects_[static_cast<std::size_t>(SoundEvent::PowerUp)]);
}

void TSoundBoard::ToggleMusic() {
  musicOn_ = !musicOn_;
  audio_.SetMusicOn(musicOn_);
}

void TSoundBoard::ToggleEffects() {
  effectsOn_ = !effectsOn_;
  audio_.SetEffectsOn(effectsOn_);
}

}  // namespace umain
