/*
 * Pins down how a sprite tree orders, frees and releases its children, and when two sprites' hit
 * boxes touch. Most tests build a small tree on a root held on the stack, then read the child
 * order back as tags. Destruction is observed through a string list that dying sprites write to,
 * so that list has to outlive the tree. Tests that use one therefore declare it before the root,
 * since locals are destroyed in reverse order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stg/sprite.h"

namespace {

using stg::TRectF;
using stg::TSprite;

// A sprite that records its destruction.
class Probe : public TSprite {
 public:
  Probe(TSprite* parent, int z) : TSprite(parent, z) {}
  ~Probe() override {
    // Runs before the base destructor, so a parent's tag is logged ahead of its children's. A null
    // log keeps the sprite silent.
    if (log) log->push_back(tag);
  }
  std::vector<std::string>* log = nullptr;
  std::string tag;
};

class Root : public TSprite {
 public:
  Root() : TSprite(nullptr, 0) {}
};

// The reference stays good only while the sprite lives; the tree owns it, so callers must not
// delete it.
Probe& Add(TSprite& parent, int z, std::string tag, std::vector<std::string>* log = nullptr) {
  Probe& p = TSprite::Create<Probe>(parent, z);
  p.tag = std::move(tag);
  p.log = log;
  return p;
}

// The cast is unchecked, so every child of the parent must be a Probe.
std::vector<std::string> Tags(const TSprite& parent) {
  std::vector<std::string> out;
  for (int i = 0; i < parent.count(); ++i) out.push_back(static_cast<Probe&>(parent.getChild(i)).tag);
  return out;
}

TEST(SpriteTree, ChildrenRunFromHighestDepthAndNewestFirstAmongEquals) {
  Root root;
  Add(root, 1, "1a");
  Add(root, 5, "5");
  Add(root, 3, "3");
  Add(root, 1, "1b");
  Add(root, 0, "0");
  EXPECT_EQ(Tags(root), (std::vector<std::string>{"5", "3", "1b", "1a", "0"}));

  std::vector<std::string> backward;
  for (int i = root.count() - 1; i >= 0; --i) backward.push_back(static_cast<Probe&>(root.getChild(i)).tag);
  EXPECT_EQ(backward, (std::vector<std::string>{"0", "1a", "1b", "3", "5"}));
}

TEST(SpriteTree, WritingDepthLaterDoesNotMoveTheSprite) {
  Root root;
  Add(root, 1, "a");
  Probe& b = Add(root, 3, "b");
  b.setZ(0);
  EXPECT_EQ(Tags(root), (std::vector<std::string>{"b", "a"}));
  // With b now at 0, c at 1 goes ahead of it. Had b's original 3 counted, the order would be b, c,
  // a.
  Add(root, 1, "c");  // compares with the depth b carries now
  EXPECT_EQ(Tags(root), (std::vector<std::string>{"c", "b", "a"}));
}

TEST(SpriteTree, DestroyingTakesTheChildrenLastFirstAndUnlinks) {
  std::vector<std::string> log;
  Root root;
  Add(root, 1, "sibling", &log);
  Probe& mid = Add(root, 2, "mid", &log);
  Add(mid, 0, "first", &log);
  Add(mid, 0, "second", &log);
  Add(mid, 0, "third", &log);
  // Equal depths put the newest at the head, so the last index holds the
  // first. The sprite's own destructor body runs first, then its children go,
  // last index first.
  mid.Free();
  EXPECT_EQ(log, (std::vector<std::string>{"mid", "first", "second", "third"}));
  EXPECT_EQ(Tags(root), (std::vector<std::string>{"sibling"}));
}

TEST(SpriteTree, RootDestructionFreesEverything) {
  std::vector<std::string> log;
  {
    // The inner scope ends the root's life before the log is checked.
    Root root;
    Add(root, 1, "a", &log);
    Probe& b = Add(root, 1, "b", &log);
    Add(b, 1, "b.kid", &log);
  }
  // At equal depth the newer b has index 0 and a index 1, so a goes first.
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "b.kid"}));
}

// DelChild unlinks without destroying: the sprite lives on, owned by the
// caller, until the caller lets it go.
TEST(SpriteTree, DelChildHandsBackOwnershipAndIgnoresStrangers) {
  std::vector<std::string> log;
  Root root, other;
  Probe& a = Add(root, 1, "a", &log);
  Add(root, 1, "b", &log);
  Probe& stranger = Add(other, 1, "s", &log);
  EXPECT_EQ(root.DelChild(&stranger), nullptr);
  root.DestroyChild(&stranger);  // not a child: nothing happens
  EXPECT_EQ(other.count(), 1);
  std::unique_ptr<TSprite> owned = root.DelChild(&a);
  EXPECT_EQ(owned.get(), &a);
  EXPECT_EQ(Tags(root), (std::vector<std::string>{"b"}));
  EXPECT_TRUE(log.empty()) << "unlinked, not destroyed";
  // The unique_ptr owns a by now, so a deletion here would make the later reset a second one.
  a.Free();  // its old parent no longer lists it: nothing happens
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(static_cast<Probe&>(*owned).tag, "a");
  owned.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

TEST(SpriteTree, ChildIndexOutsideTheListThrows) {
  Root root;
  Add(root, 1, "a");
  EXPECT_NO_THROW(root.getChild(0));
  EXPECT_THROW(root.getChild(1), std::out_of_range);
  EXPECT_THROW(root.getChild(-1), std::out_of_range);
}

TEST(SpriteTree, FreshSpriteHasTheTenthInsetHitBox) {
  Root root;
  Probe& p = Add(root, 0, "p");
  // A tenth of 64 is 6.4, and 64 - 6.4 = 57.6.
  EXPECT_EQ(p.rc(), (TRectF{6.4f, 6.4f, 57.6f, 57.6f}));
  EXPECT_EQ(p.hp(), 1.0);
  EXPECT_EQ(p.kind(), stg::KindEnemy);
  EXPECT_EQ(p.dead(), stg::DeadAlive);
  EXPECT_EQ(p.width(), stg::FrameSize);
}

// One pair of boxes, as left, top, right, bottom, with the answer expected from both sides.
struct HitCase {
  const char* what;
  TRectF a, b;
  bool hit;
};

TEST(SpriteTree, CornerRuleHitTest) {
  const HitCase cases[] = {
      {"identical boxes", {0, 0, 10, 10}, {0, 0, 10, 10}, true},
      {"plus sign overlaps without a corner inside", {0, 10, 30, 20}, {10, 0, 20, 30}, false},
      {"box wholly inside the other", {0, 0, 30, 30}, {10, 10, 20, 20}, true},
      {"corner on the other's left and top edges", {0, 0, 10, 10}, {10, 0, 20, 10}, true},
      {"corner on the other's top edge", {0, 0, 10, 10}, {0, 10, 10, 20}, true},
      {"corners only on the right edge", {0, 0, 10, 10}, {10, 2, 20, 8}, false},
      {"apart", {0, 0, 10, 10}, {11, 0, 20, 10}, false},
      {"one corner overlapping", {0, 0, 10, 10}, {9.5f, 9.5f, 20, 20}, true},
  };
  // Asking both ways matters for containment, where only the inner box has corners inside the
  // other.
  for (const HitCase& c : cases) {
    Root root;
    Probe& a = Add(root, 0, "a");
    Probe& b = Add(root, 0, "b");
    a.setRc(c.a);
    b.setRc(c.b);
    EXPECT_EQ(a.collisioned(b), c.hit) << c.what;
    EXPECT_EQ(b.collisioned(a), c.hit) << c.what << " (asked the other way)";
  }
}

TEST(SpriteTree, HitTestMovesBoxesByTheirPointsAndNeverHitsItself) {
  Root root;
  Probe& a = Add(root, 0, "a");
  Probe& b = Add(root, 0, "b");
  // Identical boxes count as a hit, so a sprite needs its own exception against itself.
  EXPECT_FALSE(a.collisioned(a));
  a.setRc({0, 0, 10, 10});
  b.setRc({0, 0, 10, 10});
  a.point() = {100, 200};
  b.point() = {110, 200};  // a's top-right lies on b's left edge
  EXPECT_TRUE(a.collisioned(b));
  // The boxes now span x 100 to 110 and 110.5 to 120.5, leaving a gap of half a unit.
  b.point() = {110.5f, 200};
  EXPECT_FALSE(a.collisioned(b));
  b.point() = {90, 190};  // b's bottom-right lies on a's top-left corner
  EXPECT_TRUE(a.collisioned(b));
}

}  // namespace
