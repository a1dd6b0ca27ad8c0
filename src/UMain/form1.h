#pragma once
// TForm1: the application shell. Owns the 640 x 640 window picture and the
// running game; its idle pass is the frame clock: it checks the start inputs
// while the title is shown, and during a game steers the ship from this pass's
// input and runs the engine's four frame operations every 20 ms.
//
// The shell never reads a clock or a device itself: each pass is handed the
// time and one input snapshot, so tests and headless runs can drive it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/bitmap.h"
#include "platform/input.h"
#include "stg.engine/engine.h"

namespace umain {

using plat::InputSnapshot;
using plat::TBitmap;
using plat::TJoyInfo;

inline constexpr int kFrameIntervalMs = 20;
// Joystick axis thresholds: 0.3 and 0.7 of the 0..65535 range.
inline constexpr double kJoyLow = 19660.5;
inline constexpr double kJoyHigh = 45874.5;
// Joystick button bits.
inline constexpr std::uint32_t kButton1 = 0x0001;
inline constexpr std::uint32_t kButton4 = 0x0008;
inline constexpr std::uint32_t kButton9 = 0x0100;

// What one idle pass did.
struct PassResult {
  bool done = true;            // false: the clock test failed, call again soon
  bool started = false;        // this pass created a game
  bool frame = false;          // this pass ran a frame of the game
  bool gameOver = false;       // this pass's frame ended the game
  bool pictureChanged = false; // the window picture was drawn
  bool paused = false;         // the game stood still in this pass (no frame)
  bool pausedNow = false;      // ...and was paused in this pass
  bool resumed = false;        // ...and was resumed in this pass; frames follow
  bool quit = false;           // the paused game was ended; the title is drawn
  stg::TSoundEvents sounds;    // what the player should hear of this pass, in order
};

// How a game ended, for the score table.
struct GameResult {
  int score = 0;
  int stage = 0;      // stages reached, counted from 1 through the loops
  bool quit = false;  // ended from the pause rather than by the ship's end
};

class TForm1 {
 public:
  // Prepares the window picture (opaque black) and the clock; the title is
  // drawn by TimerOnCreateTimer once the pictures exist.
  explicit TForm1(std::int64_t nowMs);
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // Draws the title picture into the window picture.
  void TimerOnCreateTimer();
  // One idle pass at time `nowMs` with the input held during it.
  PassResult idle(std::int64_t nowMs, const InputSnapshot& input);

  // The window picture: the title, or the picture of the game's last frame,
  // composed the first time it is asked for after that frame ran.
  const TBitmap& Picture() const;
  stg::TEngine* engine() const { return engine_.get(); }
  std::int64_t tick() const { return tick_; }
  const TJoyInfo& JoyInfo() const { return JoyInfo_; }
  // Frames run in the current game, counted from 1.
  int GameFrame() const { return gameFrame_; }

  // Called after each frame's four operations, before a finished game is
  // released: the one moment the state after the last frame can be seen.
  std::function<void(const stg::TEngine&)> AfterFrame;
  // Called once when a game ends, either way, before its engine is released.
  std::function<void(const GameResult&)> OnGameEnd;

  // Pauses a running game from outside the input (the window lost focus or
  // was hidden); the next pass reports it. Nothing happens on the title.
  void Pause();
  bool Paused() const { return paused_; }
  // What is held now counts only once let go and pressed again (the input
  // that ended a demo, say).
  void ForgetHeld(const InputSnapshot& held) {
    Forget(held);
    lastKeys_ = held.keys;
  }
  // Stages reached in the current game (see TEngine::StageReached); 0 on
  // the title.
  int StageReached() const { return engine_ ? engine_->StageReached() : 0; }

 private:
  // Reads joystick 0 from the snapshot into JoyInfo; true on success. A failed
  // read forgets the buttons, so a button held when the joystick went away
  // cannot go on firing or starting games.
  bool ReadJoystick(const InputSnapshot& input);
  void Steer(stg::TJiki& ship, const InputSnapshot& input, bool joyOk);
  // After a pause, what was held stays unheard until it is let go, so
  // nothing fires or steers by itself when play resumes.
  void Forget(const InputSnapshot& held);
  InputSnapshot Unforgotten(const InputSnapshot& held);
  void EndGame(bool quit);

  TJoyInfo JoyInfo_;
  std::unique_ptr<stg::TEngine> engine_;
  std::int64_t tick_ = 0;
  int gameFrame_ = 0;
  bool paused_ = false;
  bool pauseReported_ = true;        // false: Pause() was called, no pass said so yet
  std::uint16_t lastKeys_ = 0;       // keys held in the last pass, to see presses
  std::uint16_t forgottenKeys_ = 0;  // held at the last pause or resume, not let go since
  std::uint32_t forgottenButtons_ = 0;
  bool forgottenX_ = false, forgottenY_ = false;  // a stick deflected then, not centred since
  mutable TBitmap img_;
  mutable bool frameUndrawn_ = false;  // a frame ran since img_ was composed
};

}  // namespace umain
