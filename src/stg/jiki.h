#pragma once
// TJiki: the player's ship. The shell writes its direction and fire counter
// every frame; it moves inside fixed bounds and fires volleys whose shape
// grows with its shot level. It never frees itself: when its explosion has
// played out its dead state reaches 2 and the shell ends the game.
#include "stg/img_sprite.h"

namespace stg {

// The ship's displacement per frame on each axis, pixels.
inline constexpr double PlayerSpeed = 4.0;

class TJiki : public TImgSprite {
 public:
  void Move(int ct) override;
  void Draw(TCanvas& canvas) override;
  const char* ClassName() const override { return "TJiki"; }

  double DirectionX() const { return FDirectionX; }
  void setDirectionX(double d) { FDirectionX = d; }
  double DirectionY() const { return FDirectionY; }
  void setDirectionY(double d) { FDirectionY = d; }
  int Shot() const { return FShot; }
  void setShot(int s) { FShot = s; }
  int ShotLevel() const { return FShotLevel; }
  void setShotLevel(int l) { FShotLevel = l; }

 protected:
  friend class TSprite;
  TJiki(TSprite* parent, int z);

 private:
  void FireVolley();

  double FDirectionX = 0.0;  // pixels per frame, written by the shell
  double FDirectionY = 0.0;
  int FShot = 0;             // fire counter; a volley leaves when it folds to 1
  int FShotLevel = 0;        // volley shape, raised by power-up items
};

}  // namespace stg
