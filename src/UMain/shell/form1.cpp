/*
 * Turns timed input snapshots into game frames and keeps the window picture. BeginPass gates on
 * the clock and filters the input; its result then feeds StartInputs on the title or RunFrame in
 * play. Drawing is put off: passes only set flags, and Picture does the work when asked. EndGame
 * releases the engine and brings the title back.
 */
#include "UMain/shell/form1.h"

#include <algorithm>

#include "platform/pictures/canvas.h"
#include "stg/form_img.h"

namespace umain {

using plat::Action;
using plat::TCanvas;

TForm1::TForm1(std::int64_t nowMs) : tick_(nowMs), img_(640, 640) {
  TCanvas c(img_);
  c.FillRect({0, 0, 640, 640}, 0xFF000000, 1.0f);
}

TForm1::~TForm1() = default;

void TForm1::TimerOnCreateTimer() {
  frameUndrawn_ = false;
  // Drawn when the picture is first asked for: a run that shows nothing
  // decodes no title.
  titleUndrawn_ = true;
}

bool TForm1::ReadJoystick(const InputSnapshot& input) {
  if (input.joyOk) {
    JoyInfo_ = input.joy;
    return true;
  }
  // The axes keep their old values; Steer skips them while joyOk is false.
  JoyInfo_.wButtons = 0;
  return false;
}

void TForm1::Steer(stg::TJiki& ship, const InputSnapshot& in, bool joyOk) {
  ship.setDirectionX(0.0);
  ship.setDirectionY(0.0);
  // Later tests override earlier ones: up+down moves down, left+right right.
  if (in.Held(Action::Up) || in.Held(Action::KeypadUp)) ship.setDirectionY(-stg::PlayerSpeed);
  if (in.Held(Action::Down) || in.Held(Action::KeypadDown)) ship.setDirectionY(stg::PlayerSpeed);
  if (in.Held(Action::Left) || in.Held(Action::KeypadLeft)) ship.setDirectionX(-stg::PlayerSpeed);
  if (in.Held(Action::Right) || in.Held(Action::KeypadRight)) ship.setDirectionX(stg::PlayerSpeed);
  if (joyOk) {
    // A deflected stick overrides the keys on its axis; a centred one leaves
    // them in charge.
    const double x = JoyInfo_.wXpos, y = JoyInfo_.wYpos;
    if (x < kJoyLow) ship.setDirectionX(-stg::PlayerSpeed);
    else if (x > kJoyHigh) ship.setDirectionX(stg::PlayerSpeed);
    if (y < kJoyLow) ship.setDirectionY(-stg::PlayerSpeed);
    else if (y > kJoyHigh) ship.setDirectionY(stg::PlayerSpeed);
  }
  // Held fire hands the ship one more than its current shot count each frame, and letting go
  // resets it to 0.
  const bool fire = ((JoyInfo_.wButtons & plat::kJoyButton1) && joyOk) || (JoyInfo_.wButtons & plat::kJoyButton4) ||
                    in.Held(Action::Fire);
  // Return starts a game but never fires.
  ship.setShot(fire ? ship.Shot() + 1 : 0);
}

const TBitmap& TForm1::Picture() const {
  if (titleUndrawn_) {
    titleUndrawn_ = false;
    TCanvas c(img_);
    // The copy stops at 639: the last row and column keep their black.
    c.DrawBitmap(stg::FormImg().img_title, {0, 0, 639, 639}, {0, 0, 639, 639}, 1.0f, false);
  }
  // Comes after the title step, so a frame that ran before the title was ever drawn still ends up
  // on top.
  if (frameUndrawn_ && engine_) engine_->DoDraw(img_);
  frameUndrawn_ = false;
  return img_;
}

void TForm1::Forget(const InputSnapshot& held) {
  forgottenKeys_ = held.actions & plat::kGameActionMask;
  forgottenButtons_ = held.joyOk ? held.joy.wButtons : 0;
  forgottenX_ = held.joyOk && (held.joy.wXpos < kJoyLow || held.joy.wXpos > kJoyHigh);
  forgottenY_ = held.joyOk && (held.joy.wYpos < kJoyLow || held.joy.wYpos > kJoyHigh);
}

InputSnapshot TForm1::Unforgotten(const InputSnapshot& held) {
  // Without a pause nothing is forgotten and the input passes unchanged.
  InputSnapshot in = held;
  // Bits can only drop out here: a key let go for one pass leaves the mask, and its next press
  // gets through. With 6 forgotten and 2 held, 2 stays masked.
  forgottenKeys_ &= held.actions;
  in.actions &= ~forgottenKeys_;
  if (!held.joyOk) {
    forgottenButtons_ = 0;
    forgottenX_ = forgottenY_ = false;
    return in;
  }
  forgottenButtons_ &= held.joy.wButtons;
  in.joy.wButtons &= ~forgottenButtons_;
  constexpr std::uint32_t kCentre = 32768;
  // A stick swung from one side to the other between two passes never reads as centred, so its
  // axis stays forgotten.
  if (forgottenX_ && !(held.joy.wXpos < kJoyLow || held.joy.wXpos > kJoyHigh)) forgottenX_ = false;
  if (forgottenY_ && !(held.joy.wYpos < kJoyLow || held.joy.wYpos > kJoyHigh)) forgottenY_ = false;
  if (forgottenX_) in.joy.wXpos = kCentre;
  if (forgottenY_) in.joy.wYpos = kCentre;
  return in;
}

// Needs a running game when OnGameEnd is set, as the result is read from the engine.
void TForm1::EndGame(bool quit) {
  if (OnGameEnd) {
    OnGameEnd(GameResult{engine_->Score(), std::max(engine_->StageReached(), 1), quit, practice_, gameFrame_});
  }
  // Release before drawing the title; a zero tick lets the very next pass
  // check the start inputs at once.
  std::unique_ptr<stg::TEngine> finished = std::move(engine_);
  finished.reset();
  tick_ = 0;
  // Also drops a last frame not yet drawn, whose engine is gone by now.
  TimerOnCreateTimer();
}

bool TForm1::BeginPass(std::int64_t nowMs, const InputSnapshot& held, InputSnapshot& input) {
  // After a pass at 1000, 1019 is refused and 1020 accepted. The tick then takes the actual time,
  // so a late pass shifts the next one instead of causing a burst to catch up.
  if (nowMs - tick_ < kFrameIntervalMs) return false;
  tick_ = nowMs;
  // Compares the raw input, before forgotten keys are removed, so WasPressed sees presses that the
  // filtered input may hide. Last 1, now 3 gives 2.
  pressed_ = held.actions & ~lastKeys_;
  lastKeys_ = held.actions;
  input = Unforgotten(held);
  return true;
}

bool TForm1::StartInputs(const InputSnapshot& input) {
  const bool joyOk = ReadJoystick(input);
  const std::uint32_t b = JoyInfo_.wButtons;
  return ((b & plat::kJoyButton1) && joyOk) || ((b & plat::kJoyButton9) && joyOk) || (b & plat::kJoyButton4) || input.Held(Action::Fire) ||
         input.Held(Action::Start);
}

void TForm1::StartGame(PassResult& r, int practice) {
  engine_ = std::make_unique<stg::TEngine>();
  // A stage the engine refuses leaves 0, so both the pass result and the later game result report
  // a full game.
  practice_ = practice > 0 && engine_->StartAtStage(practice) ? practice : 0;
  gameFrame_ = 0;
  r.started = true;
  r.practice = practice_;
  r.sounds.Report(stg::SoundEvent::GameStart);
}

void TForm1::RunFrame(const InputSnapshot& input, PassResult& r) {
  stg::TJiki& ship = *engine_->jiki();
  Steer(ship, input, ReadJoystick(input));

  // The engine's sounds are gathered per frame: cleared before the operations and copied into the
  // result after them, while the engine still exists.
  engine_->Sounds().Clear();
  engine_->DoSenario();
  engine_->DoMove();
  engine_->CalcCollision();
  engine_->DoAnimate();
  frameUndrawn_ = true;
  r.sounds = engine_->Sounds();
  ++gameFrame_;
  r.frame = true;
  r.pictureChanged = true;
  if (AfterFrame) AfterFrame(*engine_);

  // EndGame destroys the engine that owns the ship, so the ship must not be touched after it. The
  // game-over sound goes into the result's own copy, behind the frame's sounds.
  if (ship.dead() == stg::DeadFinished) {
    EndGame(false);
    r.gameOver = true;
    r.sounds.Report(stg::SoundEvent::GameOver);
  }
}

}  // namespace umain
