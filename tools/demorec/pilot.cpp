#include "pilot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace demorec {

namespace {

using plat::Action;

constexpr int kHorizon = 24;    // frames looked ahead
constexpr float kMargin = 3.0f;  // pixels kept clear around the ship's hit box
constexpr float kSpeed = 4.0f;   // the ship's pixels per frame

struct Shot {
  float x, y, vx, vy;  // position and step per frame
};

float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// Whether the ship at (sx, sy) and the shot at (bx, by) are near enough to
// hit: the ship's box (16, 18)-(48, 52) widened by the margin, the shot's
// (3, 3)-(13, 13).
bool Near(float sx, float sy, float bx, float by) {
  return sx + 16 - kMargin < bx + 13 && bx + 3 < sx + 48 + kMargin && sy + 18 - kMargin < by + 13 &&
         by + 3 < sy + 52 + kMargin;
}

// Frames until a shot comes near while the ship holds (dx, dy); past the
// horizon when none does.
int ClearFor(const std::vector<Shot>& shots, float x, float y, int dx, int dy) {
  for (int k = 1; k <= kHorizon; ++k) {
    x = Clamp(x + kSpeed * static_cast<float>(dx), -4, 579);
    y = Clamp(y + kSpeed * static_cast<float>(dy), 0, 575);
    for (const Shot& s : shots) {
      if (Near(x, y, s.x + s.vx * static_cast<float>(k), s.y + s.vy * static_cast<float>(k))) return k;
    }
  }
  return kHorizon + 1;
}

// A small deterministic scramble for the nudges.
unsigned Mix(unsigned a, unsigned b) {
  unsigned h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u);
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

}  // namespace

plat::InputSnapshot Fly(const stg::TEngine& e, int frame, unsigned nudge) {
  const stg::TJiki& ship = *e.jiki();
  const float x = ship.point().X, y = ship.point().Y;

  std::vector<Shot> shots;
  const stg::TSprite* target = nullptr;
  bool item = false;
  for (int i = 0; i < e.count(); ++i) {
    // Every child of the engine is an image sprite.
    auto& s = static_cast<stg::TImgSprite&>(e.getChild(i));
    if (s.dead() != stg::DeadAlive) continue;
    if (s.kind() == stg::KindEnemyBullet) {
      shots.push_back({s.point().X, s.point().Y, s.MoveP().X, s.MoveP().Y});
    } else if (s.kind() == stg::KindItem && s.point().Y > -20) {
      if (!item) target = &s;
      item = true;
    } else if (s.kind() == stg::KindEnemy && !item && s.point().Y > -40 && (!target || s.point().Y > target->point().Y)) {
      target = &s;
    }
  }

  // Where it would like to be: under the target, low on the field, or on the
  // item; a nudge shifts that for a while.
  float goalX = x, goalY = 520;
  if (target) {
    goalX = target->point().X + static_cast<float>(target->width()) / 2 - 32;
    if (item) goalY = target->point().Y;
  }
  if (nudge != 0) {
    const unsigned h = Mix(nudge, static_cast<unsigned>(frame / 25));
    goalX += static_cast<float>(static_cast<int>(h % 9) - 4) * 30;
    if (!item) goalY = 420 + static_cast<float>((h >> 8) % 5) * 35;
  }
  goalX = Clamp(goalX, -4, 579);
  goalY = Clamp(goalY, 0, 575);

  int bestDx = 0, bestDy = 0, bestClear = -1;
  float bestCost = std::numeric_limits<float>::max();
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int clear = ClearFor(shots, x, y, dx, dy);
      const float nx = Clamp(x + kSpeed * static_cast<float>(dx), -4, 579);
      const float ny = Clamp(y + kSpeed * static_cast<float>(dy), 0, 575);
      float cost = std::abs(nx - goalX) + 0.5f * std::abs(ny - goalY);
      if (nudge != 0) cost += static_cast<float>(Mix(nudge + static_cast<unsigned>(frame), static_cast<unsigned>(dx * 3 + dy + 4)) % 5);
      if (clear > bestClear || (clear == bestClear && cost < bestCost)) {
        bestClear = clear;
        bestCost = cost;
        bestDx = dx;
        bestDy = dy;
      }
    }
  }

  plat::InputSnapshot in;
  if (bestDx < 0) in.Set(Action::Left, true);
  if (bestDx > 0) in.Set(Action::Right, true);
  if (bestDy < 0) in.Set(Action::Up, true);
  if (bestDy > 0) in.Set(Action::Down, true);
  // Each release resets the fire rhythm, so fire held every other frame
  // shoots four times as often as fire held down. It costs the recording its
  // folding (no two passes in a row are alike) for a demo worth watching.
  in.Set(Action::Fire, frame % 2 == 1);
  return in;
}

}  // namespace demorec
