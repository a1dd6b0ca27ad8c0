/*
 * Gives actors the shared explosion list by default and empty Animate and Draw steps for
 * subclasses to override.
 */
#include "stg/img_sprite.h"

#include "stg/form_img.h"

namespace stg {

TImgSprite::TImgSprite(TSprite* parent, int z) : TSprite(parent, z), FImgD(&FormImg().img_bakufu) {}

void TImgSprite::Animate() {}

void TImgSprite::Draw(TCanvas&) const {}

void TImgSprite::OutlineHitBox(TCanvas& canvas) const {
  constexpr plat::TAlphaColor kWhite = 0xFFFFFFFF;
  constexpr float kLineWidth = 1.0f;  // pixels
  // Frc is relative to the actor's point, hence the offset.
  canvas.DrawRectOutline(Frc.Offset(FPoint), kWhite, kLineWidth, 1.0f);
}

}  // namespace stg
