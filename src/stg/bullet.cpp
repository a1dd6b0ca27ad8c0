#include "stg/bullet.h"

#include "stg/form_img.h"

namespace stg {

TBullet::TBullet(TSprite* parent, int z) : TImgSprite(parent, z) {
  FMoveP = {0, -8};
  FName = "Bullet";
  FImg = &FormImg().img_tama;
  FImgD = &FormImg().img_bakufu;
  Frc = {3, 3, 13, 13};
  FHp = 1.0;
  FKind = 1;
}

TBullett::TBullett(TSprite* parent, int z) : TBullet(parent, z) {
  FName = "Bullett";
  FImg = &FormImg().img_tamat;
  FKind = 3;
}

TBullett2::TBullett2(TSprite* parent, int z) : TBullet(parent, z) {
  FName = "Bullett";
  FImg = &FormImg().img_tamat2;
  FKind = 3;
}

TBullett3::TBullett3(TSprite* parent, int z) : TBullet(parent, z) {
  FName = "Bullett";
  FImg = &FormImg().img_tamat3;
  FKind = 3;
}

void TBullet::Move(int ct) {
  TImgSprite::Move(ct);
  if (FDead == 1 && FDeadFrame >= FImgD->Count() - 1) {
    FDead = 2;
    Free();
    return;  // this bullet is gone
  }
  if (FDead == 1) return;
  FPoint.X += FMoveP.X;
  FPoint.Y += FMoveP.Y;
  if (!InLivingArea(FPoint)) {
    Free();
    return;
  }
}

void TBullet::Draw(TCanvas& canvas) {
  TImgSprite::Draw(canvas);
  const TRectF dst{FPoint.X, FPoint.Y, FPoint.X + 16, FPoint.Y + 16};
  if (FDead == 0) {
    FImg->Draw(canvas, dst, 0, 1.0f);
  } else {
    FImgD->Draw(canvas, dst, FDeadFrame, 1.0f);
    ++FDeadFrame;
  }
  if (ShowHitBoxes) OutlineHitBox(canvas);
}

}  // namespace stg
