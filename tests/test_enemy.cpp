#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pictures/canvas.h"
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
using stg::TOp;
using stg::TPointF;
using stg::TRectF;
using stg::TSprite;

class Root : public TSprite {
 public:
  Root() : TSprite(nullptr, 0) {}
};

// Collects what the game reports while it lives, each fault once.
struct Told {
  std::vector<std::string> lines;
  stg::TScopedReports scope{[this](std::string_view line) { lines.emplace_back(line); }};
  int Count(const std::string& what) const {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(what) != std::string::npos;
    }));
  }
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

ScriptedEnemy& Spawn(TSprite& parent, std::initializer_list<const char*> lines, TPointF at = {200, 200},
                     const std::string& name = "probe") {
  ScriptedEnemy& e = TSprite::Create<ScriptedEnemy>(parent, stg::DepthEnemy);
  e.SetScript(name, lines);
  e.point() = at;
  return e;
}

// Enemy bullets under `parent`, oldest first (each new one goes to the head).
std::vector<TBullet*> EnemyBullets(const TSprite& parent) {
  std::vector<TBullet*> out;
  for (int i = parent.count() - 1; i >= 0; --i) {
    if (parent.getChild(i).kind() == stg::KindEnemyBullet) out.push_back(dynamic_cast<TBullet*>(&parent.getChild(i)));
  }
  return out;
}

// ---- The interpreter -------------------------------------------------------

TEST(EnemyScript, MoveThenFireThenWaitTakeTheirFrames) {
  Root root;
  ScriptedEnemy& e =
      Spawn(root, {"m:150:0:2:0:0", "t1:0:0:4:-8:16", "w:30:0:0:0:0", "m:999:0:-2:0:0", "g:0:0:0:0:0"}, {100, 0});
  for (int frame = 1; frame <= 150; ++frame) {
    e.Move(1);
    ASSERT_EQ(e.point(), (TPointF{100, 2.0f * static_cast<float>(frame)})) << frame;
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

// The bits a ring's bullets take are those of the formula that defines them,
// in 80-bit long double: recordings and the attract demo hold them. Every ring
// line of the shipped scripts, and a few of other shapes, fired by an enemy.
TEST(EnemyScript, RingStepsKeepTheDesktopBits) {
  if (std::numeric_limits<long double>::digits != 64) GTEST_SKIP() << "long double is not x86's 80-bit type here";
  std::vector<std::string> lines = {"t360:-90:-3:7:0:0", "t360:0:400:360:0:0", "t360:359:-2147483648:1:0:0"};
  for (const stg::TActorRow& row : stg::ActorTable()) {
    for (std::size_t i = 0; i < row.script->lines.size(); ++i) {
      if (row.script->lines[i].op == TOp::Ring) lines.push_back(row.script->text[i]);
    }
  }
  for (const std::string& line : lines) {
    Root root;
    ScriptedEnemy& e = Spawn(root, {line.c_str(), "w:9:0:0:0:0"});
    e.Move(1);
    const stg::TScriptLine& parsed = e.ParsedSenario()[0];
    const long long step = 360 / parsed.f[2];
    const auto ring = EnemyBullets(root);
    ASSERT_FALSE(ring.empty()) << line;
    for (std::size_t j = 0; j < ring.size(); ++j) {
      const long long a = parsed.f[0] + step * static_cast<long long>(j + 1);
      const long double rad = static_cast<long double>(a) * std::numbers::pi_v<long double> / 180.0L;
      const TPointF desktop{static_cast<float>(std::cos(rad) * parsed.f[1]),
                            static_cast<float>(std::sin(rad) * parsed.f[1])};
      EXPECT_EQ(std::bit_cast<std::uint32_t>(ring[j]->MoveP().X), std::bit_cast<std::uint32_t>(desktop.X))
          << line << " #" << j;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(ring[j]->MoveP().Y), std::bit_cast<std::uint32_t>(desktop.Y))
          << line << " #" << j;
    }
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
    Told told;
    Root root;
    ScriptedEnemy& e = Spawn(root, c.script, {200, 200});
    for (std::size_t f = 0; f < c.path.size(); ++f) {
      e.Move(1);
      EXPECT_EQ(e.point(), (TPointF{200 + c.path[f].X, 200 + c.path[f].Y}))
          << *c.script.begin() << ", frame " << f + 1;
    }
    EXPECT_EQ(told.lines, std::vector<std::string>{}) << *c.script.begin();
  }
}

TEST(EnemyScript, UnknownWordHoldsTheEnemyOnItsLine) {
  for (const char* word : {"x:0:0:0:0:0", "M:1:1:0:0:0", " m:1:1:0:0:0", "m :1:1:0:0:0", "wait:1:1:0:0:0",
                           "go:0:0:0:0:0"}) {
    Told told;
    Root root;
    ScriptedEnemy& e = Spawn(root, {word, "m:1:1:0:0:0"}, {200, 200});
    for (int f = 0; f < 5; ++f) e.Move(1);
    EXPECT_EQ(e.point(), (TPointF{200, 200})) << word;
    EXPECT_EQ(e.SCount(), 0) << word;
    EXPECT_EQ(told.lines, std::vector<std::string>{}) << word;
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
    if (frame == kill) e.setDead(stg::DeadExploding);  // as collision does, after the move pass
    if (e.dead() == stg::DeadExploding) shown.push_back(e.DeadFrame());
    e.Animate();
  }
  std::vector<int> expected;
  for (int i = 0; i <= 18; ++i) expected.push_back(i);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(deadAtEnd, 2);
  EXPECT_EQ(root.count(), static_cast<int>(EnemyBullets(root).size()));
}

TEST(EnemyScript, ParentlessEnemyFiresNothingButGoesOn) {
  ScriptedEnemy e(nullptr, 1);
  e.SetScript("orphan", {"t1:0:0:1:0:0", "t360:0:1:4:0:0", "m:3:1:0:0:0"});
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

// Whether `got` shows exactly what `want` does, and `want` shows anything.
::testing::AssertionResult SamePicture(const TBitmap& got, const TBitmap& want) {
  bool any = false;
  for (int y = 0; y < want.Height(); ++y) {
    for (int x = 0; x < want.Width(); ++x) {
      any = any || (want.Pixel(x, y) >> 24) != 0;
      if (got.Pixel(x, y) != want.Pixel(x, y)) {
        return ::testing::AssertionFailure() << "differs at " << x << ", " << y << ": " << std::hex << got.Pixel(x, y)
                                             << " for " << want.Pixel(x, y);
      }
    }
  }
  if (!any) return ::testing::AssertionFailure() << "the reference drew nothing";
  return ::testing::AssertionSuccess();
}

TEST(EnemyDraw, FlashesWhileAliveButNeverWhileExploding) {
  Root root;
  auto& e = *static_cast<TEnemy*>(CreateActor("enemy1", root));
  e.point() = {100, 50};
  const TRectF at{100, 50, 164, 114};
  auto& look = FormImg().img_teki1;
  auto& blast = FormImg().img_bakufu;

  // Each frame ends with Animate; Draw then shows it, as often as asked.
  e.setHitting(0.6f);
  e.Animate();
  EXPECT_EQ(e.Hitting(), 1.0f);
  for (int again = 0; again < 2; ++again) {
    EXPECT_TRUE(SamePicture(Drawn([&](TCanvas& c) { e.Draw(c); }),
                            Drawn([&](TCanvas& c) { look.Draw(c, at, 0, 0.6f); }))) << "hit, drawn " << again;
  }
  e.Animate();
  EXPECT_TRUE(SamePicture(Drawn([&](TCanvas& c) { e.Draw(c); }),
                          Drawn([&](TCanvas& c) { look.Draw(c, at, 0, 1.0f); }))) << "after the hit";

  e.setDead(1);
  e.setHitting(0.6f);
  e.Animate();
  EXPECT_TRUE(SamePicture(Drawn([&](TCanvas& c) { e.Draw(c); }),
                          Drawn([&](TCanvas& c) { blast.Draw(c, at, 0, 1.0f); }))) << "killing hit";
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
    e.Animate();
    EXPECT_TRUE(SamePicture(Drawn([&](TCanvas& cv) { e.Draw(cv); }),
                            Drawn([&](TCanvas& cv) { FormImg().img_bakufu.Draw(cv, c.square, 4, 1.0f); })))
        << c.name;
  }
}

// ---- The catalogue -------------------------------------------------------------

// What one frame of an actor's flight shows from outside: how far it moved,
// what it fired (where from, relative to its point at the frame's start, and
// with what step), and whether it left the game.
struct Shot {
  std::string cls;
  TPointF from;
  TPointF step;
};

struct FlightFrame {
  TPointF moved;
  std::vector<Shot> shots;
  bool gone = false;
};

std::string Describe(const FlightFrame& f) {
  std::string out = f.gone ? "gone" : "moved " + std::to_string(f.moved.X) + "," + std::to_string(f.moved.Y);
  for (const Shot& s : f.shots) {
    out += "; " + s.cls + " from " + std::to_string(s.from.X) + "," + std::to_string(s.from.Y) + " step " +
           std::to_string(s.step.X) + "," + std::to_string(s.step.Y);
  }
  return out;
}

bool SameFrame(const FlightFrame& a, const FlightFrame& b) {
  if (a.gone != b.gone || !(a.moved == b.moved) || a.shots.size() != b.shots.size()) return false;
  for (std::size_t i = 0; i < a.shots.size(); ++i) {
    const Shot &x = a.shots[i], &y = b.shots[i];
    if (x.cls != y.cls || !(x.from == y.from) || std::abs(x.step.X - y.step.X) > 1e-5f ||
        std::abs(x.step.Y - y.step.Y) > 1e-5f) {
      return false;
    }
  }
  return true;
}

// The flight a catalogue actor should make, told frame by frame from what it
// does: it moves or stands for so many frames, it fires (the shots join the
// next frame told). It leaves the game in the frame a move takes its point
// out of the living area; nothing is told after that, nor past `frames`.
class Course {
 public:
  Course(TPointF start, double width, double height, int frames)
      : at_(start), width_(width), height_(height), frames_(frames) {}

  Course& Move(float dx, float dy, int n) {
    for (int i = 0; i < n && !Done(); ++i) {
      at_ = {at_.X + dx, at_.Y + dy};
      const TRectF& area = stg::LivingArea;
      const bool out = at_.X < area.Left || at_.X > area.Right || at_.Y < area.Top || at_.Y > area.Bottom;
      Frame(out ? TPointF{0, 0} : TPointF{dx, dy}, out);
    }
    return *this;
  }
  Course& Still(int n) {
    for (int i = 0; i < n && !Done(); ++i) Frame({0, 0}, false);
    return *this;
  }
  // One bullet from the centre plus (ox, oy) with step (vx, vy).
  Course& Fire(const char* cls, float vx, float vy, float ox, float oy) {
    pending_.push_back({cls, Centre(ox, oy), {vx, vy}});
    return *this;
  }
  // A ring of `count` directions at `speed`, the first one step past `start`
  // degrees and the last on the first's heading again.
  Course& Ring(int start, int count, int speed, float ox, float oy) {
    const int step = 360 / count;
    for (int a = start + step; a - step <= start + 360; a += step) {
      const double rad = a * std::numbers::pi / 180;
      pending_.push_back({"TBullett3", Centre(ox, oy),
                          {static_cast<float>(std::cos(rad) * speed), static_cast<float>(std::sin(rad) * speed)}});
    }
    return *this;
  }
  bool Done() const { return gone_ || static_cast<int>(log_.size()) >= frames_; }
  const std::vector<FlightFrame>& Log() const { return log_; }

 private:
  TPointF Centre(float ox, float oy) const {
    return {static_cast<float>(width_ / 2 + ox), static_cast<float>(height_ / 2 + oy)};
  }
  void Frame(TPointF moved, bool gone) {
    log_.push_back({moved, std::move(pending_), gone});
    pending_.clear();
    gone_ = gone;
  }
  TPointF at_;
  double width_, height_;
  int frames_;
  bool gone_ = false;
  std::vector<Shot> pending_;
  std::vector<FlightFrame> log_;
};

// The actor the stage script's "add" makes of `stageName` at `at`, flown for
// `frames` frames or until it leaves; each frame's shots are taken away once
// seen. Nothing else is in the game but the ship, which stays where it is.
std::vector<FlightFrame> Fly(const std::string& stageName, TPointF at, int frames) {
  TEngine e;
  e.SetSenario({"add:" + stageName + ":" + std::to_string(static_cast<int>(at.X)) + ":" +
                    std::to_string(static_cast<int>(at.Y)) + ":0:0",
                "wait:       :999999:0:0:0"});
  e.DoSenario();
  auto actorOf = [&]() -> TSprite* {
    for (int i = 0; i < e.count(); ++i) {
      if (e.getChild(i).kind() == stg::KindEnemy || e.getChild(i).kind() == stg::KindItem) return &e.getChild(i);
    }
    return nullptr;
  };
  std::vector<FlightFrame> log;
  TSprite* actor = actorOf();
  if (!actor || !(actor->point() == at)) return log;  // the caller sees an empty flight
  for (int f = 0; f < frames; ++f) {
    const TPointF before = actor->point();
    actor->Move(1);
    FlightFrame frame;
    actor = actorOf();  // null once it has freed itself
    frame.gone = actor == nullptr;
    if (actor) frame.moved = {actor->point().X - before.X, actor->point().Y - before.Y};
    for (int i = e.count() - 1; i >= 0; --i) {  // oldest first
      auto* b = dynamic_cast<TBullet*>(&e.getChild(i));
      if (!b) continue;
      frame.shots.push_back({b->ClassName(), {b->point().X - before.X, b->point().Y - before.Y}, b->MoveP()});
      b->Free();
    }
    log.push_back(std::move(frame));
    if (!actor) break;
  }
  return log;
}

// Where two flights part, or "" when they do not.
std::string FirstDifference(const std::vector<FlightFrame>& got, const std::vector<FlightFrame>& want) {
  for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
    const std::string g = i < got.size() ? Describe(got[i]) : "(no frame)";
    const std::string w = i < want.size() ? Describe(want[i]) : "(no frame)";
    if (i >= got.size() || i >= want.size() || !SameFrame(got[i], want[i])) {
      return "frame " + std::to_string(i + 1) + ": got " + g + "; want " + w;
    }
  }
  return "";
}

// How far the centre of what touches an actor (a player's shot an enemy,
// the ship an item; the centre of its hit box) may stand from the centre of
// the actor's frame, straight left, right, up or down, and still touch it;
// farther out it does not.
struct Reach {
  float left, right, up, down;  // pixels
};

bool operator==(const Reach& a, const Reach& b) {
  return a.left == b.left && a.right == b.right && a.up == b.up && a.down == b.down;
}

std::ostream& operator<<(std::ostream& out, const Reach& r) {
  return out << "left " << r.left << ", right " << r.right << ", up " << r.up << ", down " << r.down;
}

// The centre of a sprite's hit box, relative to its point.
TPointF HitCentre(const TSprite& s) { return {(s.rc().Left + s.rc().Right) / 2, (s.rc().Top + s.rc().Bottom) / 2}; }

// The reach of `actor` as `probe` finds it: the probe comes in from 200
// pixels out along each line through the actor's centre, in quarter pixels,
// until it first touches.
Reach ReachOf(const TSprite& actor, TSprite& probe) {
  const float cx = actor.point().X + static_cast<float>(actor.width()) / 2;
  const float cy = actor.point().Y + static_cast<float>(actor.height()) / 2;
  const TPointF probeCentre = HitCentre(probe);
  auto outermost = [&](float dx, float dy) {
    for (float d = 200; d >= 0; d -= 0.25f) {
      probe.point() = {cx + dx * d - probeCentre.X, cy + dy * d - probeCentre.Y};
      if (probe.collisioned(actor)) return d;
    }
    return -1.0f;  // not even at the centre
  };
  return {outermost(-1, 0), outermost(1, 0), outermost(0, -1), outermost(0, 1)};
}

// What each row of the catalogue must make: the actor and how it plays.

struct RowExpectation {
  const char* cls;                     // the class spawned
  const char* name;                    // what the stage script's waits find it by
  plat::TCustomImageList stg::TFormImg::*look;
  double width, height;                // its frame: where it is drawn and shots leave
  Reach reach;                         // where a player's shot hits it (an item: the ship collects it)
  int shotsToDestroy;                  // player shots it takes; 0: an item, collected
  int score;                           // what destroying or collecting it adds to the score
  int depth;
  std::size_t lines;                   // its script's length
  void (*course)(Course&);             // its flight from (300, -40)
};

void T1Course(Course& c, float drift, int driftFrames) {
  c.Move(0, 2, 150).Fire("TBullett", 0, 4, -8, 16);
  driftFrames ? c.Move(drift, 0, driftFrames) : c.Still(30);
  c.Move(0, -2, 999);
}

void SideCourse(Course& c, float dx) { c.Move(dx, 2, 100).Fire("TBullett", 0, 4, -8, 16).Move(2 * dx, 0, 999); }

void Enemy2Course(Course& c, float dx) {
  c.Move(0, 2, 60);
  while (!c.Done()) c.Fire("TBullett2", 0, 3, -8, 0).Move(dx, 2, 50).Move(0, 2, 40);
}

void TripleShotCourse(Course& c) {
  while (!c.Done()) {
    c.Move(0, 1, 30).Fire("TBullett", 0, 4, 20, 0).Fire("TBullett", 0, 4, -20, 0).Fire("TBullett", 0, -4, -20, 0);
  }
}

void Enemy3Course(Course& c, float dx) {
  c.Move(0, 2, 30).Fire("TBullett2", 0, 6, -8, 0).Still(30).Fire("TBullett2", 0, 6, -8, 0).Still(30);
  while (!c.Done()) c.Move(dx, 0, 60).Fire("TBullett2", 0, 6, -8, 0);
}

// Down fast, then round a loop: down, five pairs of shots drifting by `dx`
// between them, up, and all the way back.
void ArmouredCourse(Course& c, float dx) {
  c.Move(0, 6, 30);
  while (!c.Done()) {
    c.Move(0, 1, 30);
    for (int i = 0; i < 4; ++i) c.Fire("TBullett", 0, 4, 10, 0).Fire("TBullett", 0, 4, -30, 0).Move(dx, 0, 50);
    c.Fire("TBullett", 0, 4, 10, 0).Fire("TBullett", 0, 4, -30, 0).Move(0, -2, 20).Move(-dx, 0, 200);
  }
}

// Enter, then a square course (down, left, up, right), ringing at every
// corner: nine wide rings turning by 5 degrees, 40 frames apart, or six
// small ones at 0, 30, 60 degrees twice, 10 frames apart.
void LargeCourse(Course& c) {
  auto wide = [&] {
    for (int k = 0; k < 9; ++k) c.Ring(5 * k, 10, 1, -8, 0).Still(40);
  };
  auto small = [&] {
    for (int k = 0; k < 6; ++k) c.Ring(30 * (k % 3), 4, 1, -8, 0).Still(10);
  };
  c.Move(0, 2, 50);
  while (!c.Done()) {
    wide();
    c.Move(0, 1, 100);
    small();
    c.Move(-1, 0, 100);
    small();
    c.Move(0, -1, 100);
    wide();
    c.Move(1, 0, 100);
    small();
  }
}

const std::map<std::string, RowExpectation>& Expectations() {
  using F = stg::TFormImg;
  // A shot hits a small enemy with its centre about half the picture's width
  // off the enemy's centre; the TEnemy2 family is narrower, and the TEnemy3
  // family is hit some 8 pixels farther right and down than left and up.
  const Reach smallReach{33, 32.75f, 33, 32.75f}, enemy2Reach{29, 27.75f, 33, 31.75f},
              enemy3Reach{33, 40.75f, 33, 40.75f};
  static const std::map<std::string, RowExpectation> rows = {
      {"enemy1", {"TEnemy1", "enemy1", &F::img_teki1, 64, 64, smallReach, 1, 100, 1, 5,
                  [](Course& c) { T1Course(c, 0, 0); }}},
      {"enemy1_0", {"TEnemy1_0", "enemy1", &F::img_teki1, 64, 64, smallReach, 1, 100, 1, 5,
                    [](Course& c) { T1Course(c, -2, 30); }}},
      {"enemy1_1", {"TEnemy1_1", "enemy1", &F::img_teki1, 64, 64, smallReach, 1, 100, 1, 5,
                    [](Course& c) { T1Course(c, 2, 30); }}},
      {"enemy1_2", {"TEnemy1_2", "enemy1", &F::img_teki1, 64, 64, smallReach, 1, 100, 1, 4,
                    [](Course& c) { SideCourse(c, 1); }}},
      {"enemy1_3", {"TEnemy1_3", "enemy1", &F::img_teki1, 64, 64, smallReach, 1, 100, 1, 4,
                    [](Course& c) { SideCourse(c, -1); }}},
      {"enemy2", {"TEnemy2", "enemy2", &F::img_teki2, 64, 64, enemy2Reach, 4, 400, 1, 3,
                  [](Course& c) {
                    while (!c.Done()) c.Move(0, 1, 120).Fire("TBullett2", 0, 3, -8, 0);
                  }}},
      {"enemy2_0", {"TEnemy2_0", "enemy2", &F::img_teki2, 64, 64, enemy2Reach, 4, 400, 1, 5,
                    [](Course& c) { Enemy2Course(c, 1); }}},
      {"enemy2_1", {"TEnemy2_1", "enemy2", &F::img_teki2, 64, 64, enemy2Reach, 4, 400, 1, 5,
                    [](Course& c) { Enemy2Course(c, -1); }}},
      {"enemy3", {"TEnemy3", "enemy3", &F::img_teki3, 64, 64, enemy3Reach, 5, 500, 1, 5, TripleShotCourse}},
      {"enemy3_0", {"TEnemy3_0", "enemy3", &F::img_teki3, 64, 64, enemy3Reach, 5, 500, 1, 8,
                    [](Course& c) { Enemy3Course(c, -2); }}},
      {"enemy3_1", {"TEnemy3_1", "enemy3", &F::img_teki3, 64, 64, enemy3Reach, 5, 500, 1, 8,
                    [](Course& c) { Enemy3Course(c, 2); }}},
      {"enemy4", {"TEnemy4", "enemy4", &F::img_teki4, 64, 64, smallReach, 40, 1000, 1, 5, TripleShotCourse}},
      // Two lines past the loop never run; they count all the same.
      {"enemy4_0", {"TEnemy4_0", "enemy4", &F::img_teki4, 64, 64, smallReach, 40, 1000, 1, 24,
                    [](Course& c) { ArmouredCourse(c, 1); }}},
      {"enemy4_1", {"TEnemy4_1", "enemy4", &F::img_teki4, 64, 64, smallReach, 40, 1000, 1, 23,
                    [](Course& c) { ArmouredCourse(c, -1); }}},
      {"enemy5", {"TEnemy5", "enemy5", &F::img_teki5, 96, 128, {47, 46.75f, 61, 60.75f}, 200, 2000, 1, 78,
                  LargeCourse}},
      {"pow", {"TPow", "pow", &F::Img_Pow, 64, 32, {45.75f, 46, 33, 32.75f}, 0, 0, 0, 1,
               [](Course& c) { c.Move(0, 1, 1000); }}},
  };
  return rows;
}

// Every row has its expectation, and every expectation its row.
TEST(Catalogue, EveryRowIsExpected) {
  std::size_t rows = 0;
  for (const auto& row : stg::ActorTable()) {
    EXPECT_TRUE(Expectations().count(row.stageName)) << row.stageName << " has no expectation here";
    ++rows;
  }
  EXPECT_EQ(rows, Expectations().size());
}

// What each row makes: the class, where the stage script's waits find it,
// its look and its explosion, where it can be hit, what it takes to destroy
// and what that scores.
TEST(Catalogue, EveryRowMakesItsActor) {
  for (const auto& row : stg::ActorTable()) {
    SCOPED_TRACE(row.stageName);
    const auto found = Expectations().find(row.stageName);
    if (found == Expectations().end()) continue;  // told by EveryRowIsExpected
    const RowExpectation& c = found->second;

    TEngine e;
    e.jiki()->point() = {600, -250};  // out of everyone's way
    TImgSprite* made = CreateActor(row.stageName, e);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(e.count(), 2);
    auto* actor = dynamic_cast<TEnemy*>(made);
    ASSERT_NE(actor, nullptr);
    EXPECT_STREQ(actor->ClassName(), c.cls);
    EXPECT_EQ(e.find(c.name), actor);
    EXPECT_EQ(actor->z(), c.depth);
    EXPECT_EQ(actor->Senario().size(), c.lines);
    // Made, not yet placed or started.
    EXPECT_EQ(actor->point(), (TPointF{0, 0}));
    EXPECT_EQ(actor->SCount(), 0);
    EXPECT_EQ(actor->dead(), stg::DeadAlive);
    EXPECT_EQ(actor->drect(), stg::LivingArea);

    // Its look fills its frame; its explosion is the common one.
    actor->point() = {100, 50};
    const TRectF frame{100, 50, static_cast<float>(100 + c.width), static_cast<float>(50 + c.height)};
    EXPECT_TRUE(SamePicture(Drawn([&](TCanvas& cv) { actor->Draw(cv); }),
                            Drawn([&](TCanvas& cv) { (FormImg().*c.look).Draw(cv, frame, 0, 1.0f); })));

    // Where a player's shot hits it, or the ship collects it: the shot is
    // one of a tree of its own, the ship goes back out of the way.
    Root aside;
    TSprite& probe = c.shotsToDestroy > 0 ? static_cast<TSprite&>(TSprite::Create<TBullet>(aside, stg::DepthBullet))
                                          : *e.jiki();
    EXPECT_EQ(ReachOf(*actor, probe), c.reach);
    e.jiki()->point() = {600, -250};

    // Shot at by the player until destroyed, one shot a frame at its centre;
    // or, for an item, let through by shots and collected by the ship.
    auto shoot = [&] {
      TBullet& shot = TSprite::Create<TBullet>(e, stg::DepthBullet);
      shot.point() = {static_cast<float>(100 + c.width / 2) - HitCentre(shot).X,
                      static_cast<float>(50 + c.height / 2) - HitCentre(shot).Y};
      e.CalcCollision();
      const bool hit = shot.dead() != stg::DeadAlive;
      shot.Free();
      return hit;
    };
    if (c.shotsToDestroy > 0) {
      int shots = 0;
      while (actor->dead() == stg::DeadAlive && shots < 1000) {
        EXPECT_TRUE(shoot());
        ++shots;
      }
      EXPECT_EQ(shots, c.shotsToDestroy);
      EXPECT_EQ(e.Score(), c.score);
      EXPECT_TRUE(SamePicture(Drawn([&](TCanvas& cv) { actor->Draw(cv); }),
                              Drawn([&](TCanvas& cv) { FormImg().img_bakufu.Draw(cv, frame, 0, 1.0f); })));
    } else {
      EXPECT_FALSE(shoot());
      EXPECT_EQ(actor->dead(), stg::DeadAlive);
      e.jiki()->point() = {100, 50};
      e.CalcCollision();
      EXPECT_EQ(actor->dead(), stg::DeadExploding);
      EXPECT_EQ(e.jiki()->ShotLevel(), 1);
      EXPECT_EQ(e.Score(), c.score);
      EXPECT_EQ(actor->hp(), 0.0) << "the trace shows an item with no hit points";
    }
  }
}

// How each row plays: entering where the stage script puts it, where it
// flies, what it fires and when, and when it leaves.
TEST(Catalogue, EveryRowFliesItsCourse) {
  constexpr int kFrames = 1400;  // the large enemy's whole loop and the start of the next
  const TPointF start{300, -40};
  for (const auto& row : stg::ActorTable()) {
    const auto found = Expectations().find(row.stageName);
    if (found == Expectations().end()) continue;
    const RowExpectation& c = found->second;
    Course want(start, c.width, c.height, kFrames);
    c.course(want);
    const std::vector<FlightFrame> got = Fly(row.stageName, start, kFrames);
    ASSERT_FALSE(got.empty()) << row.stageName << " did not appear at " << start.X << ", " << start.Y;
    EXPECT_EQ(FirstDifference(got, want.Log()), "") << row.stageName;
  }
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
  Told told;
  for (const auto& row : stg::ActorTable()) {
    TEngine e;
    auto* actor = dynamic_cast<TEnemy*>(CreateActor(row.stageName, e));
    ASSERT_NE(actor, nullptr) << row.stageName;
    for (const auto& line : actor->ParsedSenario()) EXPECT_NE(line.op, TOp::Bad) << row.stageName << ": " << line.fault;
    actor->point() = {300, -40};
    for (int frame = 0; frame < 2500 && e.find(row.name); ++frame) e.DoMove();
  }
  EXPECT_EQ(told.lines, std::vector<std::string>{});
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
    Told told;
    Root root;
    ScriptedEnemy& first = Spawn(root, {line, "m:1:1:0:0:0"}, {200, 200}, "faulty");
    ScriptedEnemy& second = Spawn(root, {line, "m:1:1:0:0:0"}, {200, 300}, "faulty");
    for (int frame = 1; frame <= 10; ++frame) {
      first.Move(1);
      second.Move(1);
      // the bad line does nothing and the next one runs in the same frame
      ASSERT_EQ(first.point(), (TPointF{200.0f + static_cast<float>(frame), 200})) << '"' << line << "\" frame " << frame;
      ASSERT_EQ(second.point(), (TPointF{200.0f + static_cast<float>(frame), 300})) << '"' << line << "\" frame " << frame;
    }
    EXPECT_TRUE(EnemyBullets(root).empty()) << line;
    EXPECT_EQ(first.ParsedSenario()[0].op, TOp::Bad) << line;
    ASSERT_EQ(told.lines.size(), 1u) << '"' << line << '"';
    EXPECT_EQ(told.lines[0].rfind(std::string("enemy script faulty, line 0 \"") + line + "\": ", 0), 0u)
        << told.lines[0];
    EXPECT_TRUE(told.lines[0].ends_with("; line skipped")) << told.lines[0];
  }
}

// What was wrong, in the words a reader of the report needs.
TEST(EnemyScriptFaults, ReportsSayWhatIsWrong) {
  const struct {
    const char* line;
    const char* why;
  } cases[] = {
      {"m:5:1:0:0", "fewer than six fields"},
      {"m:5:x:0:y:0", "field 3 \"x\" is not a 32-bit integer"},
      {"g:2:0:0:0:0", "jump target 2 is not a line of the script (0..1)"},
      {"t360:0:1:0:0:0", "ring count 0 is outside 1..360"},
  };
  for (const auto& c : cases) {
    Told told;
    Root root;
    Spawn(root, {c.line, "w:1:0:0:0:0"}, {200, 200}, "named");
    EXPECT_EQ(told.lines, std::vector<std::string>{std::string("enemy script named, line 0 \"") + c.line + "\": " +
                                                   c.why + "; line skipped"});
  }
}

TEST(EnemyScriptFaults, UnusualButValidSpellingsParse) {
  struct Case {
    const char* line;
    TOp op;
    std::int32_t f[5];
  } cases[] = {
      {"t360: 0:1:10:-8:0", TOp::Ring, {0, 1, 10, -8, 0}},
      {"m:   +5:-2147483648:2147483647:0:0", TOp::Move, {5, -2147483648, 2147483647, 0, 0}},
      {"m:007:-0:+0:1:2:junk:more", TOp::Move, {7, 0, 0, 1, 2}},  // fields after the sixth are ignored
      {"g:1:0:0:0:0", TOp::Jump, {1, 0, 0, 0, 0}},
      {" m:1:1:0:0:0", TOp::Unknown, {1, 1, 0, 0, 0}},  // an unknown word, not a fault
      {"t360:0:1:360:0:0", TOp::Ring, {0, 1, 360, 0, 0}},
      {"t360:0:1:1:0:0", TOp::Ring, {0, 1, 1, 0, 0}},
      {"w:3:0:0:0:0", TOp::Stand, {3, 0, 0, 0, 0}},
      {"t1:0:1:2:3:4", TOp::Fire1, {0, 1, 2, 3, 4}},
      {"t2:0:1:2:3:4", TOp::Fire2, {0, 1, 2, 3, 4}},
      {"t3:0:1:2:3:4", TOp::Fire3, {0, 1, 2, 3, 4}},
  };
  Told told;
  for (const Case& c : cases) {
    Root root;
    ScriptedEnemy& e = Spawn(root, {c.line, "w:1:0:0:0:0"});
    const auto& p = e.ParsedSenario()[0];
    EXPECT_EQ(p.op, c.op) << c.line << ": " << p.fault;
    for (int k = 0; k < 5; ++k) EXPECT_EQ(p.f[k], c.f[k]) << c.line << " field " << k + 2;
  }
  EXPECT_EQ(told.lines, std::vector<std::string>{});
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
    Told told;
    Root root;
    bool gone = false;
    ScriptedEnemy& e = Spawn(root, c.script, {200, 200}, "loop");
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
    EXPECT_EQ(told.Count("enemy script loop: a cycle of lines never takes a frame"), 1) << *c.script.begin();
  }
}

TEST(EnemyScriptFaults, CycleStillLetsAKilledEnemyExplodeAndGo) {
  Told told;
  Root root;
  bool gone = false;
  ScriptedEnemy& e = Spawn(root, {"g:0:0:0:0:0"}, {200, 200}, "loop");
  e.gone = &gone;
  e.Move(1);
  e.setDead(1);
  e.setDeadFrame(19);
  e.Move(1);
  EXPECT_TRUE(gone);
}

}  // namespace
