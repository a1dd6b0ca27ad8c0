#pragma once
// TSprite: a node of the sprite tree that owns every object of a game. The
// engine is the root; every actor is a child of it.
//
// Ownership is explicit: a parent owns its children through its child list
// and nothing else owns a sprite. A sprite leaves the list by being destroyed
// (by itself with Free, typically inside its own Move; by its parent with
// DestroyChild; or with its parent), or by DelChild, which unlinks it without
// destroying it and hands its ownership to the caller. Walks over a child
// list that call Move must therefore go by index from the last child to the
// first and must not touch a sprite after its Move returns; see
// TEngine::DoMove for the rules.
#include <memory>
#include <string>
#include <vector>

#include "platform/pictures/geometry.h"
#include "stg/sound_event.h"

namespace stg {

using plat::TPointF;
using plat::TRectF;

// Kinds (FKind): what an actor is to collision and to the stage script.
inline constexpr int KindShip = 0;
inline constexpr int KindPlayerBullet = 1;
inline constexpr int KindEnemy = 2;
inline constexpr int KindEnemyBullet = 3;
inline constexpr int KindItem = 4;  // a power-up item
inline constexpr int KindCount = 5;

// Dead states (FDead).
inline constexpr int DeadAlive = 0;
inline constexpr int DeadExploding = 1;  // plays its explosion; neither moves, acts nor collides
inline constexpr int DeadFinished = 2;   // a bullet or enemy about to free itself; the ship: the game is over

// Depths (Fz) the actors are made at: a higher depth stands nearer the head
// of the child list and is drawn over a lower one.
inline constexpr int DepthItem = 0;
inline constexpr int DepthEnemy = 1;
inline constexpr int DepthShip = 3;
inline constexpr int DepthBullet = 5;

// The side of an ordinary actor's square frame, pixels: the ship's and the
// small enemies'. Wider ones are the large enemies.
inline constexpr int FrameSize = 64;

class TSprite {
 public:
  virtual ~TSprite();
  TSprite(const TSprite&) = delete;
  TSprite& operator=(const TSprite&) = delete;

  // Builds a T as a child of `parent` at depth `z` and hands it to the parent,
  // which owns it from then on. Returns the new sprite, valid until destroyed.
  template <class T>
  static T& Create(TSprite& parent, int z) {
    std::unique_ptr<T> made(new T(&parent, z));
    T& ref = *made;
    parent.AddChild(std::move(made));
    return ref;
  }

  // Inserts `obj` at the place its depth calls for: in front of the first
  // child of lower or equal depth, so the list runs from highest to lowest
  // depth and the newest of equal depth stands first.
  void AddChild(std::unique_ptr<TSprite> obj);
  // Unlinks the first occurrence of `obj` WITHOUT destroying it and hands its
  // ownership to the caller, who then decides its fate (the returned pointer
  // deletes it when dropped); nullptr, and nothing changed, when `obj` is not
  // a child. The sprite's FParent still names this sprite afterwards, so a
  // Free of the unlinked sprite does nothing.
  std::unique_ptr<TSprite> DelChild(const TSprite* obj);
  // Destroys the child `obj` (and its children); nothing if it is not a child.
  void DestroyChild(const TSprite* obj);
  // Destroys this sprite: it leaves its parent's list and is deleted. The
  // caller must not touch the sprite afterwards. A root has no owner here and
  // cannot free itself; its holder deletes it.
  void Free();

  // The child at `index`, 0 being the head (highest depth). Throws
  // std::out_of_range outside 0..count()-1.
  TSprite& getChild(int index) const;
  int count() const { return static_cast<int>(FChild.size()); }
  TSprite* parent() const { return FParent; }

  // The per-frame step; does nothing here.
  virtual void Move(int ct);
  // Whether the hit boxes meet by the corner rule: some corner of one box lies
  // inside the other (left/top edges inside, right/bottom outside). A sprite
  // never collides with itself.
  bool collisioned(const TSprite& item) const;

  // The actor's class name, as the trace reports it.
  virtual const char* ClassName() const { return "TSprite"; }

  // Tells the root of the tree that something a player should hear
  // happened; a sprite passes it to its parent, and the root (the engine)
  // collects it. `x` is where across the playfield it happened. Nothing a
  // sprite does depends on it.
  virtual void ReportSound(SoundEvent e, float x = kSoundCentreX) {
    if (FParent) FParent->ReportSound(e, x);
  }
  // The middle of the sprite across the playfield: where its sounds come from.
  float SoundX() const { return static_cast<float>(FPoint.X + FWidth / 2); }

  TPointF& point() { return FPoint; }
  const TPointF& point() const { return FPoint; }
  int z() const { return Fz; }
  void setZ(int z) { Fz = z; }  // does not move the sprite in its list
  const std::string& name() const { return FName; }
  void setName(std::string n) { FName = std::move(n); }
  const TRectF& rc() const { return Frc; }
  void setRc(const TRectF& r) { Frc = r; }
  double width() const { return FWidth; }
  void setWidth(double w) { FWidth = w; }
  double height() const { return FHeight; }
  void setHeight(double h) { FHeight = h; }
  int Frame() const { return FFrame; }
  void setFrame(int f) { FFrame = f; }
  int DeadFrame() const { return FDeadFrame; }
  void setDeadFrame(int f) { FDeadFrame = f; }
  double hp() const { return FHp; }
  void setHp(double hp) { FHp = hp; }
  int kind() const { return FKind; }
  void setKind(int k) { FKind = k; }
  int dead() const { return FDead; }
  void setDead(int d) { FDead = d; }

 protected:
  // Constructors run with the parent known but before the parent takes the
  // sprite: use Create() to make a child, or hold a root yourself.
  TSprite(TSprite* parent, int z);

  TSprite* FParent;                               // not owned; null for the root
  std::vector<std::unique_ptr<TSprite>> FChild;  // owned, sorted by depth
  std::string FName;
  int Fz;
  TPointF FPoint;         // top-left corner of the frame, playfield pixels
  double FWidth = FrameSize;   // frame size, pixels
  double FHeight = FrameSize;
  int FDead = DeadAlive;  // a Dead... state
  double FHp = 1.0;
  TRectF Frc;             // hit box relative to FPoint
  int FFrame = 0;         // own animation counter
  int FDeadFrame = 0;     // explosion animation counter
  int FKind = KindEnemy;  // a Kind... value
};

}  // namespace stg
