#include "UMain/form1.h"

#include "platform/canvas.h"
#include "stg/form_img.h"

namespace umain {

using plat::Key;
using plat::TCanvas;

TForm1::TForm1(std::int64_t nowMs) : tick_(nowMs), img_(640, 640) {
  TCanvas c(img_);
  c.FillRect({0, 0, 640, 640}, 0xFF000000, 1.0f);
}

TForm1::~TForm1() = default;

void TForm1::TimerOnCreateTimer() {
  timerEnabled_ = false;  // a one-shot: later calls only redraw the title
  TCanvas c(img_);
  // The copy stops at 639: the last row and column keep their black.
  c.DrawBitmap(stg::FormImg().img_title, {0, 0, 639, 639}, {0, 0, 639, 639}, 1.0f, false);
}

bool TForm1::ReadJoystick(const InputSnapshot& input) {
  if (input.joyOk) {
    JoyInfo_ = input.joy;
    return true;
  }
  JoyInfo_.wButtons = 0;
  return false;
}

void TForm1::Steer(stg::TJiki& ship, const InputSnapshot& in, bool joyOk) {
  ship.setDirectionX(0.0);
  ship.setDirectionY(0.0);
  // Later tests override earlier ones: up+down moves down, left+right right.
  if (in.Held(Key::Up) || in.Held(Key::Numpad8)) ship.setDirectionY(-stg::PlayerSpeed);
  if (in.Held(Key::Down) || in.Held(Key::Numpad2)) ship.setDirectionY(stg::PlayerSpeed);
  if (in.Held(Key::Left) || in.Held(Key::Numpad4)) ship.setDirectionX(-stg::PlayerSpeed);
  if (in.Held(Key::Right) || in.Held(Key::Numpad6)) ship.setDirectionX(stg::PlayerSpeed);
  if (joyOk) {
    // A deflected stick overrides the keys on its axis; a centred one leaves
    // them in charge.
    const double x = JoyInfo_.wXpos, y = JoyInfo_.wYpos;
    if (x < kJoyLow) ship.setDirectionX(-stg::PlayerSpeed);
    else if (x > kJoyHigh) ship.setDirectionX(stg::PlayerSpeed);
    if (y < kJoyLow) ship.setDirectionY(-stg::PlayerSpeed);
    else if (y > kJoyHigh) ship.setDirectionY(stg::PlayerSpeed);
  }
  const bool fire = ((JoyInfo_.wButtons & kButton1) && joyOk) || (JoyInfo_.wButtons & kButton4) ||
                    in.Held(Key::Space);
  // Return starts a game but never fires.
  ship.setShot(fire ? ship.Shot() + 1 : 0);
}

PassResult TForm1::idle(std::int64_t nowMs, const InputSnapshot& input) {
  PassResult r;
  if (nowMs - tick_ < kFrameIntervalMs) {
    r.done = false;
    return r;
  }
  tick_ = nowMs;

  if (!engine_) {
    const bool joyOk = ReadJoystick(input);
    const std::uint32_t b = JoyInfo_.wButtons;
    if (((b & kButton1) && joyOk) || ((b & kButton9) && joyOk) || (b & kButton4) || input.Held(Key::Space) ||
        input.Held(Key::Return)) {
      engine_ = std::make_unique<stg::TEngine>();
      gameFrame_ = 0;
      r.started = true;
    }
    // No frame in this pass: a new game's first frame comes a pass later.
    return r;
  }

  stg::TJiki& ship = *engine_->jiki();
  Steer(ship, input, ReadJoystick(input));

  engine_->DoSenario();
  engine_->DoMove();
  engine_->CalcCollision();
  engine_->DoDraw(img_);
  ++gameFrame_;
  r.frame = true;
  r.pictureChanged = true;
  if (AfterFrame) AfterFrame(*engine_);

  if (ship.dead() == 2) {
    // Release before drawing the title; a zero tick lets the very next pass
    // check the start inputs at once.
    std::unique_ptr<stg::TEngine> finished = std::move(engine_);
    finished.reset();
    tick_ = 0;
    TimerOnCreateTimer();
    r.gameOver = true;
  }
  return r;
}

}  // namespace umain
