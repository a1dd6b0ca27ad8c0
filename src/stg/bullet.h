#pragma once
// Bullets fly by a fixed step per frame, free themselves once they leave the
// living area, and when hit play a small explosion on the spot and then free
// themselves. TBullet is the player's shot; the three TBullett classes are the
// enemies' and differ only in kind, name and look.
#include "stg/img_sprite.h"

namespace stg {

// A player bullet's step per frame, pixels: straight up.
inline constexpr TPointF PlayerShotStep{0, -8};

class TBullet : public TImgSprite {
 public:
  void Move(int ct) override;  // may free the bullet
  // Advances the explosion counter, on which the bullet's end depends.
  void Animate() override;
  void Draw(TCanvas& canvas) const override;
  const char* ClassName() const override { return "TBullet"; }

 protected:
  friend class TSprite;
  TBullet(TSprite* parent, int z);
};

class TBullett : public TBullet {
 public:
  const char* ClassName() const override { return "TBullett"; }

 protected:
  friend class TSprite;
  TBullett(TSprite* parent, int z);
};

class TBullett2 : public TBullet {
 public:
  const char* ClassName() const override { return "TBullett2"; }

 protected:
  friend class TSprite;
  TBullett2(TSprite* parent, int z);
};

class TBullett3 : public TBullet {
 public:
  const char* ClassName() const override { return "TBullett3"; }

 protected:
  friend class TSprite;
  TBullett3(TSprite* parent, int z);
};

}  // namespace stg
