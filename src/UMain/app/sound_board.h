#pragma once
// What the player hears: TSoundBoard turns each pass of the shell into sound
// (the pass's events as effects, the music chosen from the shell's state).
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "UMain/files/settings.h"
#include "UMain/screens/screen.h"
#include "UMain/shell/form1.h"
#include "platform/sound/audio.h"
#include "stg/sound_event.h"

namespace umain {

// The shell's use of the audio layer. Music follows the shell: title.ogg on
// the title; during a game the stage's loop (stage1, 2, 3, then 1 again on
// the next loop), switched when a new stage's message appears; at game over
// the play music fades out under the game_over jingle and the title music
// comes back once both are done. A pause dims the music and stops the
// effects; resuming restores the music.
class TSoundBoard {
 public:
  static constexpr int kPassFrames = 882;               // 20 ms at 44.1 kHz, one pass
  static constexpr int kGameOverFadeMs = 2000;          // the play music's fade at game over
  static constexpr int kTitleAfterGameOverMs = 3000;    // silence and jingle before the title music
  static constexpr float kMusicGain = 0.5f;             // the loops peak near -1.6 dBFS: music under the effects
  // The whole mix: a game at the default volumes measures about -16 LUFS.
  static constexpr float kMixGain = 2.3f;
  // How far an effect at the playfield's edge is panned: a hint of where it
  // happened, never one ear alone.
  static constexpr float kMaxPan = 0.4f;

  // Loads every embedded sound into `audio` (a silent one too: a broken
  // sound file is a broken installation wherever it runs, and throws
  // plat::AudioError naming it). `mute` starts with music and effects off.
  TSoundBoard(plat::TAudio audio, const AudioSettings& settings, bool mute = false);

  // One call per idle pass, whatever the pass did (passes that did nothing
  // are skipped): plays the pass's sounds in order, picks the music and
  // moves the audio on by one frame interval. Returns a warning to print,
  // once, when the sound device is lost.
  std::optional<std::string> AfterPass(const PassResult& r, const TShell& shell);

  // Headless: mixes the pass just played, kPassFrames interleaved stereo
  // frames. The span stays valid until the next call.
  std::span<const std::int16_t> RenderPass();

  // The volumes as the options set them; an effect plays at the new
  // effects volume so the player hears it.
  void SetVolumes(const AudioSettings& audio);
  void ToggleMusic();    // M
  void ToggleEffects();  // N
  bool MusicOn() const { return musicOn_; }
  bool EffectsOn() const { return effectsOn_; }

  plat::TAudio& Audio() { return audio_; }
  int EffectOf(stg::SoundEvent e) const { return effects_[static_cast<std::size_t>(e)]; }
  // The pan of a sound reported at `x` across the playfield (stg::kSoundFieldWidth):
  // 0 in the middle, up to kMaxPan either way at the edges and beyond.
  static float PanAt(float x);
  // The music track for a game at stage `stage` (as TForm1::StageReached counts).
  int StageTrack(int stage) const;
  int TitleTrack() const { return title_; }

 private:
  plat::TAudio audio_;
  std::array<int, stg::kSoundEventCount> effects_{};  // effect id per event
  int title_ = -1;
  std::array<int, 3> stages_{};        // track ids of stage1..3
  bool musicOn_ = true, effectsOn_ = true;
  int effectsVolume_ = 0;              // as last set, percent
  int gameStartMs_ = 0;                // the game-start fanfare's length
  int gameStartLeftMs_ = 0;            // ...still to play
  bool stageWaits_ = false;            // the stage fanfare waits for it to end
  int titleWaitMs_ = 0;                // after a game over: time left before the title music
  std::vector<std::int16_t> pass_;     // one pass's mix
};

}  // namespace umain
