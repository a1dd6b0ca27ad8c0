/*
 * Runs the ship in three steps: Move shifts and clamps the point, then fires from the new position
 * when the counter folds to 1; Animate picks the opacity and the explosion image; Draw paints what
 * Animate picked. FDead steers all three: any value but DeadAlive stops movement and fire and
 * switches the picture to the explosion. Bullets are created under the ship's parent, not under
 * the ship.
 */
#include "stg/jiki.h"

#include <span>

#include "stg/bullet.h"
#include "stg/form_img.h"

namespace stg {

namespace {

struct VolleyShot {
  float dx, dy;  // offset from the ship's point
  float drift;   // X of the bullet's step
};

// Volleys by shot level, left to right; every level from 6 up (and any
// negative level) fires the widest.
std::span<const VolleyShot> Volley(int level) {
  // Static tables, so the returned span stays valid after the call. Each is symmetric about x =
  // 24.
  static constexpr VolleyShot kLevel0[] = {{24, 0, 0}};
  static constexpr VolleyShot kLevel1[] = {{12, 0, 0}, {36, 0, 0}};
  static constexpr VolleyShot kLevel2[] = {{0, 12, 0}, {24, 0, 0}, {48, 12, 0}};
  static constexpr VolleyShot kLevel3[] = {{0, 12, -1}, {24, 0, 0}, {48, 12, 1}};
  static constexpr VolleyShot kLevel4[] = {{0, 12, -1}, {12, 0, 0}, {36, 0, 0}, {48, 12, 1}};
  static constexpr VolleyShot kLevel5[] = {{0, 12, -2}, {12, 0, 0}, {36, 0, 0}, {48, 12, 2}};
  static constexpr VolleyShot kWidest[] = {{0, 12, -2}, {8, 6, -1}, {24, 0, 0}, {40, 6, 1}, {48, 12, 2}};
  switch (level) {
    case 0: return kLevel0;
    case 1: return kLevel1;
    case 2: return kLevel2;
    case 3: return kLevel3;
    case 4: return kLevel4;
    case 5: return kLevel5;
    default: return kWidest;
  }
}

}  // namespace

TJiki::TJiki(TSprite* parent, int z) : TImgSprite(parent, z) {
  FImg = &FormImg().img_jiki;
  FImgD = &FormImg().img_bakufu;
  FName = "jiki";
  Frc = {16, 18, 48, 52};
  FHp = ShipHitPoints;
  FKind = KindShip;
  FPoint = ShipStart;
}

void TJiki::Move(int ct) {
  TImgSprite::Move(ct);
  if (FDead != DeadAlive) return;
  FPoint.X = static_cast<float>(FPoint.X + FDirectionX);
  FPoint.Y = static_cast<float>(FPoint.Y + FDirectionY);
  if (FPoint.X < ShipMinX) FPoint.X = ShipMinX;
  if (FPoint.X > ShipMaxX) FPoint.X = ShipMaxX;
  if (FPoint.Y < ShipMinY) FPoint.Y = ShipMinY;
  if (FPoint.Y > ShipMaxY) FPoint.Y = ShipMaxY;
  // The mask folds like a remainder only because FireCycle is a power of two: with 8, a counter of
  // 9 becomes 1 and fires.
  FShot &= FireCycle - 1;
  if (FShot == 1) FireVolley();
}

void TJiki::FireVolley() {
  if (!FParent) return;  // a ship outside a game has nowhere to put bullets
  ReportSound(SoundEvent::Shot, SoundX());
  for (const VolleyShot& s : Volley(FShotLevel)) {
    TBullet& b = TSprite::Create<TBullet>(*FParent, DepthBullet);
    b.point() = {FPoint.X + s.dx, FPoint.Y + s.dy};
    // Only X is written; the bullet keeps the Y step it was created with.
    b.MoveP().X = s.drift;
  }
}

void TJiki::Animate() {
  TImgSprite::Animate();
  FShownOpacity = FHitting;
  if (FDead != DeadAlive) {
    FShownFrame = FDeadFrame % ExplosionImages;
    ++FDeadFrame;
    if (FDeadFrame > ShipExplosionFrames) {
      FDead = DeadFinished;  // the game is over
      FDeadFrame = 0;
    }
  }
  // Reset after the copy above, so a value set between two calls shows for one step only.
  FHitting = 1.0f;
}

void TJiki::Draw(TCanvas& canvas) const {
  TImgSprite::Draw(canvas);
  const TRectF dst{FPoint.X, FPoint.Y, FPoint.X + FrameSize, FPoint.Y + FrameSize};
  if (FDead == DeadAlive) {
    FImg->Draw(canvas, dst, 0, FShownOpacity);
  } else {
    FImgD->Draw(canvas, dst, FShownFrame, FShownOpacity);
  }
  if (ShowHitBoxes) OutlineHitBox(canvas);
}

}  // namespace stg
