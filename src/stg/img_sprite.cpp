#include "stg/img_sprite.h"

#include "stg/form_img.h"

namespace stg {

TImgSprite::TImgSprite(TSprite* parent, int z) : TSprite(parent, z), FImgD(&FormImg().img_bakufu) {}

void TImgSprite::Draw(TCanvas&) {}

void TImgSprite::OutlineHitBox(TCanvas& canvas) const {
  canvas.DrawRectOutline(Frc.Offset(FPoint), 0xFFFFFFFF, 1.0f, 1.0f);
}

}  // namespace stg
