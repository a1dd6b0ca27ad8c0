// Play: the game's frames, every 20 ms, steered by the player; the pause key
// (or the window losing focus) pushes the pause, closing the window ends the
// game as the quit key would, and the ship's end leaves for the title. While the
// ship's explosion plays out, "GAME OVER" and the score lie over the game.
// A hit on the ship is felt: it flashes and the view shakes briefly, harder
// at its end. All of it is drawn over the game's picture, from what the
// frames reported; the game computes nothing differently.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "UMain/screens/options_screen.h"
#include "UMain/screens/overlay.h"
#include "UMain/screens/title_screen.h"

namespace umain {

namespace {

constexpr int kFlashFrames = 8;   // the ship's flash after a hit, blinking
constexpr int kShakeFrames = 10;  // the view's shake after a hit
constexpr int kEndFrames = 24;    // the stronger shake and burst at the ship's end
constexpr float kShake = 4;       // pixels, at the hit
constexpr float kEndShake = 9;    // pixels, at the ship's end
// Where the shake moves the view, frame by frame: every way in turn, so it
// reads as a jolt and never drifts.
constexpr float kPattern[][2] = {{1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {0, 1}, {1, 0}, {-1, 0}, {0, -1}};

class TPlayScreen : public TScreen {
 public:
  PassResult Update(TShell& shell, const Beat& beat, TPasses&) override {
    const std::optional<InputSnapshot> input = shell.BeginPass(beat);
    if (!input) return NotDue();
    PassResult r;
    TForm1& form = shell.Form();
    if (form.WasPressed(plat::Action::Close)) {
      // The window closing ends the game as the quit key would, its score
      // and replay kept.
      shell.QuitGame(beat.input, r);
      return r;
    }
    // A game the player cannot see or steer must not play on.
    if (form.WasPressed(plat::Action::Pause) || form.WasPressed(plat::Action::FocusLost)) {
      // The pass that pauses runs no frame.
      r.paused = r.pausedNow = true;
      form.Forget(beat.input);
      shell.Push(PauseScreen());
      return r;
    }
    form.RunFrame(*input, r);
    for (stg::SoundEvent e : r.sounds.Events()) {
      if (e == stg::SoundEvent::ShipHit) hitFrame_ = form.GameFrame();
      if (e == stg::SoundEvent::ShipDestroyed) endFrame_ = form.GameFrame();
    }
    if (r.gameOver) shell.Pop();
    return r;
  }
  const plat::TBitmap& Picture(const TShell& shell) override {
    const TForm1& form = shell.Form();
    const stg::TEngine* engine = form.engine();
    if (!engine) return form.Picture();
    const bool over = engine->jiki()->dead() != stg::DeadAlive;
    const HitLook look = Look(shell, *engine);
    const bool hit = look.dx != 0 || look.dy != 0 || look.flash > 0 || look.burst > 0;
    if (!over && !hit) return form.Picture();
    // Composed once per frame, however often it is asked for.
    TShell::PlayPictures& kept = shell.KeptPlayPictures();
    if (composedFrame_ != form.GameFrame()) {
      const plat::TBitmap* game = &form.Picture();
      if (hit) {
        ComposeHit(*game, look, kept.shaken);
        game = &kept.shaken;
      }
      if (over) ComposeGameOver(*game, engine->Score(), kept.composed);
      composedFrame_ = form.GameFrame();
    }
    return over ? kept.composed : kept.shaken;
  }
  bool Playing() const override { return true; }

 private:
  // How the last hit shows in the frame the form has run.
  HitLook Look(const TShell& shell, const stg::TEngine& engine) const {
    const int frame = shell.Form().GameFrame();
    const bool shake = shell.Settings().Current().display.screenShake;
    HitLook look;
    const int hitAge = frame - hitFrame_, endAge = frame - endFrame_;
    float amplitude = 0;
    if (hitAge >= 0 && hitAge < kShakeFrames) amplitude = kShake * (1.0f - static_cast<float>(hitAge) / kShakeFrames);
    if (endAge >= 0 && endAge < kEndFrames) {
      amplitude = std::max(amplitude, kEndShake * (1.0f - static_cast<float>(endAge) / kEndFrames));
      look.burst = std::max(0.0f, 1.0f - static_cast<float>(endAge) / 6.0f);
    }
    if (shake && amplitude > 0) {
      const auto& p = kPattern[static_cast<std::size_t>(frame) % std::size(kPattern)];
      look.dx = std::round(p[0] * amplitude);
      look.dy = std::round(p[1] * amplitude);
    }
    if (hitAge >= 0 && hitAge < kFlashFrames && hitAge % 2 == 0) {
      const stg::TJiki& ship = *engine.jiki();
      look.flash = 1.0f - static_cast<float>(hitAge) / kFlashFrames;
      const float x = ship.point().X, y = ship.point().Y;
      look.ship = {x, y, x + static_cast<float>(ship.width()), y + static_cast<float>(ship.height())};
    }
    return look;
  }

  int hitFrame_ = -1000;     // the game frame of the last hit on the ship
  int endFrame_ = -1000;     // ...and of the ship's end
  int composedFrame_ = -1;   // the game's frame the shell's PlayPictures show
};

}  // namespace

std::unique_ptr<TScreen> PlayScreen() { return std::make_unique<TPlayScreen>(); }

}  // namespace umain
