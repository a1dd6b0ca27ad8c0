#pragma once
// TImgSprite: an actor drawn from image lists. Adds the living area, the look
// and explosion lists, a per-frame displacement, the hit-flash opacity and the
// score the actor is worth.
#include "platform/pictures/canvas.h"
#include "platform/pictures/image_list.h"
#include "stg/sprite.h"

namespace stg {

using plat::TCanvas;
using plat::TCustomImageList;

// Debug switch: actors outline their hit boxes after drawing. Off in play.
inline bool ShowHitBoxes = false;

// Where an actor may be, playfield pixels, edges included: a bullet, or an
// enemy on a move, whose point leaves it frees itself.
inline constexpr TRectF LivingArea{-100, -300, 740, 704};

// The opacity an actor is drawn at in the frame it is hit.
inline constexpr float HitFlashOpacity = 0.6f;

class TImgSprite : public TSprite {
 public:
  // The actor's second per-frame step, after collision: fixes what the
  // frame shows of it (the hit flash, the explosion's picture), then ends the
  // flash and moves the explosion counter (FDeadFrame) on, on which a
  // bullet's or an enemy's end depends; the ship's ends the game (its FDead
  // becomes DeadFinished). It runs every frame, whether or not anyone looks.
  virtual void Animate();
  // Draws the actor onto the scene open on `canvas` (the engine's playfield)
  // as the last Animate left it to be shown. Changes nothing, so it can be
  // skipped or repeated.
  virtual void Draw(TCanvas& canvas) const;
  const char* ClassName() const override { return "TImgSprite"; }

  TCustomImageList* Img() const { return FImg; }
  void setImg(TCustomImageList* l) { FImg = l; }
  TCustomImageList* ImgD() const { return FImgD; }
  void setImgD(TCustomImageList* l) { FImgD = l; }
  float Hitting() const { return FHitting; }
  void setHitting(float h) { FHitting = h; }
  int Score() const { return FScore; }
  TPointF& MoveP() { return FMoveP; }
  const TRectF& drect() const { return Fdrect; }

 protected:
  TImgSprite(TSprite* parent, int z);
  // Whether `p` lies inside the living area; its edges count as inside.
  bool InLivingArea(TPointF p) const {
    return !(p.X < Fdrect.Left || p.X > Fdrect.Right || p.Y < Fdrect.Top || p.Y > Fdrect.Bottom);
  }
  // The hit-box overlay of ShowHitBoxes.
  void OutlineHitBox(TCanvas& canvas) const;

  TRectF Fdrect = LivingArea;           // living area, playfield pixels
  TCustomImageList* FImg = nullptr;     // look; frame 0 drawn while alive
  TCustomImageList* FImgD;              // explosion animation
  TPointF FMoveP;                       // displacement per frame (bullets)
  float FHitting = 1.0f;                // HitFlashOpacity once hit in this frame, until Animate
  int FScore = 0;                       // added to the game's score when destroyed
  // What the last Animate fixed for the picture of its frame.
  float FShownOpacity = 1.0f;           // the look's opacity: HitFlashOpacity in a hit's frame
  int FShownFrame = 0;                  // the explosion's picture, while not alive
};

}  // namespace stg
