#pragma once
// A simple pilot for whole-game tests and benchmarks: it steers under the
// lowest live enemy on the field, or onto a power-up item when there is one,
// and fires in every other frame (each release resets the ship's fire
// rhythm, so that fires as fast as the ship allows).
#include "platform/input.h"
#include "stg.engine/engine.h"

namespace testsupport {

inline plat::InputSnapshot Autopilot(const stg::TEngine& e, long long frame) {
  using plat::Key;
  const stg::TJiki& ship = *e.jiki();
  const float shipX = ship.point().X + 32, shipY = ship.point().Y;
  const stg::TSprite* target = nullptr;
  for (int i = 0; i < e.count(); ++i) {
    const stg::TSprite& s = e.getChild(i);
    if (s.dead() != 0 || s.point().Y < -40) continue;
    if (s.kind() == 4) {
      target = &s;
      break;
    }
    if (s.kind() == 2 && (!target || s.point().Y > target->point().Y)) target = &s;
  }
  plat::InputSnapshot in;
  if (target) {
    const float tx = target->point().X + static_cast<float>(target->width()) / 2;
    if (tx < shipX - 2) in.Set(Key::Left, true);
    if (tx > shipX + 2) in.Set(Key::Right, true);
    const float wantY = target->kind() == 4 ? target->point().Y : 480.0f;
    if (wantY < shipY - 2) in.Set(Key::Up, true);
    if (wantY > shipY + 2) in.Set(Key::Down, true);
  }
  in.Set(Key::Space, frame % 2 == 0);
  return in;
}

}  // namespace testsupport
