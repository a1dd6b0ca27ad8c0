#pragma once
// TJiki: the player's ship. The shell writes its direction and fire counter
// every frame; it moves inside fixed bounds and fires volleys whose shape
// grows with its shot level. It never frees itself: its Animate plays the
// explosion, and when that has played out sets its dead state to
// DeadFinished, on which the shell ends the game.
#include "stg/img_sprite.h"

namespace stg {

// The ship's displacement per frame on each axis, pixels.
inline constexpr double PlayerSpeed = 4.0;

// Where the ship starts, and the bounds its point is kept in, playfield
// pixels. The horizontal bounds let its transparent margin leave the field.
inline constexpr TPointF ShipStart{288, 480};
inline constexpr float ShipMinX = -4;
inline constexpr float ShipMaxX = 579;
inline constexpr float ShipMinY = 0;
inline constexpr float ShipMaxY = 575;

inline constexpr double ShipHitPoints = 10.0;  // at the start of a game
// Frames the ship's explosion plays (its 20 images over and over) before the
// game ends.
inline constexpr int ShipExplosionFrames = 200;
// The fire counter folds to 0..FireCycle-1; a volley leaves when it is 1, so
// held fire shoots once every FireCycle frames.
inline constexpr int FireCycle = 8;

class TJiki : public TImgSprite {
 public:
  void Move(int ct) override;
  // Shows the ship, or the next image of its explosion; the step that shows
  // the explosion's last frame sets the dead state to DeadFinished (2), on
  // which the shell ends the game.
  void Animate() override;
  void Draw(TCanvas& canvas) const override;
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
  int FShot = 0;             // fire counter; a volley leaves when it folds to 1 (see FireCycle)
  int FShotLevel = 0;        // volley shape, raised by power-up items
};

}  // namespace stg
