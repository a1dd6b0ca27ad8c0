// Collision resolution and scoring: which pairs of sprites hit each other
// this frame, the hit flash, the hit-point exchange, items collected.
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "stg.engine/engine.h"

namespace stg {

namespace {

// The three pairings that are tested, in either order: ship and enemy bullet,
// player bullet and enemy, ship and power-up item.
bool Tested(int a, int b) {
  auto pair = [&](int x, int y) { return (a == x && b == y) || (a == y && b == x); };
  return pair(0, 3) || pair(1, 2) || pair(0, 4);
}

void Flash(TImgSprite& s) {
  if (s.kind() == 0 || s.kind() == 2) s.setHitting(0.6f);
}

}  // namespace

// The score stops at the largest 32-bit value instead of overflowing.
void TEngine::AddScore(std::int32_t points) {
  const std::int64_t sum = std::int64_t{FScore} + points;
  if (sum > std::numeric_limits<std::int32_t>::max()) {
    FScore = std::numeric_limits<std::int32_t>::max();
  } else if (sum < std::numeric_limits<std::int32_t>::min()) {
    FScore = std::numeric_limits<std::int32_t>::min();
  } else {
    FScore = static_cast<std::int32_t>(sum);
  }
}

// Every unordered pair once, outer index from the last child down, inner from
// just below it down to the head. The outer sprite is the one of lower (or
// equal) depth: the item against the ship, the enemy against player bullets,
// the ship against enemy bullets, each oldest first. Nothing here creates or
// frees a sprite, so the list holds still during the walk.
//
// Most children are bullets, and bullets never pair with bullets. So that a
// busy frame does not test every pair of them only to reject it by kind, the
// walk counts, for each index, the kinds standing in front of it, and skips an
// outer sprite's inner walk when no kind in front of it could pair with it:
// the same pairs are resolved, in the same order, as by the plain walk.
void TEngine::CalcCollision() {
  const int n = count();
  if (n < 2) return;
  // before[i][k]: children of kind k (0..4) at indices below i.
  std::vector<std::array<int, 5>> before(static_cast<std::size_t>(n));
  std::array<int, 5> seen{};
  for (int i = 0; i < n; ++i) {
    before[static_cast<std::size_t>(i)] = seen;
    const int k = FChild[static_cast<std::size_t>(i)]->kind();
    if (k >= 0 && k < 5) ++seen[static_cast<std::size_t>(k)];
  }
  auto partnersInFront = [&](int i, int kind) {
    const auto& b = before[static_cast<std::size_t>(i)];
    switch (kind) {
      case 0: return b[3] + b[4] > 0;
      case 1: return b[2] > 0;
      case 2: return b[1] > 0;
      case 3: return b[0] > 0;
      case 4: return b[0] > 0;
      default: return false;
    }
  };

  for (int i = n - 1; i >= 1; --i) {
    TSprite& a = *FChild[static_cast<std::size_t>(i)];
    if (a.dead() != 0 || !partnersInFront(i, a.kind())) continue;
    for (int j = i - 1; j >= 0; --j) {
      if (a.dead() != 0) break;  // an earlier pair of this walk destroyed it
      TSprite& b = *FChild[static_cast<std::size_t>(j)];
      if (b.dead() != 0) continue;
      if (!Tested(a.kind(), b.kind())) continue;
      if (!a.collisioned(b)) continue;
      auto* ia = dynamic_cast<TImgSprite*>(&a);
      auto* ib = dynamic_cast<TImgSprite*>(&b);
      if (ia && ib) Resolve(*ia, *ib);
    }
  }
}

// What the player hears of a sprite that took part in a hit: an enemy or the
// ship that survived it, or that was destroyed by it. Large enemies (the
// stage bosses) sound heavier than the rest.
void TEngine::ReportHit(const TImgSprite& s) {
  if (s.kind() == 2) {
    if (s.dead() == 0) ReportSound(SoundEvent::EnemyHit);
    else ReportSound(s.width() > 64 ? SoundEvent::LargeDestroyed : SoundEvent::EnemyDestroyed);
  } else if (s.kind() == 0) {
    ReportSound(s.dead() == 0 ? SoundEvent::ShipHit : SoundEvent::ShipDestroyed);
  }
}

void TEngine::Resolve(TImgSprite& a, TImgSprite& b) {
  Exchange(a, b);
  if (a.kind() == 4 || b.kind() == 4) {
    ReportSound(SoundEvent::PowerUp);
    return;
  }
  ReportHit(a);
  ReportHit(b);
}

void TEngine::Exchange(TImgSprite& a, TImgSprite& b) {
  Flash(a);
  Flash(b);
  if (a.kind() == 4 || b.kind() == 4) {
    TImgSprite& item = a.kind() == 4 ? a : b;
    TImgSprite& ship = a.kind() == 4 ? b : a;
    item.setDead(1);
    if (auto* jiki = dynamic_cast<TJiki*>(&ship)) jiki->setShotLevel(jiki->ShotLevel() + 1);
    return;
  }
  // The weaker is destroyed and the stronger loses what the weaker had; equal
  // strengths destroy each other. Exact comparison of the doubles.
  if (b.hp() == a.hp()) {
    a.setHp(0);
    b.setHp(0);
    a.setDead(1);
    b.setDead(1);
    AddScore(a.Score());
    AddScore(b.Score());
  } else if (b.hp() > a.hp()) {
    b.setHp(b.hp() - a.hp());
    a.setHp(0);
    a.setDead(1);
    AddScore(a.Score());
  } else {
    a.setHp(a.hp() - b.hp());
    b.setHp(0);
    b.setDead(1);
    AddScore(b.Score());
  }
}

}  // namespace stg
