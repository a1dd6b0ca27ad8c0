#pragma once
// Simple pilots for whole-game tests and benchmarks. Both fire in every
// other frame (each release resets the ship's fire rhythm, so that fires as
// fast as the ship allows).
#include "platform/window/input.h"
#include "stg.engine/engine.h"

namespace testsupport {

// Steers under the lowest live enemy on the field, or onto a power-up item
// when there is one.
inline plat::InputSnapshot Autopilot(const stg::TEngine& e, long long frame) {
  using plat::Action;
  const stg::TJiki& ship = *e.jiki();
  const float shipX = ship.point().X + 32, shipY = ship.point().Y;
  const stg::TSprite* target = nullptr;
  for (int i = 0; i < e.count(); ++i) {
    const stg::TSprite& s = e.getChild(i);
    if (s.dead() != stg::DeadAlive || s.point().Y < -40) continue;
    if (s.kind() == stg::KindItem) {
      target = &s;
      break;
    }
    if (s.kind() == stg::KindEnemy && (!target || s.point().Y > target->point().Y)) target = &s;
  }
  plat::InputSnapshot in;
  if (target) {
    const float tx = target->point().X + static_cast<float>(target->width()) / 2;
    if (tx < shipX - 2) in.Set(Action::Left, true);
    if (tx > shipX + 2) in.Set(Action::Right, true);
    const float wantY = target->kind() == stg::KindItem ? target->point().Y : 480.0f;
    if (wantY < shipY - 2) in.Set(Action::Up, true);
    if (wantY > shipY + 2) in.Set(Action::Down, true);
  }
  in.Set(Action::Fire, frame % 2 == 0);
  return in;
}

// Steers the ship's centre onto the nearest live enemy bullet: for a game
// that ends by itself, soon.
inline plat::InputSnapshot IntoFire(const stg::TEngine& e, long long frame) {
  using plat::Action;
  const stg::TJiki& ship = *e.jiki();
  const float sx = ship.point().X + static_cast<float>(ship.width()) / 2;
  const float sy = ship.point().Y + static_cast<float>(ship.height()) / 2;
  const stg::TSprite* nearest = nullptr;
  float best = 0;
  for (int i = 0; i < e.count(); ++i) {
    const stg::TSprite& b = e.getChild(i);
    if (b.kind() != stg::KindEnemyBullet || b.dead() != stg::DeadAlive) continue;
    const float dx = b.point().X - sx, dy = b.point().Y - sy, d = dx * dx + dy * dy;
    if (!nearest || d < best) nearest = &b, best = d;
  }
  plat::InputSnapshot in;
  if (nearest) {
    if (nearest->point().X < sx - 2) in.Set(Action::Left, true);
    if (nearest->point().X > sx + 2) in.Set(Action::Right, true);
    if (nearest->point().Y < sy - 2) in.Set(Action::Up, true);
    if (nearest->point().Y > sy + 2) in.Set(Action::Down, true);
  }
  in.Set(Action::Fire, frame % 2 == 0);
  return in;
}

}  // namespace testsupport
