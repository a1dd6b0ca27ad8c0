#pragma once
// TForm1: the application shell's state: the 640 x 640 window picture, the
// frame clock, the input as the shell reads it (keys that went down, what a
// pause left forgotten, joystick 0), and the running game. The screens that
// run the shell (UMain/screens/) do what a pass does with it: the title
// checks the start inputs, play steers the ship and runs the engine's frame
// operations every 20 ms, the pause waits for resume or quit.
//
// The shell never reads a clock or a device itself: each pass is handed the
// time and one input snapshot, so tests and headless runs can drive it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/pictures/bitmap.h"
#include "platform/window/input.h"
#include "stg.engine/engine.h"

namespace umain {

using plat::InputSnapshot;
using plat::TBitmap;
using plat::TJoyInfo;

inline constexpr int kFrameIntervalMs = 20;
// Joystick axis thresholds: 0.3 and 0.7 of the 0..65535 range.
inline constexpr double kJoyLow = 19660.5;
inline constexpr double kJoyHigh = 45874.5;

// What one pass did.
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
  int practice = 0;            // with started: the stage a practice game starts at; 0 a full game
  stg::TSoundEvents sounds;    // what the player should hear of this pass, in order
  // The screen that had this beat left, and the one now on top takes the
  // same beat (the demo, ended by the player's input, hands it to the title).
  bool passOn = false;
  // A menu had this pass: its name and the item chosen in it at the pass's
  // end ("pause", "resume"), for the trace. Empty elsewhere.
  std::string screen;
  std::string item;
  bool leave = false;    // Back on the title: the player is leaving the game
  bool readKey = false;  // the pass read the key that went down (the options binding one)
  bool bindingKey = false;  // ...to bind it: what else that key does in the shell does not happen
};

// How a game ended, for the score table and the title.
struct GameResult {
  int score = 0;
  int stage = 0;      // stages reached, counted from 1 through the loops
  bool quit = false;  // ended from the pause rather than by the ship's end
  int practice = 0;   // the stage a practice game started at; 0 a full game
  int frames = 0;     // frames run, 20 ms of play each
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

  // The start of a pass at `nowMs` with `held` held: false, and nothing
  // changed, when the last pass was less than 20 ms ago. Otherwise the clock
  // moves on, the shell's keys that went down are noted (WasPressed), and
  // `input` becomes what is held less what a pause left forgotten.
  bool BeginPass(std::int64_t nowMs, const InputSnapshot& held, InputSnapshot& input);
  // Whether `a` went down in this pass: the shell's actions act when they
  // go down; holding them does nothing more.
  bool WasPressed(plat::Action a) const { return (pressed_ & plat::ActionBit(a)) != 0; }
  // Whether the player left a menu in this pass, with Back or the pad's way.
  bool WentBack() const { return WasPressed(plat::Action::Back) || WasPressed(plat::Action::MenuBack); }
  // Whether `input` holds a start input (reads joystick 0 from it).
  bool StartInputs(const InputSnapshot& input);
  // A new game; its first frame comes a pass later. With `practice` (a
  // stage from 1) the game starts at that stage's first line, with the ship
  // as a new game has it; a stage the script lacks starts a full game.
  void StartGame(PassResult& r, int practice = 0);
  // The stage the game under way started at as a practice; 0 for a full game.
  int Practice() const { return practice_; }
  // Steers the ship from `input` and runs the engine's frame operations;
  // ends the game when the ship's end has played out.
  void RunFrame(const InputSnapshot& input, PassResult& r);
  // Ends the game either way (OnGameEnd hears it) and draws the title.
  void EndGame(bool quit);

  // The window picture: the title, or the picture of the game's last frame,
  // composed the first time it is asked for after that frame ran.
  const TBitmap& Picture() const;
  stg::TEngine* engine() const { return engine_.get(); }
  std::int64_t tick() const { return tick_; }
  const TJoyInfo& JoyInfo() const { return JoyInfo_; }
  // Frames run in the current game, counted from 1.
  int GameFrame() const { return gameFrame_; }

  // Called after each frame's operations, before a finished game is
  // released: the one moment the state after the last frame can be seen.
  std::function<void(const stg::TEngine&)> AfterFrame;
  // Called once when a game ends, either way, before its engine is released.
  std::function<void(const GameResult&)> OnGameEnd;

  // After a pause, what was held stays unheard until it is let go, so
  // nothing fires or steers by itself when play resumes.
  void Forget(const InputSnapshot& held);
  // What is held now counts only once let go and pressed again (the input
  // that ended a demo, say).
  void ForgetHeld(const InputSnapshot& held) {
    Forget(held);
    lastKeys_ = held.actions;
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
  InputSnapshot Unforgotten(const InputSnapshot& held);

  TJoyInfo JoyInfo_;
  std::unique_ptr<stg::TEngine> engine_;
  std::int64_t tick_ = 0;
  int gameFrame_ = 0;
  int practice_ = 0;                 // see Practice
  std::uint32_t lastKeys_ = 0;       // keys held in the last pass, to see presses
  std::uint32_t pressed_ = 0;        // keys that went down in this pass
  std::uint32_t forgottenKeys_ = 0;  // held at the last pause or resume, not let go since
  std::uint32_t forgottenButtons_ = 0;
  bool forgottenX_ = false, forgottenY_ = false;  // a stick deflected then, not centred since
  mutable TBitmap img_;
  mutable bool frameUndrawn_ = false;  // a frame ran since img_ was composed
  mutable bool titleUndrawn_ = false;  // the title is due in img_
};

}  // namespace umain
