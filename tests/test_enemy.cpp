#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "stg.engine/engine.h"
#include "stg/bullet.h"
#include "stg/catalogue.h"
#include "stg/enemy.h"
#include "stg/form_img.h"

namespace {

using plat::TBitmap;
using plat::TCanvas;
using stg::CreateActor;
using stg::FormImg;
using stg::TBullet;
using stg::TEnemy;
using stg::TEngine;
using stg::TImgSprite;
using stg::TPointF;
using stg::TRectF;
using stg::TSprite;

class Root : public TSprite {
 public:
  Root() : TSprite(nullptr, 0) {}
};

// An enemy running a script of the test's own. It tells a flag when it is
// destroyed, and the dead state it had then, so a test can see that it freed
// itself without touching it afterwards.
class ScriptedEnemy : public TEnemy {
 public:
  ScriptedEnemy(TSprite* parent, int z) : TEnemy(parent, z) {}
  ~ScriptedEnemy() override {
    if (gone) *gone = true;
    if (deadAtEnd) *deadAtEnd = dead();
  }
  using TEnemy::SetScript;
  bool* gone = nullptr;
  int* deadAtEnd = nullptr;
};

// Script problems are told once per process and script, so every script a
// test builds gets a name of its own.
std::string Fresh(const std::string& base) {
  static int serial = 0;
  return base + "#" + std::to_string(++serial);
}

ScriptedEnemy& Spawn(TSprite& parent, std::initializer_list<const char*> lines, TPointF at = {200, 200},
                     const std::string& name = Fresh("probe")) {
  ScriptedEnemy& e = TSprite::Create<ScriptedEnemy>(parent, 1);
  e.SetScript(name, lines);
  e.point() = at;
  return e;
}

// Enemy bullets under `parent`, oldest first (each new one goes to the head).
std::vector<TBullet*> EnemyBullets(const TSprite& parent) {
  std::vector<TBullet*> out;
  for (int i = parent.count() - 1; i >= 0; --i) {
    if (parent.getChild(i).kind() == 3) out.push_back(dynamic_cast<TBullet*>(&parent.getChild(i)));
  }
  return out;
}

int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// ---- The interpreter -------------------------------------------------------

TEST(EnemyScript, MoveThenFireThenWaitTakeTheirFrames) {
  Root root;
  ScriptedEnemy& e =
      Spawn(root, {"m:150:0:2:0:0", "t1:0:0:4:-8:16", "w:30:0:0:0:0", "m:999:0:-2:0:0", "g:0:0:0:0:0"}, {100, 0});
  for (int frame = 1; frame <= 150; ++frame) {
    e.Move(1);
    ASSERT_EQ(e.point(), (TPointF{100, 2.0f * frame})) << frame;
  }
  EXPECT_TRUE(EnemyBullets(root).empty());

  e.Move(1);  // 151: the move is over, the shot leaves and the wait begins
  EXPECT_EQ(e.point(), (TPointF{100, 300}));
  ASSERT_EQ(EnemyBullets(root).size(), 1u);
  EXPECT_EQ(e.SCount(), 2);
  TBullet& b = *EnemyBullets(root)[0];
  EXPECT_STREQ(b.ClassName(), "TBullett");
  EXPECT_EQ(b.z(), 5);
  EXPECT_EQ(b.point(), (TPointF{100 + 24, 300 + 48}));
  EXPECT_EQ(b.MoveP(), (TPointF{0, 4}));
  b.Move(1);
  EXPECT_EQ(b.point(), (TPointF{124, 352}));

  for (int frame = 152; frame <= 180; ++frame) {
    e.Move(1);
    ASSERT_EQ(e.point(), (TPointF{100, 300})) << frame;
  }
  EXPECT_EQ(EnemyBullets(root).size(), 1u);
  e.Move(1);  // 181: the line after the wait runs
  EXPECT_EQ(e.point(), (TPointF{100, 298}));
  EXPECT_EQ(e.SCount(), 3);
}

TEST(EnemyScript, ShotsLeaveFromTheCentrePlusTheOffset) {
  struct Case {
    const char* line;
    double width, height;
    const char* cls;
    TPointF start;  // relative to the enemy's point
    TPointF step;
  } cases[] = {
      {"t1:0:0:4:-8:16", 64, 64, "TBullett", {24, 48}, {0, 4}},
      {"t2:0:3:-5:7:-9", 64, 64, "TBullett2", {39, 23}, {3, -5}},
      {"t3:0:-1:2:0:0", 64, 64, "TBullett3", {32, 32}, {-1, 2}},
      {"t2:0:0:3:-8:0", 96, 128, "TBullett2", {40, 64}, {0, 3}},
      {"t1:0:0:4:0:0", 64, 32, "TBullett", {32, 16}, {0, 4}},
  };
  for (const Case& c : cases) {
    Root root;
    ScriptedEnemy& e = Spawn(root, {c.line, "w:9:0:0:0:0"}, {50.5f, -20});
    e.setWidth(c.width);
    e.setHeight(c.height);
    e.Move(1);
    const auto shots = EnemyBullets(root);
    ASSERT_EQ(shots.size(), 1u) << c.line;
    EXPECT_STREQ(shots[0]->ClassName(), c.cls) << c.line;
    EXPECT_EQ(shots[0]->point(), (TPointF{50.5f + c.start.X, -20 + c.start.Y})) << c.line;
    EXPECT_EQ(shots[0]->MoveP(), c.step) << c.line;
    EXPECT_EQ(e.SCount(), 1) << c.line;  // fired and moved on in the same frame
  }
}

TEST(EnemyScript, RingHeadingsTurnClockwiseOneStepPastTheStart) {
  struct Case {
    const char* line;
    long long start;  // degrees
    int step;
    int bullets;
    int speed;
  } cases[] = {
      {"t360:0:1:4:-8:0", 0, 90, 5, 1},         // down, left, up, right, down
      {"t360: 0:1:10:-8:0", 0, 36, 11, 1},      // 36 .. 396
      {"t360:30:3:4:-8:0", 30, 90, 5, 3},
      {"t360:0:2:7:-8:0", 0, 51, 8, 2},         // 7 does not divide 360
      {"t360:-90:1:1:-8:0", -90, 360, 2, 1},    // both up
      {"t360:0:1:360:-8:0", 0, 1, 361, 1},
      {"t360:2147483647:1:4:-8:0", 2147483647, 90, 5, 1},  // no 32-bit wrap
  };
  for (const Case& c : cases) {
    Root root;
    ScriptedEnemy& e = Spawn(root, {c.line, "w:9:0:0:0:0"}, {300, 100});
    e.Move(1);
    const auto ring = EnemyBullets(root);
    ASSERT_EQ(static_cast<int>(ring.size()), c.bullets) << c.line;
    for (int j = 0; j < c.bullets; ++j) {
      TBullet& b = *ring[static_cast<std::size_t>(j)];
      EXPECT_STREQ(b.ClassName(), "TBullett3");
      EXPECT_EQ(b.point(), (TPointF{300 + 32 - 8, 100 + 32})) << c.line << " #" << j;
      const long long deg = (c.start + static_cast<long long>(c.step) * (j + 1)) % 360;
      const double rad = static_cast<double>(deg) * std::numbers::pi / 180;
      EXPECT_NEAR(b.MoveP().X, c.speed * std::cos(rad), 1e-5) << c.line << " #" << j;
      EXPECT_NEAR(b.MoveP().Y, c.speed * std::sin(rad), 1e-5) << c.line << " #" << j;
    }
    EXPECT_EQ(e.SCount(), 1) << c.line;
  }
}

TEST(EnemyScript, LoopsJumpsAndEmptyCountsTakeNoFrame) {
  struct Case {
    std::initializer_list<const char*> script;
    std::vector<TPointF> path;  // offset from the start after each frame
  } cases[] = {
      // after the last line the script starts again at line 0
      {{"m:2:1:0:0:0", "m:1:0:1:0:0"}, {{1, 0}, {2, 0}, {2, 1}, {3, 1}, {4, 1}, {4, 2}}},
      // a jump back costs no frame: the move goes on without a gap
      {{"m:2:1:0:0:0", "g:0:0:0:0:0"}, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}},
      // a jump forward, the wait resuming after the wrap
      {{"w:1:0:0:0:0", "g:2:0:0:0:0", "m:1:0:5:0:0", "m:1:1:0:0:0"}, {{0, 0}, {0, 5}, {1, 5}, {1, 5}, {1, 10}}},
      // counts of 0 or less take no frame; the step that wraps runs every
      // line once and the moving line a second time, which is no cycle
      {{"m:0:9:9:0:0", "w:-5:0:0:0:0", "m:-2147483648:9:9:0:0", "m:1:1:0:0:0"}, {{1, 0}, {2, 0}, {3, 0}}},
      {{"m:1:1:0:0:0", "t1:0:0:1:0:0"}, {{1, 0}, {2, 0}, {3, 0}}},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    Root root;
    ScriptedEnemy& e = Spawn(root, c.script, {200, 200});
    for (std::size_t f = 0; f < c.path.size(); ++f) {
      e.Move(1);
      EXPECT_EQ(e.point(), (TPointF{200 + c.path[f].X, 200 + c.path[f].Y}))
          << *c.script.begin() << ", frame " << f + 1;
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << *c.script.begin();
  }
}

TEST(EnemyScript, UnknownWordHoldsTheEnemyOnItsLine) {
  for (const char* word : {"x:0:0:0:0:0", "M:1:1:0:0:0", " m:1:1:0:0:0", "m :1:1:0:0:0"}) {
    ::testing::internal::CaptureStderr();
    Root root;
    ScriptedEnemy& e = Spawn(root, {word, "m:1:1:0:0:0"}, {200, 200});
    for (int f = 0; f < 5; ++f) e.Move(1);
    EXPECT_EQ(e.point(), (TPointF{200, 200})) << word;
    EXPECT_EQ(e.SCount(), 0) << word;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << word;
  }
}

TEST(EnemyScript, LivingAreaEdgesStayInsideAndOnlyAMoveFrees) {
  struct Case {
    TPointF start;
    const char* line;
    bool freed;
  } cases[] = {
      {{739, 0}, "m:5:1:0:0:0", false},   {{740, 0}, "m:5:1:0:0:0", true},
      {{0, 703}, "m:5:0:1:0:0", false},   {{0, 704}, "m:5:0:1:0:0", true},
      {{-99, 0}, "m:5:-1:0:0:0", false},  {{-100, 0}, "m:5:-1:0:0:0", true},
      {{0, -299}, "m:5:0:-1:0:0", false}, {{0, -300}, "m:5:0:-1:0:0", true},
      {{0, 0}, "m:5:2147483647:0:0:0", true},
      // outside, but standing, waiting or firing: nothing frees it
      {{800, 800}, "w:5:0:0:0:0", false}, {{800, 800}, "t1:0:0:0:0:0", false},
      {{800, 800}, "x:0:0:0:0:0", false},
      // a move of (0, 0) still takes the test
      {{800, 800}, "m:5:0:0:0:0", true},
  };
  for (const Case& c : cases) {
    Root root;
    bool gone = false;
    ScriptedEnemy& e = Spawn(root, {c.line, "w:99:0:0:0:0"}, c.start);
    e.gone = &gone;
    e.Move(1);
    EXPECT_EQ(gone, c.freed) << c.line << " from " << c.start.X << ", " << c.start.Y;
    EXPECT_EQ(root.count(), (c.freed ? 0 : 1) + static_cast<int>(EnemyBullets(root).size())) << c.line;
  }
}

TEST(EnemyScript, KilledEnemyShowsNineteenExplosionFramesThenFreesItself) {
  Root root;
  TBitmap pic(640, 640);
  bool gone = false;
  int deadAtEnd = -1;
  ScriptedEnemy& e = Spawn(root, {"t1:0:0:4:0:0", "m:1:0:1:0:0"}, {100, 100});
  e.gone = &gone;
  e.deadAtEnd = &deadAtEnd;
  const int kill = 3;
  std::vector<int> shown;
  for (int frame = 1; !gone; ++frame) {
    ASSERT_LE(frame, 40);
    const TPointF before = e.point();
    const std::size_t shots = EnemyBullets(root).size();
    e.Move(1);
    if (gone) {
      EXPECT_EQ(frame, kill + 19);
      break;
    }
    if (frame > kill) {  // exploding: no script at all
      EXPECT_EQ(e.point(), before) << frame;
      EXPECT_EQ(EnemyBullets(root).size(), shots) << frame;
    }
    if (frame == kill) e.setDead(1);  // as collision does, after the move pass
    if (e.dead() == 1) shown.push_back(e.DeadFrame());
    TCanvas c(pic);
    e.Draw(c);
  }
  std::vector<int> expected;
  for (int i = 0; i <= 18; ++i) expected.push_back(i);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(deadAtEnd, 2);
  EXPECT_EQ(root.count(), static_cast<int>(EnemyBullets(root).size()));
}

TEST(EnemyScript, ParentlessEnemyFiresNothingButGoesOn) {
  ScriptedEnemy e(nullptr, 1);
  e.SetScript(Fresh("orphan"), {"t1:0:0:1:0:0", "t360:0:1:4:0:0", "m:3:1:0:0:0"});
  e.Move(1);
  EXPECT_EQ(e.point(), (TPointF{1, 0}));
  EXPECT_EQ(e.SCount(), 2);
}

// ---- Drawing -----------------------------------------------------------------

// Pixels of `draw` applied to a fresh picture.
TBitmap Drawn(const std::function<void(TCanvas&)>& draw) {
  TBitmap pic(320, 320);
  {
    TCanvas c(pic);
    draw(c);
  }
  return pic;
}

void ExpectSamePicture(const TBitmap& got, const TBitmap& want, const char* what) {
  bool any = false;
  for (int y = 0; y < want.Height(); ++y) {
    for (int x = 0; x < want.Width(); ++x) {
      any = any || (want.Pixel(x, y) >> 24) != 0;
      ASSERT_EQ(got.Pixel(x, y), want.Pixel(x, y)) << what << " at " << x << ", " << y;
    }
  }
  EXPECT_TRUE(any) << what << ": the reference drew nothing";
}

TEST(EnemyDraw, FlashesWhileAliveButNeverWhileExploding) {
  Root root;
  auto& e = *static_cast<TEnemy*>(CreateActor("enemy1", root));
  e.point() = {100, 50};
  const TRectF at{100, 50, 164, 114};
  auto& look = FormImg().img_teki1;
  auto& blast = FormImg().img_bakufu;

  e.setHitting(0.6f);
  ExpectSamePicture(Drawn([&](TCanvas& c) { e.Draw(c); }), Drawn([&](TCanvas& c) { look.Draw(c, at, 0, 0.6f); }),
                    "hit");
  EXPECT_EQ(e.Hitting(), 1.0f);
  ExpectSamePicture(Drawn([&](TCanvas& c) { e.Draw(c); }), Drawn([&](TCanvas& c) { look.Draw(c, at, 0, 1.0f); }),
                    "after the hit");

  e.setDead(1);
  e.setHitting(0.6f);
  ExpectSamePicture(Drawn([&](TCanvas& c) { e.Draw(c); }), Drawn([&](TCanvas& c) { blast.Draw(c, at, 0, 1.0f); }),
                    "killing hit");
  EXPECT_EQ(e.DeadFrame(), 1);
  EXPECT_EQ(e.Hitting(), 1.0f);
}

TEST(EnemyDraw, ExplosionOfAnOblongTypeIsASquareCentredInItsFrame) {
  struct Case {
    const char* name;
    TRectF square;  // where the 64 x 64 explosion frames must land
  } cases[] = {
      {"enemy5", {100, 66, 196, 162}},  // 96 x 128: drawn 96 x 96
      {"pow", {116, 50, 148, 82}},      // 64 x 32: drawn 32 x 32
  };
  for (const Case& c : cases) {
    Root root;
    TImgSprite& e = *CreateActor(c.name, root);
    e.point() = {100, 50};
    e.setDead(1);
    e.setDeadFrame(4);
    ExpectSamePicture(Drawn([&](TCanvas& cv) { e.Draw(cv); }),
                      Drawn([&](TCanvas& cv) { FormImg().img_bakufu.Draw(cv, c.square, 4, 1.0f); }), c.name);
  }
}

// ---- The catalogue -------------------------------------------------------------

TEST(Catalogue, EveryActorCarriesItsRow) {
  using Family = bool (*)(TSprite*);
  const Family none = [](TSprite*) { return true; };
  const Family one = [](TSprite* s) { return dynamic_cast<stg::TEnemy1*>(s) != nullptr; };
  const Family two = [](TSprite* s) { return dynamic_cast<stg::TEnemy2*>(s) != nullptr; };
  const Family three = [](TSprite* s) { return dynamic_cast<stg::TEnemy3*>(s) != nullptr; };
  const Family four = [](TSprite* s) { return dynamic_cast<stg::TEnemy4*>(s) != nullptr; };
  auto& f = FormImg();
  struct Case {
    const char* stage;
    const char* cls;
    Family family;
    const char* name;
    plat::TCustomImageList* look;
    double w, h;
    TRectF rc;
    double hp;
    int score, kind, depth;
    std::size_t lines;
  } cases[] = {
      {"enemy1", "TEnemy1", none, "enemy1", &f.img_teki1, 64, 64, {4, 4, 60, 60}, 1, 100, 2, 1, 5},
      {"enemy1_0", "TEnemy1_0", one, "enemy1", &f.img_teki1, 64, 64, {4, 4, 60, 60}, 1, 100, 2, 1, 5},
      {"enemy1_1", "TEnemy1_1", one, "enemy1", &f.img_teki1, 64, 64, {4, 4, 60, 60}, 1, 100, 2, 1, 5},
      {"enemy1_2", "TEnemy1_2", one, "enemy1", &f.img_teki1, 64, 64, {4, 4, 60, 60}, 1, 100, 2, 1, 4},
      {"enemy1_3", "TEnemy1_3", one, "enemy1", &f.img_teki1, 64, 64, {4, 4, 60, 60}, 1, 100, 2, 1, 4},
      {"enemy2", "TEnemy2", none, "enemy2", &f.img_teki2, 64, 64, {8, 4, 55, 59}, 4, 400, 2, 1, 3},
      {"enemy2_0", "TEnemy2_0", two, "enemy2", &f.img_teki2, 64, 64, {8, 4, 55, 59}, 4, 400, 2, 1, 5},
      {"enemy2_1", "TEnemy2_1", two, "enemy2", &f.img_teki2, 64, 64, {8, 4, 55, 59}, 4, 400, 2, 1, 5},
      {"enemy3", "TEnemy3", none, "enemy3", &f.img_teki3, 64, 64, {4, 4, 68, 68}, 5, 500, 2, 1, 5},
      {"enemy3_0", "TEnemy3_0", three, "enemy3", &f.img_teki3, 64, 64, {4, 4, 68, 68}, 5, 500, 2, 1, 8},
      {"enemy3_1", "TEnemy3_1", three, "enemy3", &f.img_teki3, 64, 64, {4, 4, 68, 68}, 5, 500, 2, 1, 8},
      {"enemy4", "TEnemy4", none, "enemy4", &f.img_teki4, 64, 64, {4, 4, 60, 60}, 40, 1000, 2, 1, 5},
      {"enemy4_0", "TEnemy4_0", four, "enemy4", &f.img_teki4, 64, 64, {4, 4, 60, 60}, 40, 1000, 2, 1, 24},
      {"enemy4_1", "TEnemy4_1", four, "enemy4", &f.img_teki4, 64, 64, {4, 4, 60, 60}, 40, 1000, 2, 1, 23},
      {"enemy5", "TEnemy5", none, "enemy5", &f.img_teki5, 96, 128, {6, 8, 90, 120}, 200, 2000, 2, 1, 78},
      {"pow", "TPow", none, "pow", &f.Img_Pow, 64, 32, {2, 0, 62, 32}, 0, 100, 4, 0, 1},
  };
  for (const Case& c : cases) {
    Root root;
    TImgSprite* made = CreateActor(c.stage, root);
    ASSERT_NE(made, nullptr) << c.stage;
    ASSERT_EQ(root.count(), 1) << c.stage;
    auto* e = dynamic_cast<TEnemy*>(made);
    ASSERT_NE(e, nullptr) << c.stage;
    EXPECT_STREQ(e->ClassName(), c.cls);
    EXPECT_TRUE(c.family(e)) << c.stage << " is not of its family";
    EXPECT_EQ(e->name(), c.name) << c.stage;
    EXPECT_EQ(e->Img(), c.look) << c.stage;
    EXPECT_EQ(e->ImgD(), &f.img_bakufu) << c.stage;
    EXPECT_EQ(e->width(), c.w) << c.stage;
    EXPECT_EQ(e->height(), c.h) << c.stage;
    EXPECT_EQ(e->rc(), c.rc) << c.stage;
    EXPECT_EQ(e->hp(), c.hp) << c.stage;
    EXPECT_EQ(e->Score(), c.score) << c.stage;
    EXPECT_EQ(e->kind(), c.kind) << c.stage;
    EXPECT_EQ(e->z(), c.depth) << c.stage;
    EXPECT_EQ(e->Senario().size(), c.lines) << c.stage;
    EXPECT_EQ(e->drect(), (TRectF{-100, -300, 740, 704})) << c.stage;
    EXPECT_EQ(e->point(), (TPointF{0, 0})) << c.stage;  // the caller places it
    EXPECT_EQ(e->SCount(), 0) << c.stage;
    EXPECT_EQ(e->dead(), 0) << c.stage;
  }
}

TEST(Catalogue, EachScriptIsExactlyItsOwnLines) {
  using L = std::vector<std::string>;
  struct Case {
    const char* stage;
    L script;
  } cases[] = {
      {"enemy1", {"m:150:0:2:0:0", "t1:0:0:4:-8:16", "w:30:0:0:0:0", "m:999:0:-2:0:0", "g:0:0:0:0:0"}},
      {"enemy1_0", {"m:150:0:2:0:0", "t1:0:0:4:-8:16", "m:30:-2:0:0:0", "m:999:0:-2:0:0", "g:0:0:0:0:0"}},
      {"enemy1_1", {"m:150:0:2:0:0", "t1:0:0:4:-8:16", "m:30:2:0:0:0", "m:999:0:-2:0:0", "g:0:0:0:0:0"}},
      {"enemy1_2", {"m:100:1:2:0:0", "t1:0:0:4:-8:16", "m:999:2:0:0:0", "g:0:0:0:0:0"}},
      {"enemy1_3", {"m:100:-1:2:0:0", "t1:0:0:4:-8:16", "m:999:-2:0:0:0", "g:0:0:0:0:0"}},
      {"enemy2", {"m:120:0:1:0:0", "t2:0:0:3:-8:0", "g:0:0:0:0:0"}},
      {"enemy2_0", {"m:60:0:2:0:0", "t2:0:0:3:-8:0", "m:50:1:2:0:0", "m:40:0:2:0:0", "g:1:0:0:0:0"}},
      {"enemy2_1", {"m:60:0:2:0:0", "t2:0:0:3:-8:0", "m:50:-1:2:0:0", "m:40:0:2:0:0", "g:1:0:0:0:0"}},
      {"enemy3", {"m:30:0:1:0:0", "t1:0:0:4:20:0", "t1:0:0:4:-20:0", "t1:0:0:-4:-20:0", "g:0:0:0:0:0"}},
      {"enemy3_0",
       {"m:30:0:2:0:0", "t2:0:0:6:-8:0", "w:30:0:0:0:0", "t2:0:0:6:-8:0", "w:30:0:0:0:0", "m:60:-2:0:0:0",
        "t2:0:0:6:-8:0", "g:5:0:0:0:0"}},
      {"enemy3_1",
       {"m:30:0:2:0:0", "t2:0:0:6:-8:0", "w:30:0:0:0:0", "t2:0:0:6:-8:0", "w:30:0:0:0:0", "m:60:2:0:0:0",
        "t2:0:0:6:-8:0", "g:5:0:0:0:0"}},
      {"enemy4", {"m:30:0:1:0:0", "t1:0:0:4:20:0", "t1:0:0:4:-20:0", "t1:0:0:-4:-20:0", "g:0:0:0:0:0"}},
      {"enemy4_0",
       {"m:30:0:6:0:0",  "m:30:0:1:0:0",   "t1:0:0:4:10:0", "t1:0:0:4:-30:0", "m:50:1:0:0:0",  "t1:0:0:4:10:0",
        "t1:0:0:4:-30:0", "m:50:1:0:0:0",  "t1:0:0:4:10:0", "t1:0:0:4:-30:0", "m:50:1:0:0:0",  "t1:0:0:4:10:0",
        "t1:0:0:4:-30:0", "m:50:1:0:0:0",  "t1:0:0:4:10:0", "t1:0:0:4:-30:0", "m:20:0:-2:0:0", "m:50:-1:0:0:0",
        "m:50:-1:0:0:0", "m:50:-1:0:0:0", "m:50:-1:0:0:0", "g:1:0:0:0:0",    "w:30:0:2:0:0",  "g:0:0:0:0:0"}},
      {"enemy4_1",
       {"m:30:0:6:0:0",  "m:30:0:1:0:0",  "t1:0:0:4:10:0", "t1:0:0:4:-30:0", "m:50:-1:0:0:0", "t1:0:0:4:10:0",
        "t1:0:0:4:-30:0", "m:50:-1:0:0:0", "t1:0:0:4:10:0", "t1:0:0:4:-30:0", "m:50:-1:0:0:0", "t1:0:0:4:10:0",
        "t1:0:0:4:-30:0", "m:50:-1:0:0:0", "t1:0:0:4:10:0", "t1:0:0:4:-30:0", "m:20:0:-2:0:0", "m:50:1:0:0:0",
        "m:50:1:0:0:0",  "m:50:1:0:0:0",  "m:50:1:0:0:0", "g:1:0:0:0:0",    "w:30:0:2:0:0"}},
      {"pow", {"m:1000:0:1:0:0"}},
  };
  for (const Case& c : cases) {
    Root root;
    auto* e = dynamic_cast<TEnemy*>(CreateActor(c.stage, root));
    ASSERT_NE(e, nullptr) << c.stage;
    EXPECT_EQ(e->Senario(), c.script) << c.stage;
  }
}

TEST(Catalogue, LargeEnemyScriptIsItsSquareCourse) {
  Root root;
  const auto& s = dynamic_cast<TEnemy&>(*CreateActor("enemy5", root)).Senario();
  ASSERT_EQ(s.size(), 78u);
  const std::vector<std::string> a = {
      "t360: 0:1:10:-8:0", "w:40:0:0:0:0", "t360: 5:1:10:-8:0", "w:40:0:0:0:0", "t360:10:1:10:-8:0", "w:40:0:0:0:0",
      "t360:15:1:10:-8:0", "w:40:0:0:0:0", "t360:20:1:10:-8:0", "w:40:0:0:0:0", "t360:25:1:10:-8:0", "w:40:0:0:0:0",
      "t360:30:1:10:-8:0", "w:40:0:0:0:0", "t360:35:1:10:-8:0", "w:40:0:0:0:0", "t360:40:1:10:-8:0", "w:40:0:0:0:0"};
  const std::vector<std::string> b = {
      "t360:0:1:4:-8:0", "w:10:0:0:0:0", "t360:30:1:4:-8:0", "w:10:0:0:0:0", "t360:60:1:4:-8:0", "w:10:0:0:0:0",
      "t360:0:1:4:-8:0", "w:10:0:0:0:0", "t360:30:1:4:-8:0", "w:10:0:0:0:0", "t360:60:1:4:-8:0", "w:10:0:0:0:0"};
  auto block = [&](int from, int n) { return std::vector<std::string>(s.begin() + from, s.begin() + from + n); };
  EXPECT_EQ(s[0], "m:50:0:2:0:0");
  EXPECT_EQ(block(1, 18), a);
  EXPECT_EQ(s[19], "m:100:0:1:0:0");
  EXPECT_EQ(block(20, 12), b);
  EXPECT_EQ(s[32], "m:100:-1:0:0:0");
  EXPECT_EQ(block(33, 12), b);
  EXPECT_EQ(s[45], "m:100:0:-1:0:0");
  EXPECT_EQ(block(46, 18), a);
  EXPECT_EQ(s[64], "m:100:1:0:0:0");
  EXPECT_EQ(block(65, 12), b);
  EXPECT_EQ(s[77], "g:1:0:0:0:0");
}

TEST(Catalogue, LargeEnemyEntersThenOpensWithAnElevenBulletRing) {
  Root root;
  TImgSprite& boss = *CreateActor("enemy5", root);
  boss.point() = {350, -100};
  for (int frame = 1; frame <= 50; ++frame) boss.Move(1);
  EXPECT_EQ(boss.point(), (TPointF{350, 0}));
  EXPECT_TRUE(EnemyBullets(root).empty());
  boss.Move(1);  // 51
  const auto ring = EnemyBullets(root);
  ASSERT_EQ(ring.size(), 11u);
  EXPECT_EQ(ring[0]->point(), (TPointF{390, 64}));
  EXPECT_NEAR(ring[0]->MoveP().X, std::cos(36 * std::numbers::pi / 180), 1e-6);
  EXPECT_NEAR(ring[0]->MoveP().Y, std::sin(36 * std::numbers::pi / 180), 1e-6);
  for (int frame = 52; frame <= 90; ++frame) boss.Move(1);
  EXPECT_EQ(EnemyBullets(root).size(), 11u);
  boss.Move(1);  // 91, 40 frames on: the second ring, turned by 5 degrees
  ASSERT_EQ(EnemyBullets(root).size(), 22u);
  EXPECT_NEAR(EnemyBullets(root)[11]->MoveP().Y, std::sin(41 * std::numbers::pi / 180), 1e-6);
}

TEST(Catalogue, VariantsAreFoundOnlyUnderTheirFamilyName) {
  TEngine e;
  TImgSprite* base = CreateActor("enemy4", e);
  TImgSprite* variant = CreateActor("enemy4_1", e);
  EXPECT_EQ(e.find("enemy4"), variant);  // the newer of equal depth stands first
  for (const auto& row : stg::ActorTable()) {
    if (std::string(row.stageName) != row.name) {
      CreateActor(row.stageName, e);
      EXPECT_EQ(e.find(row.stageName), nullptr) << row.stageName;
    }
  }
  for (int i = e.count() - 1; i >= 0; --i) {
    if (&e.getChild(i) != base && &e.getChild(i) != e.jiki()) e.getChild(i).Free();
  }
  EXPECT_EQ(e.find("enemy4"), base);
}

TEST(Catalogue, OtherNamesCreateNothing) {
  for (const char* name : {"", "Enemy1", " enemy1", "enemy1 ", "enemy6", "enemy1_4", "TEnemy1", "POW", "pow\n",
                           "enemy"}) {
    Root root;
    EXPECT_EQ(CreateActor(name, root), nullptr) << '"' << name << '"';
    EXPECT_EQ(root.count(), 0) << '"' << name << '"';
  }
}

// Every built-in script is clean, and every actor plays its course in a real
// engine walk (firing, leaving, freeing itself) without a single report.
TEST(Catalogue, BuiltInScriptsParseCleanAndPlayWithoutReports) {
  ::testing::internal::CaptureStderr();
  for (const auto& row : stg::ActorTable()) {
    TEngine e;
    auto* actor = dynamic_cast<TEnemy*>(CreateActor(row.stageName, e));
    ASSERT_NE(actor, nullptr) << row.stageName;
    for (const auto& line : actor->ParsedSenario()) EXPECT_TRUE(line.valid) << row.stageName << ": " << line.fault;
    actor->point() = {300, -40};
    for (int frame = 0; frame < 2500 && e.find(row.name); ++frame) e.DoMove();
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(Catalogue, ArmouredEnemyLoopsFromItsSecondLine) {
  Root root;
  TImgSprite& e = *CreateActor("enemy4_0", root);
  e.point() = {100, -36};
  // 30 fast frames, then the loop: 30 down, five pairs with four drifts of 50
  // between them, 20 up, 200 left; then the loop again from 30 down.
  const int loop = 30 + 4 * 50 + 20 + 200;
  for (int f = 0; f < 30 + loop; ++f) e.Move(1);
  EXPECT_EQ(e.point(), (TPointF{100, -36 + 180 + 30 - 40}));
  EXPECT_EQ(EnemyBullets(root).size(), 10u);
  e.Move(1);  // the loop's first frame again: down by 1
  EXPECT_EQ(e.point(), (TPointF{100, -36 + 180 + 30 - 40 + 1}));
}

// ---- Script faults ---------------------------------------------------------------

TEST(EnemyScriptFaults, LinesThatCannotPlayAreToldOnceAndSkipped) {
  const char* bad[] = {
      "m:5:1:0:0",             // five fields
      "",                      // one
      "m:5:x:0:0:0",           // not a number
      "m: 5 :1:0:0:0",         // a trailing blank
      "m:5:1:0:0:\t0",         // a tab is no blank
      "m:5:1::0:0",            // empty
      "m:2147483648:1:0:0:0",  // beyond 32 bits
      "w:0x10:0:0:0:0",        // no hexadecimal
      "w:$10:0:0:0:0",
      "t1:0:0:+-1:0:0",
      "g:2:0:0:0:0",  // the script has lines 0 and 1
      "g:-1:0:0:0:0",
      "t360:0:1:0:0:0",  // ring counts outside 1..360
      "t360:0:1:361:0:0",
      "t360:0:1:-1:0:0",
      "t360:0:1:-2147483648:0:0",
  };
  for (const char* line : bad) {
    const std::string name = Fresh("faulty");
    ::testing::internal::CaptureStderr();
    Root root;
    ScriptedEnemy& first = Spawn(root, {line, "m:1:1:0:0:0"}, {200, 200}, name);
    ScriptedEnemy& second = Spawn(root, {line, "m:1:1:0:0:0"}, {200, 300}, name);
    for (int frame = 1; frame <= 10; ++frame) {
      first.Move(1);
      second.Move(1);
      // the bad line does nothing and the next one runs in the same frame
      ASSERT_EQ(first.point(), (TPointF{200.0f + frame, 200})) << '"' << line << "\" frame " << frame;
      ASSERT_EQ(second.point(), (TPointF{200.0f + frame, 300})) << '"' << line << "\" frame " << frame;
    }
    EXPECT_TRUE(EnemyBullets(root).empty()) << line;
    EXPECT_FALSE(first.ParsedSenario()[0].valid) << line;
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Occurrences(told, "\n"), 1) << '"' << line << "\": " << told;
    EXPECT_NE(told.find(name + ", line 0 \"" + line + "\""), std::string::npos) << told;
  }
}

TEST(EnemyScriptFaults, UnusualButValidSpellingsParse) {
  struct Case {
    const char* line;
    const char* word;
    std::int32_t f[5];
  } cases[] = {
      {"t360: 0:1:10:-8:0", "t360", {0, 1, 10, -8, 0}},
      {"m:   +5:-2147483648:2147483647:0:0", "m", {5, -2147483648, 2147483647, 0, 0}},
      {"m:007:-0:+0:1:2:junk:more", "m", {7, 0, 0, 1, 2}},  // fields after the sixth are ignored
      {"g:1:0:0:0:0", "g", {1, 0, 0, 0, 0}},
      {" m:1:1:0:0:0", " m", {1, 1, 0, 0, 0}},  // an unknown word, not a fault
      {"t360:0:1:360:0:0", "t360", {0, 1, 360, 0, 0}},
      {"t360:0:1:1:0:0", "t360", {0, 1, 1, 0, 0}},
  };
  ::testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    Root root;
    ScriptedEnemy& e = Spawn(root, {c.line, "w:1:0:0:0:0"});
    const auto& p = e.ParsedSenario()[0];
    EXPECT_TRUE(p.valid) << c.line << ": " << p.fault;
    EXPECT_EQ(p.word, c.word) << c.line;
    for (int k = 0; k < 5; ++k) EXPECT_EQ(p.f[k], c.f[k]) << c.line << " field " << k + 2;
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(EnemyScriptFaults, CycleThatTakesNoFrameIsCutEachFrameAndToldOnce) {
  struct Case {
    std::initializer_list<const char*> script;
    std::vector<int> shotsPerFrame;  // empty: the cycle fires nothing
  } cases[] = {
      // Each frame runs lines + 1 lines and stops; the next frame goes on from
      // the line after the last one it ran.
      {{"t1:0:0:1:0:0", "g:0:0:0:0:0"}, {2, 1, 2, 1}},
      {{"t3:0:0:1:0:0", "t2:0:0:1:0:0", "t1:0:0:1:0:0"}, {4, 4, 4, 4}},
      {{"m:0:1:1:0:0", "w:0:0:0:0:0", "g:0:0:0:0:0"}, {}},
      {{"g:0:0:0:0:0"}, {}},
      {{"x", "y:1"}, {}},  // nothing but lines that cannot play
  };
  for (const Case& c : cases) {
    const std::string name = Fresh("loop");
    ::testing::internal::CaptureStderr();
    Root root;
    bool gone = false;
    ScriptedEnemy& e = Spawn(root, c.script, {200, 200}, name);
    e.gone = &gone;
    std::size_t before = 0;
    for (std::size_t f = 0; f < 4; ++f) {
      e.Move(1);
      const std::size_t now = EnemyBullets(root).size();
      EXPECT_EQ(now - before, c.shotsPerFrame.empty() ? 0u : static_cast<std::size_t>(c.shotsPerFrame[f]))
          << *c.script.begin() << " frame " << f + 1;
      before = now;
    }
    EXPECT_FALSE(gone);
    EXPECT_EQ(e.point(), (TPointF{200, 200})) << *c.script.begin();  // no line with a count ever moves it
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Occurrences(told, "a cycle of lines"), 1) << told;
    EXPECT_NE(told.find(name), std::string::npos) << told;
  }
}

TEST(EnemyScriptFaults, CycleStillLetsAKilledEnemyExplodeAndGo) {
  ::testing::internal::CaptureStderr();
  Root root;
  bool gone = false;
  ScriptedEnemy& e = Spawn(root, {"g:0:0:0:0:0"}, {200, 200}, Fresh("loop"));
  e.gone = &gone;
  e.Move(1);
  e.setDead(1);
  e.setDeadFrame(19);
  e.Move(1);
  EXPECT_TRUE(gone);
  ::testing::internal::GetCapturedStderr();
}

}  // namespace
