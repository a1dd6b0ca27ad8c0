#pragma once
// TFormImg: the holder of every picture and image list of the game. Made once,
// at start, from the pictures carried inside the program; nothing changes it
// afterwards. Actors only refer to its lists; they never own them.
//
// Each picture is decoded the first time it is drawn (TLazyPicture): a run
// that draws nothing decodes none, which would be most of its start, and
// the window decodes the title first.
#include <atomic>

#include "platform/pictures/bitmap.h"
#include "platform/pictures/image_list.h"
#include "platform/pictures/lazy_picture.h"
#include "stg/sprite.h"

namespace stg {

using plat::TBitmap;
using plat::TCustomImageList;

// Sizes of the pictures, pixels.
inline constexpr int TitleSize = 640;      // the title picture, square
inline constexpr int LayerWidth = 640;     // the backdrop and the cloud layer,
inline constexpr int LayerHeight = 1280;   //   each tiling top to bottom
inline constexpr int ExplosionImages = 20;   // frames of img_bakufu, each FrameSize square,
inline constexpr int ExplosionColumns = 10;  //   in rows of ten on one sheet
inline constexpr int BulletSize = 16;      // a bullet's square frame

class TFormImg {
 public:
  // Finds every embedded picture and reads its size from its header,
  // decoding none. A picture that is missing or of another size means a
  // broken build: throws plat::PictureError naming it (as drawing does for
  // one that then does not decode).
  TFormImg();
  TFormImg(const TFormImg&) = delete;
  TFormImg& operator=(const TFormImg&) = delete;

  // Decodes every picture not decoded yet (the window, once its title
  // shows). Throws PictureError once Abandon has been called.
  void DecodeAll() const;
  // The program is ending: a decoding under way stops at its next read (so
  // a window closed at once waits for none), and every picture not decoded
  // yet throws PictureError when asked for.
  void Abandon() const { abandoned_ = true; }

  plat::TLazyPicture img_title;  // TitleSize square, opaque
  plat::TLazyPicture im_back;    // LayerWidth x LayerHeight, opaque, tiles top to bottom
  plat::TLazyPicture im_cloud;   // LayerWidth x LayerHeight, mostly translucent, tiles top to bottom; spans found

  TCustomImageList img_bakufu{"img_bakufu"};  // the explosion, ExplosionImages frames
  TCustomImageList img_tama{"img_tama"};      // player bullet
  TCustomImageList img_jiki{"img_jiki"};      // player ship
  TCustomImageList img_tamat{"img_tamat"};    // enemy bullet TBullett
  TCustomImageList img_teki1{"img_teki1"};
  TCustomImageList img_teki2{"img_teki2"};
  TCustomImageList img_teki4{"img_teki4"};    // holds the source "teki3"
  TCustomImageList img_teki3{"img_teki3"};    // holds the source "teki4"
  TCustomImageList img_teki5{"img_teki5"};
  TCustomImageList img_tamat2{"img_tamat2"};  // enemy bullet TBullett2
  TCustomImageList img_tamat3{"img_tamat3"};  // enemy bullet TBullett3
  TCustomImageList Img_Pow{"Img_Pow"};        // power-up item

 private:
  mutable std::atomic<bool> abandoned_{false};  // see Abandon; the decoders hold its address
};

// The one holder, made on first use. The shell calls it at start so that a
// missing picture stops the program before a window opens.
TFormImg& FormImg();

}  // namespace stg
