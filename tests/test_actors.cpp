#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stg.engine/engine.h"
#include "stg/bullet.h"
#include "stg/jiki.h"

namespace {

using stg::TBullet;
using stg::TBullett;
using stg::TEngine;
using stg::TJiki;
using stg::TPointF;
using stg::TSprite;

struct VolleyCase {
  int level;
  std::vector<TPointF> offsets;  // newest bullet first, as the list holds them
  std::vector<float> drifts;
};

TEST(Ship, VolleyShapesByShotLevel) {
  const VolleyCase cases[] = {
      {0, {{24, 0}}, {0}},
      {1, {{36, 0}, {12, 0}}, {0, 0}},
      {2, {{48, 12}, {24, 0}, {0, 12}}, {0, 0, 0}},
      {3, {{48, 12}, {24, 0}, {0, 12}}, {1, 0, -1}},
      {4, {{48, 12}, {36, 0}, {12, 0}, {0, 12}}, {1, 0, 0, -1}},
      {5, {{48, 12}, {36, 0}, {12, 0}, {0, 12}}, {2, 0, 0, -2}},
      {6, {{48, 12}, {40, 6}, {24, 0}, {8, 6}, {0, 12}}, {2, 1, 0, -1, -2}},
      {100, {{48, 12}, {40, 6}, {24, 0}, {8, 6}, {0, 12}}, {2, 1, 0, -1, -2}},
      {-1, {{48, 12}, {40, 6}, {24, 0}, {8, 6}, {0, 12}}, {2, 1, 0, -1, -2}},
  };
  for (const VolleyCase& c : cases) {
    TEngine e;
    TJiki& ship = *e.jiki();
    ship.setShotLevel(c.level);
    ship.setShot(1);
    ship.Move(1);
    ASSERT_EQ(e.count(), static_cast<int>(c.offsets.size()) + 1) << "level " << c.level;
    for (std::size_t i = 0; i < c.offsets.size(); ++i) {
      auto& b = static_cast<TBullet&>(e.getChild(static_cast<int>(i)));
      EXPECT_EQ(b.point(), (TPointF{288 + c.offsets[i].X, 480 + c.offsets[i].Y})) << "level " << c.level << " #" << i;
      EXPECT_EQ(b.MoveP(), (TPointF{c.drifts[i], -8})) << "level " << c.level << " #" << i;
      EXPECT_EQ(b.z(), 5);
    }
  }
}

TEST(Ship, FiresOnFirstHeldFrameThenEveryEighth) {
  TEngine e;
  TJiki& ship = *e.jiki();
  std::vector<int> volleys;
  for (int frame = 1; frame <= 20; ++frame) {
    ship.setShot(frame == 12 ? 0 : ship.Shot() + 1);  // released once, in frame 12
    const int before = e.count();
    e.DoMove();
    if (e.count() > before) volleys.push_back(frame);
  }
  EXPECT_EQ(volleys, (std::vector<int>{1, 9, 13}));
}

// Each volley is heard once, in the frame it leaves, however wide it is.
TEST(Ship, EachVolleyReportsOneShot) {
  TEngine e;
  TJiki& ship = *e.jiki();
  ship.setShotLevel(5);
  std::vector<int> heard;
  for (int frame = 1; frame <= 20; ++frame) {
    ship.setShot(ship.Shot() + 1);
    e.Sounds().Clear();
    e.DoMove();
    for (stg::SoundEvent s : e.Sounds().Events()) {
      EXPECT_EQ(s, stg::SoundEvent::Shot);
      heard.push_back(frame);
    }
  }
  EXPECT_EQ(heard, (std::vector<int>{1, 9, 17}));
}

TEST(Ship, MovesAndClampsToItsBounds) {
  struct Case {
    TPointF from;
    double dx, dy;
    TPointF to;
  } cases[] = {
      {{-2, 100}, -4, 0, {-4, 100}},   {{577, 100}, 4, 0, {579, 100}}, {{100, 2}, 0, -4, {100, 0}},
      {{100, 573}, 0, 4, {100, 575}},  {{100, 100}, 4, 4, {104, 104}}, {{0.5f, 10}, -4, 0, {-3.5f, 10}},
  };
  for (const auto& c : cases) {
    TEngine e;
    TJiki& ship = *e.jiki();
    ship.point() = c.from;
    ship.setDirectionX(c.dx);
    ship.setDirectionY(c.dy);
    ship.Move(1);
    EXPECT_EQ(ship.point(), c.to);
  }
}

TEST(Ship, ExplodingShipNeitherMovesNorFires) {
  TEngine e;
  TJiki& ship = *e.jiki();
  ship.setDead(1);
  ship.setDirectionX(4);
  ship.setShot(1);
  ship.Move(1);
  EXPECT_EQ(ship.point(), (TPointF{288, 480}));
  EXPECT_EQ(e.count(), 1);
}

TEST(Bullets, NamesKindsAndSteps) {
  TEngine e;
  auto& p = TSprite::Create<TBullet>(e, 5);
  auto& t1 = TSprite::Create<TBullett>(e, 5);
  auto& t2 = TSprite::Create<stg::TBullett2>(e, 5);
  auto& t3 = TSprite::Create<stg::TBullett3>(e, 5);
  EXPECT_EQ(p.name(), "Bullet");
  EXPECT_EQ(p.kind(), stg::KindPlayerBullet);
  for (TBullet* b : {static_cast<TBullet*>(&t1), static_cast<TBullet*>(&t2), static_cast<TBullet*>(&t3)}) {
    EXPECT_EQ(b->name(), "Bullett");
    EXPECT_EQ(b->kind(), stg::KindEnemyBullet);
    EXPECT_EQ(b->MoveP(), (TPointF{0, -8}));
    EXPECT_EQ(b->rc(), (stg::TRectF{3, 3, 13, 13}));
  }
}

TEST(Bullets, LivingAreaEdgesAreInside) {
  struct Case {
    TPointF at, step;
    int movesAlive;  // moves it survives before the one that frees it
  } cases[] = {
      {{100, -292}, {0, -8}, 1},  // reaches exactly -300, freed at -308
      {{732, 100}, {8, 0}, 1},    // exactly 740 stays
      {{100, 700}, {0, 4}, 1},    // exactly 704 stays
      {{-96, 100}, {-4, 0}, 1},   // exactly -100 stays
      {{100, 400}, {0, -8}, 87},  // from 400 up to -296, then -304
  };
  for (const auto& c : cases) {
    TEngine e;
    auto& b = TSprite::Create<TBullett>(e, 5);
    b.point() = c.at;
    b.MoveP() = c.step;
    for (int i = 0; i < c.movesAlive; ++i) {
      e.DoMove();
      ASSERT_EQ(e.count(), 2) << "freed early, move " << i + 1;
    }
    e.DoMove();
    EXPECT_EQ(e.count(), 1);
  }
}

TEST(Bullets, HitBulletExplodesInPlaceForNineteenFramesThenGoes) {
  TEngine e;
  auto& b = TSprite::Create<TBullet>(e, 5);
  b.point() = {100, 400};
  // Hit in frame k (after its move): frames k..k+18 draw images 0..18.
  b.setDead(1);
  for (int f = 0; f < 19; ++f) {
    if (f > 0) e.DoMove();
    ASSERT_EQ(e.count(), 2) << f;
    EXPECT_EQ(b.point(), (TPointF{100, 400}));
    EXPECT_EQ(b.DeadFrame(), f);
    e.DoAnimate();
  }
  e.DoMove();  // frame k + 19
  EXPECT_EQ(e.count(), 1);
}

TEST(EngineWalk, SpriteFreeingItselfAndBulletsBornDuringTheWalk) {
  TEngine e;
  TJiki& ship = *e.jiki();
  auto& leaving = TSprite::Create<TBullett>(e, stg::DepthItem);  // at the tail, so it moves first
  leaving.point() = {100, 704};
  leaving.MoveP() = {0, 1};
  for (int i = 0; i < 3; ++i) {
    auto& b = TSprite::Create<TBullet>(e, stg::DepthBullet);
    b.point() = {static_cast<float>(10 * i), i == 2 ? -296.0f : 300.0f};
  }
  // List: b2, b1, b0, ship, leaving. The last one moves first and frees
  // itself, leaving the ship's index as it was. The ship fires a volley of
  // two, which pushes everything back: b0 and b1 slide past the walk unmoved,
  // while b2 (which then leaves the living area and frees itself too) and
  // both new bullets are still ahead of it.
  ship.setShotLevel(1);
  ship.setShot(1);
  e.DoMove();
  ASSERT_EQ(e.count(), 5);
  const float ys[] = {472, 472, 300, 300};  // new2, new1, b1, b0
  for (int i = 0; i < 4; ++i) EXPECT_EQ(e.getChild(i).point().Y, ys[i]) << i;
  EXPECT_EQ(e.getChild(2).point().X, 10);
  EXPECT_EQ(&e.getChild(4), &ship);
}

// A stand-in actor that counts its moves, and on its move can free itself
// or spawn a sibling of its own depth (which lands in front of it).
class Walker : public stg::TImgSprite {
 public:
  void Move(int ct) override {
    stg::TImgSprite::Move(ct);
    ++moves;
    if (freeOnMove) {
      Free();
      return;  // nothing of this sprite may be touched any more
    }
    if (spawnOnMove) {
      Walker& kid = TSprite::Create<Walker>(*parent(), z());
      kid.setName(name() + "+");
    }
  }
  int moves = 0;
  bool freeOnMove = false;
  bool spawnOnMove = false;

 protected:
  friend class TSprite;
  Walker(TSprite* parent, int z) : stg::TImgSprite(parent, z) {}
};

Walker& AddWalker(TEngine& e, const std::string& name) {
  Walker& w = TSprite::Create<Walker>(e, stg::DepthEnemy);
  w.setName(name);
  return w;
}

std::vector<std::string> Names(const TEngine& e) {
  std::vector<std::string> out;
  for (int i = 0; i < e.count(); ++i) out.push_back(e.getChild(i).name());
  return out;
}

TEST(EngineWalk, SpriteFreeingItselfInsideMoveLeavesTheWalkIntact) {
  TEngine e;
  Walker& keep1 = AddWalker(e, "keep1");
  AddWalker(e, "gone").freeOnMove = true;
  Walker& keep2 = AddWalker(e, "keep2");
  e.DoMove();
  EXPECT_EQ(Names(e), (std::vector<std::string>{"jiki", "keep2", "keep1"}));
  EXPECT_EQ(keep1.moves, 1);
  EXPECT_EQ(keep2.moves, 1);
}

// A sprite that spawns a sibling mid-walk puts it at the head of its depth:
// the siblings in front of the spawner are pushed back one index and skip
// this frame's move, and the newborn takes a place the walk has still to
// reach, so it moves at once.
TEST(EngineWalk, SpriteSpawningMidWalkPushesTheOthersBack) {
  TEngine e;
  Walker& older = AddWalker(e, "older");
  Walker& spawner = AddWalker(e, "spawner");
  spawner.spawnOnMove = true;
  Walker& newer = AddWalker(e, "newer");
  // List: jiki, newer, spawner, older. The walk moves older (index 3), then
  // spawner (2), whose child lands at 1 in front of newer; index 1 is then
  // the child, and index 0 the ship.
  e.DoMove();
  EXPECT_EQ(Names(e), (std::vector<std::string>{"jiki", "spawner+", "newer", "spawner", "older"}));
  EXPECT_EQ(older.moves, 1);
  EXPECT_EQ(spawner.moves, 1);
  EXPECT_EQ(newer.moves, 0);  // pushed to index 2 after index 2 was walked
  EXPECT_EQ(static_cast<Walker&>(e.getChild(1)).moves, 1);
}

TEST(EngineWalk, ShipAtTheHeadFiresAndItsBulletsWaitAFrame) {
  TEngine e;
  e.jiki()->setShot(1);
  e.DoMove();
  ASSERT_EQ(e.count(), 2);
  EXPECT_EQ(e.getChild(0).point(), (TPointF{312, 480}));
}

TEST(EngineWalk, EveryChildFreeingItselfEmptiesTheList) {
  TEngine e;
  for (int i = 0; i < 5; ++i) {
    auto& b = TSprite::Create<TBullett>(e, 5);
    b.point() = {100, 704};
    b.MoveP() = {0, 1};
  }
  e.DoMove();
  EXPECT_EQ(e.count(), 1);  // only the ship, which never frees itself
}

TEST(EngineFind, FindsByExactNameNearestTheHead) {
  TEngine e;
  EXPECT_EQ(e.find("jiki"), e.jiki());
  EXPECT_EQ(e.find("Jiki"), nullptr);
  EXPECT_EQ(e.find(" jiki"), nullptr);
  EXPECT_EQ(e.find(""), nullptr);
  auto& older = TSprite::Create<TBullett>(e, 5);
  auto& newer = TSprite::Create<TBullett>(e, 5);
  (void)older;
  EXPECT_EQ(e.find("Bullett"), &newer);
}

}  // namespace
