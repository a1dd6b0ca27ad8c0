/*
 * Bullets advance by FMoveP each Move until they leave the living area or are hit, then explode in
 * place and free themselves. Animate advances the explosion, the next Move checks whether it has
 * ended, and Draw changes nothing.
 */
#include "stg/bullet.h"

#include "stg/form_img.h"

namespace stg {

TBullet::TBullet(TSprite* parent, int z) : TImgSprite(parent, z) {
  FMoveP = PlayerShotStep;
  FName = "Bullet";
  FImg = &FormImg().img_tama;
  FImgD = &FormImg().img_bakufu;
  Frc = {3, 3, 13, 13};
  // Exchange subtracts this from a stronger target: an enemy with 3 is left with 2.
  FHp = 1.0;
  FKind = KindPlayerBullet;
}

TBullett::TBullett(TSprite* parent, int z) : TBullet(parent, z) {
  FName = "Bullett";
  FImg = &FormImg().img_tamat;
  // Overrides TBullet's player kind, so CalcCollision pairs it with the ship and ClearBullets
  // removes it.
  FKind = KindEnemyBullet;
}

TBullett2::TBullett2(TSprite* parent, int z) : TBullet(parent, z) {
  FName = "Bullett";
  FImg = &FormImg().img_tamat2;
  FKind = KindEnemyBullet;
}

TBullett3::TBullett3(TSprite* parent, int z) : TBullet(parent, z) {
  FName = "Bullett";
  FImg = &FormImg().img_tamat3;
  FKind = KindEnemyBullet;
}

void TBullet::Move(int ct) {
  TImgSprite::Move(ct);
  if (FDead == DeadExploding && FDeadFrame >= FImgD->Count() - 1) {
    FDead = DeadFinished;
    Free();
    return;  // this bullet is gone
  }
  if (FDead == DeadExploding) return;
  FPoint.X += FMoveP.X;
  FPoint.Y += FMoveP.Y;
  if (!InLivingArea(FPoint)) {
    Free();
    return;
  }
}

void TBullet::Animate() {
  TImgSprite::Animate();
  if (FDead != DeadAlive) {
    // Kept before the increment, so repeated draws show the same picture.
    FShownFrame = FDeadFrame;
    ++FDeadFrame;
  }
}

void TBullet::Draw(TCanvas& canvas) const {
  TImgSprite::Draw(canvas);
  const TRectF dst{FPoint.X, FPoint.Y, FPoint.X + BulletSize, FPoint.Y + BulletSize};
  if (FDead == DeadAlive) {
    FImg->Draw(canvas, dst, 0, 1.0f);
  } else {
    FImgD->Draw(canvas, dst, FShownFrame, 1.0f);
  }
  if (ShowHitBoxes) OutlineHitBox(canvas);
}

}  // namespace stg
