/*
 * Checks the engine's collision pass: which kinds of sprite hit each other, what a hit does to hit
 * points, state, score and sounds, and which of several overlapping sprites is taken first. Each
 * test builds a fresh Field, puts Actors into its engine through Add, calls CalcCollision by hand
 * and reads the outcome from the actors, the ship or the engine. No other step of the engine is
 * called between placing the sprites and the pass. The order of the Add calls matters, because
 * older sprites are matched before newer ones.
 */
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

// The kinds, short: the tables below pair them.
constexpr int Ship = stg::KindShip, Shot = stg::KindPlayerBullet, Enemy = stg::KindEnemy,
              Fire = stg::KindEnemyBullet, Item = stg::KindItem;

// A stand-in actor of any kind, hit points and score, with a 10 x 10 hit box.
class Actor : public TImgSprite {
 public:
  void Set(int kind, double hp, int score, float x, float y) {
    FKind = kind;
    FHp = hp;
    FScore = score;
    FPoint = {x, y};
    // The same box for every kind, so two actors at the same point overlap whatever their kinds.
    Frc = {0, 0, 10, 10};
  }

 protected:
  // The constructor is protected, so TSprite needs this to build an Actor in Create.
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

// With the default position, actors added one after another lie on top of each other; a test gives
// coordinates only when it needs the engine's own ship.
Actor& Add(TEngine& e, int kind, double hp, int score = 0, float x = 100, float y = 100) {
  Actor& a = TSprite::Create<Actor>(e, DepthOf(kind));
  a.Set(kind, hp, score, x, y);
  return a;
}

// An engine whose own ship is parked out of everyone's way.
struct Field {
  TEngine e;
  // Tests that want this ship hit move it back to (100, 100) first.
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
      {"bullet on a tough enemy", Shot, 1, Enemy, 3, 64, {SoundEvent::EnemyHit}},
      {"bullet destroys a small enemy", Shot, 1, Enemy, 1, 64, {SoundEvent::EnemyDestroyed}},
      {"bullet destroys a large enemy", Shot, 1, Enemy, 1, 96, {SoundEvent::LargeDestroyed}},
      {"strong bullet through an enemy", Shot, 5, Enemy, 1, 64, {SoundEvent::EnemyDestroyed}},
      {"enemy bullet on the ship", Fire, 1, Ship, 5, 64, {SoundEvent::ShipHit}},
      {"enemy bullet ends the ship", Fire, 5, Ship, 1, 64, {SoundEvent::ShipDestroyed}},
      {"power-up collected", Item, 1, Ship, 5, 64, {SoundEvent::PowerUp}},
  };
  for (const Case& c : cases) {
    // A new engine for each row, so no sprite or sound is left over from the row before.
    Field f;
    Add(f.e, c.ka, c.hpa);
    Add(f.e, c.kb, c.hpb).setWidth(c.widthB);
    f.e.CalcCollision();
    const auto events = f.e.Sounds().Events();
    // The whole list is compared, so an extra sound fails too: the bullet of 5 that outlives an
    // enemy of 1 must add none of its own.
    EXPECT_EQ(std::vector<SoundEvent>(events.begin(), events.end()), c.heard) << c.what;
  }
}

TEST(Collision, OnlyTheThreePairingsAreTested) {
  struct Case {
    int ka, kb;
    bool hit;
  } cases[] = {
      {Ship, Fire, true},    {Shot, Enemy, true},   {Ship, Item, true},    {Ship, Enemy, false},
      {Ship, Shot, false},   {Shot, Fire, false},   {Shot, Item, false},   {Enemy, Fire, false},
      {Enemy, Item, false},  {Fire, Item, false},   {Enemy, Enemy, false}, {Fire, Fire, false},
  };
  for (const Case& c : cases) {
    Field f;
    Actor& a = Add(f.e, c.ka, 5);
    Actor& b = Add(f.e, c.kb, 1);
    f.e.CalcCollision();
    // Any trace counts as a hit: changed hit points, a changed state, or Hitting off its resting
    // 1.0. Hit points alone could miss a pick-up, which leaves the ship's as they were.
    const bool touched = a.hp() != 5 || b.hp() != 1 || a.dead() || b.dead() || a.Hitting() != 1.0f ||
                         b.Hitting() != 1.0f;
    EXPECT_EQ(touched, c.hit) << c.ka << " vs " << c.kb;
  }
}

TEST(Collision, EnemyBulletWearsTheShipDown) {
  Field f;
  stg::TJiki& ship = *f.e.jiki();
  ship.point() = {100, 100};
  Actor& bullet = Add(f.e, Fire, 1, 0, 120, 125);  // inside the ship's box (116..148, 118..152)
  f.e.CalcCollision();
  // The ship starts with 10 and loses the bullet's 1.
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
  Actor& older = Add(f.e, Fire, 1, 0, 120, 125);
  Actor& newer = Add(f.e, Fire, 1, 0, 122, 125);
  f.e.CalcCollision();
  // Equal hit points, 1 against 1, destroy both sides. The ship is then exploding, so the newer
  // bullet, which overlaps it too, keeps its 1.
  EXPECT_EQ(ship.dead(), stg::DeadExploding);
  EXPECT_EQ(older.dead(), stg::DeadExploding);
  EXPECT_EQ(newer.dead(), stg::DeadAlive);
  EXPECT_EQ(newer.hp(), 1.0);
}

TEST(Collision, BulletsSpendThemselvesOldestFirstAndTheScoreCountsOnce) {
  Field f;
  Actor& enemy = Add(f.e, Enemy, 3, 100);
  Actor* bullets[5];
  for (auto& b : bullets) b = &Add(f.e, Shot, 1);
  f.e.CalcCollision();
  EXPECT_EQ(enemy.dead(), stg::DeadExploding);
  EXPECT_EQ(f.e.Score(), 100);
  // The enemy goes 3, 2, 1 and falls to the third bullet; the last two find it already exploding
  // and fly on. The score is 100, not 100 for each bullet.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bullets[i]->dead(), stg::DeadExploding) << i;
  for (int i = 3; i < 5; ++i) EXPECT_EQ(bullets[i]->dead(), stg::DeadAlive) << i;
}

TEST(Collision, BulletOverTwoEnemiesHitsTheOlder) {
  Field f;
  Actor& older = Add(f.e, Enemy, 4, 400);
  Actor& newer = Add(f.e, Enemy, 4, 400);
  Add(f.e, Shot, 1);
  f.e.CalcCollision();
  // The bullet spends its only hit point here, 4 to 3, and has none left for the newer enemy.
  EXPECT_EQ(older.hp(), 3.0);
  EXPECT_EQ(older.Hitting(), 0.6f);
  EXPECT_EQ(newer.hp(), 4.0);
  EXPECT_EQ(newer.Hitting(), 1.0f);
}

TEST(Collision, ItemIsCollectedOnce) {
  Field f;
  stg::TJiki& ship = *f.e.jiki();
  ship.point() = {100, 100};
  Actor& item = Add(f.e, Item, 0, 100, 120, 125);
  f.e.CalcCollision();
  EXPECT_EQ(ship.ShotLevel(), 1);
  EXPECT_EQ(ship.Hitting(), 0.6f);
  EXPECT_EQ(item.dead(), stg::DeadExploding);
  // Collecting costs the ship nothing, and the item's own 100 points are not added to the score.
  EXPECT_EQ(ship.hp(), 10.0);
  EXPECT_EQ(f.e.Score(), 0);
  f.e.CalcCollision();  // exploding: not again
  EXPECT_EQ(ship.ShotLevel(), 1);
}

TEST(Collision, ExplodingSpritesTakePartInNothing) {
  Field f;
  Actor& enemy = Add(f.e, Enemy, 1, 100);
  // Set before the pass, so the bullet lies right over an enemy that no longer counts.
  enemy.setDead(stg::DeadExploding);
  Actor& bullet = Add(f.e, Shot, 1);
  f.e.CalcCollision();
  EXPECT_EQ(bullet.dead(), stg::DeadAlive);
  EXPECT_EQ(bullet.hp(), 1.0);
}

TEST(Collision, HitPointsAreComparedExactly) {
  Field f;
  const double hp = 1.0;
  // The next double above 1.0. Subtracting the bullet's 1.0 leaves a tiny remainder, so the enemy
  // lives; a comparison with a tolerance would destroy both.
  Actor& enemy = Add(f.e, Enemy, std::nextafter(hp, 2.0), 100);
  Actor& bullet = Add(f.e, Shot, hp);
  f.e.CalcCollision();
  EXPECT_EQ(bullet.dead(), stg::DeadExploding);
  EXPECT_EQ(enemy.dead(), stg::DeadAlive);  // not equal: subtracted, not both destroyed
  EXPECT_GT(enemy.hp(), 0.0);
}

TEST(Collision, ScoreStopsAtTheLargestValue) {
  Field f;
  // Only 50 points of room remain for an enemy worth 100, so a plain 32-bit addition would
  // overflow.
  f.e.setScore(std::numeric_limits<std::int32_t>::max() - 50);
  Add(f.e, Enemy, 1, 100);
  Add(f.e, Shot, 1);
  f.e.CalcCollision();
  EXPECT_EQ(f.e.Score(), std::numeric_limits<std::int32_t>::max());
}

}  // namespace
