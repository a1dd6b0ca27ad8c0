#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "stg.engine/engine.h"
#include "stg/bullet.h"

namespace {

using stg::TEngine;
using stg::TImgSprite;
using stg::TSprite;

// A stand-in actor of any kind, hit points and score, with a 10 x 10 hit box.
class Actor : public TImgSprite {
 public:
  void Set(int kind, double hp, int score, float x, float y) {
    FKind = kind;
    FHp = hp;
    FScore = score;
    FPoint = {x, y};
    Frc = {0, 0, 10, 10};
  }

 protected:
  friend class TSprite;
  Actor(TSprite* parent, int z) : TImgSprite(parent, z) {}
};

// Kind -> the depth the game's actors of that kind live at.
int DepthOf(int kind) {
  switch (kind) {
    case stg::KindShip: return stg::DepthShip;
    case stg::KindPlayerBullet: case stg::KindEnemyBullet: return stg::DepthBullet;
    case stg::KindItem: return stg::DepthItem;
    default: return stg::DepthEnemy;
  }
}

Actor& Add(TEngine& e, int kind, double hp, int score = 0, float x = 100, float y = 100) {
  Actor& a = TSprite::Create<Actor>(e, DepthOf(kind));
  a.Set(kind, hp, score, x, y);
  return a;
}

// An engine whose own ship is parked out of everyone's way.
struct Field {
  TEngine e;
  Field() { e.jiki()->point() = {600, -250}; }
};

// What each kind of hit sounds like: a survivor is hit, a loser is
// destroyed, and a large enemy (wider than the 64 px craft) sounds heavier.
TEST(Collision, EachHitReportsWhatThePlayerHears) {
  using stg::SoundEvent;
  struct Case {
    const char* what;
    int ka;
    double hpa;
    int kb;
    double hpb;
    double widthB;
    std::vector<SoundEvent> heard;
  } cases[] = {
      {"bullet on a tough enemy", 1, 1, 2, 3, 64, {SoundEvent::EnemyHit}},
      {"bullet destroys a small enemy", 1, 1, 2, 1, 64, {SoundEvent::EnemyDestroyed}},
      {"bullet destroys a large enemy", 1, 1, 2, 1, 96, {SoundEvent::LargeDestroyed}},
      {"strong bullet through an enemy", 1, 5, 2, 1, 64, {SoundEvent::EnemyDestroyed}},
      {"enemy bullet on the ship", 3, 1, 0, 5, 64, {SoundEvent::ShipHit}},
      {"enemy bullet ends the ship", 3, 5, 0, 1, 64, {SoundEvent::ShipDestroyed}},
      {"power-up collected", 4, 1, 0, 5, 64, {SoundEvent::PowerUp}},
  };
  for (const Case& c : cases) {
    Field f;
    Add(f.e, c.ka, c.hpa);
    Add(f.e, c.kb, c.hpb).setWidth(c.widthB);
    f.e.CalcCollision();
    const auto events = f.e.Sounds().Events();
    EXPECT_EQ(std::vector<SoundEvent>(events.begin(), events.end()), c.heard) << c.what;
  }
}

TEST(Collision, OnlyTheThreePairingsAreTested) {
  struct Case {
    int ka, kb;
    bool hit;
  } cases[] = {
      {0, 3, true},  {1, 2, true},  {0, 4, true},  {0, 2, false}, {0, 1, false}, {1, 3, false},
      {1, 4, false}, {2, 3, false}, {2, 4, false}, {3, 4, false}, {2, 2, false}, {3, 3, false},
  };
  for (const Case& c : cases) {
    Field f;
    Actor& a = Add(f.e, c.ka, 5);
    Actor& b = Add(f.e, c.kb, 1);
    f.e.CalcCollision();
    const bool touched = a.hp() != 5 || b.hp() != 1 || a.dead() || b.dead() || a.Hitting() != 1.0f ||
                         b.Hitting() != 1.0f;
    EXPECT_EQ(touched, c.hit) << c.ka << " vs " << c.kb;
  }
}

TEST(Collision, EnemyBulletWearsTheShipDown) {
  Field f;
  stg::TJiki& ship = *f.e.jiki();
  ship.point() = {100, 100};
  Actor& bullet = Add(f.e, 3, 1, 0, 120, 125);  // inside the ship's box (116..148, 118..152)
  f.e.CalcCollision();
  EXPECT_EQ(ship.hp(), 9.0);
  EXPECT_EQ(ship.Hitting(), 0.6f);
  EXPECT_EQ(bullet.hp(), 0.0);
  EXPECT_EQ(bullet.dead(), stg::DeadExploding);
  EXPECT_EQ(f.e.Score(), 0);
}

TEST(Collision, LastHitPointShipAndOlderBulletDestroyEachOther) {
  Field f;
  stg::TJiki& ship = *f.e.jiki();
  ship.point() = {100, 100};
  ship.setHp(1);
  Actor& older = Add(f.e, 3, 1, 0, 120, 125);
  Actor& newer = Add(f.e, 3, 1, 0, 122, 125);
  f.e.CalcCollision();
  EXPECT_EQ(ship.dead(), stg::DeadExploding);
  EXPECT_EQ(older.dead(), stg::DeadExploding);
  EXPECT_EQ(newer.dead(), stg::DeadAlive);
  EXPECT_EQ(newer.hp(), 1.0);
}

TEST(Collision, BulletsSpendThemselvesOldestFirstAndTheScoreCountsOnce) {
  Field f;
  Actor& enemy = Add(f.e, 2, 3, 100);
  Actor* bullets[5];
  for (auto& b : bullets) b = &Add(f.e, 1, 1);
  f.e.CalcCollision();
  EXPECT_EQ(enemy.dead(), stg::DeadExploding);
  EXPECT_EQ(f.e.Score(), 100);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bullets[i]->dead(), stg::DeadExploding) << i;
  for (int i = 3; i < 5; ++i) EXPECT_EQ(bullets[i]->dead(), stg::DeadAlive) << i;
}

TEST(Collision, BulletOverTwoEnemiesHitsTheOlder) {
  Field f;
  Actor& older = Add(f.e, 2, 4, 400);
  Actor& newer = Add(f.e, 2, 4, 400);
  Add(f.e, 1, 1);
  f.e.CalcCollision();
  EXPECT_EQ(older.hp(), 3.0);
  EXPECT_EQ(older.Hitting(), 0.6f);
  EXPECT_EQ(newer.hp(), 4.0);
  EXPECT_EQ(newer.Hitting(), 1.0f);
}

TEST(Collision, ItemIsCollectedOnce) {
  Field f;
  stg::TJiki& ship = *f.e.jiki();
  ship.point() = {100, 100};
  Actor& item = Add(f.e, 4, 0, 100, 120, 125);
  f.e.CalcCollision();
  EXPECT_EQ(ship.ShotLevel(), 1);
  EXPECT_EQ(ship.Hitting(), 0.6f);
  EXPECT_EQ(item.dead(), stg::DeadExploding);
  EXPECT_EQ(ship.hp(), 10.0);
  EXPECT_EQ(f.e.Score(), 0);
  f.e.CalcCollision();  // exploding: not again
  EXPECT_EQ(ship.ShotLevel(), 1);
}

TEST(Collision, ExplodingSpritesTakePartInNothing) {
  Field f;
  Actor& enemy = Add(f.e, 2, 1, 100);
  enemy.setDead(stg::DeadExploding);
  Actor& bullet = Add(f.e, 1, 1);
  f.e.CalcCollision();
  EXPECT_EQ(bullet.dead(), stg::DeadAlive);
  EXPECT_EQ(bullet.hp(), 1.0);
}

TEST(Collision, HitPointsAreComparedExactly) {
  Field f;
  const double hp = 1.0;
  Actor& enemy = Add(f.e, 2, std::nextafter(hp, 2.0), 100);
  Actor& bullet = Add(f.e, 1, hp);
  f.e.CalcCollision();
  EXPECT_EQ(bullet.dead(), stg::DeadExploding);
  EXPECT_EQ(enemy.dead(), stg::DeadAlive);  // not equal: subtracted, not both destroyed
  EXPECT_GT(enemy.hp(), 0.0);
}

TEST(Collision, ScoreStopsAtTheLargestValue) {
  Field f;
  f.e.setScore(std::numeric_limits<std::int32_t>::max() - 50);
  Add(f.e, 2, 1, 100);
  Add(f.e, 1, 1);
  f.e.CalcCollision();
  EXPECT_EQ(f.e.Score(), std::numeric_limits<std::int32_t>::max());
}

}  // namespace
