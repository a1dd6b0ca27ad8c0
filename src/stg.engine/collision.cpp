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
  return pair(KindShip, KindEnemyBullet) || pair(KindPlayerBullet, KindEnemy) || pair(KindShip, KindItem);
}

void Flash(TImgSprite& s) {
  if (s.kind() == KindShip || s.kind() == KindEnemy) s.setHitting(HitFlashOpacity);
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
  // before[i][k]: children of kind k at indices below i.
  using Tally = std::array<int, KindCount>;
  std::vector<Tally> before(static_cast<std::size_t>(n));
  Tally seen{};
  for (int i = 0; i < n; ++i) {
    before[static_cast<std::size_t>(i)] = seen;
    const int k = FChild[static_cast<std::size_t>(i)]->kind();
    if (k >= 0 && k < KindCount) ++seen[static_cast<std::size_t>(k)];
  }
  auto partnersInFront = [&](int i, int kind) {
    const Tally& b = before[static_cast<std::size_t>(i)];
    switch (kind) {
      case KindShip: return b[KindEnemyBullet] + b[KindItem] > 0;
      case KindPlayerBullet: return b[KindEnemy] > 0;
      case KindEnemy: return b[KindPlayerBullet] > 0;
      case KindEnemyBullet: return b[KindShip] > 0;
      case KindItem: return b[KindShip] > 0;
      default: return false;
    }
  };

  for (int i = n - 1; i >= 1; --i) {
    TSprite& a = *FChild[static_cast<std::size_t>(i)];
    if (a.dead() != DeadAlive || !partnersInFront(i, a.kind())) continue;
    for (int j = i - 1; j >= 0; --j) {
      if (a.dead() != DeadAlive) break;  // an earlier pair of this walk destroyed it
      TSprite& b = *FChild[static_cast<std::size_t>(j)];
      if (b.dead() != DeadAlive) continue;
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
  if (s.kind() == KindEnemy) {
    if (s.dead() == DeadAlive) ReportSound(SoundEvent::EnemyHit, s.SoundX());
    else ReportSound(s.width() > FrameSize ? SoundEvent::LargeDestroyed : SoundEvent::EnemyDestroyed, s.SoundX());
  } else if (s.kind() == KindShip) {
    ReportSound(s.dead() == DeadAlive ? SoundEvent::ShipHit : SoundEvent::ShipDestroyed, s.SoundX());
  }
}

void TEngine::Resolve(TImgSprite& a, TImgSprite& b) {
  Exchange(a, b);
  if (a.kind() == KindItem || b.kind() == KindItem) {
    ReportSound(SoundEvent::PowerUp, (a.kind() == KindItem ? a : b).SoundX());
    return;
  }
  ReportHit(a);
  ReportHit(b);
}

void TEngine::Exchange(TImgSprite& a, TImgSprite& b) {
  Flash(a);
  Flash(b);
  if (a.kind() == KindItem || b.kind() == KindItem) {
    TImgSprite& item = a.kind() == KindItem ? a : b;
    TImgSprite& ship = a.kind() == KindItem ? b : a;
    item.setDead(DeadExploding);
    if (auto* jiki = dynamic_cast<TJiki*>(&ship)) jiki->setShotLevel(jiki->ShotLevel() + 1);
    return;
  }
  // The weaker is destroyed and the stronger loses what the weaker had; equal
  // strengths destroy each other. Exact comparison of the doubles.
  if (b.hp() == a.hp()) {
    a.setHp(0);
    b.setHp(0);
    a.setDead(DeadExploding);
    b.setDead(DeadExploding);
    AddScore(a.Score());
    AddScore(b.Score());
  } else if (b.hp() > a.hp()) {
    b.setHp(b.hp() - a.hp());
    a.setHp(0);
    a.setDead(DeadExploding);
    AddScore(a.Score());
  } else {
    a.setHp(a.hp() - b.hp());
    b.setHp(0);
    b.setDead(DeadExploding);
    AddScore(b.Score());
  }
}

}  // namespace stg
