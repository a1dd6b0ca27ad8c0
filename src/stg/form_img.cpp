#include "stg/form_img.h"

#include <future>
#include <string>

#include "platform/canvas.h"
#include "platform/embedded.h"
#include "platform/threads.h"

namespace stg {

namespace {

// Source pictures are carried under a file name; "Item 1" cannot be one.
std::string FileStem(const std::string& source) { return source == "Item 1" ? "item_1" : source; }

TBitmap Decode(const std::string& source, int width, int height) {
  auto bytes = plat::EmbeddedAsset(FileStem(source));
  if (bytes.empty()) throw plat::PictureError("picture \"" + source + "\" is not carried in the program");
  TBitmap pic = TBitmap::DecodePng(bytes, source);
  if (pic.Width() != width || pic.Height() != height) {
    throw plat::PictureError("picture \"" + source + "\" is " + std::to_string(pic.Width()) + " x " +
                             std::to_string(pic.Height()) + ", expected " + std::to_string(width) + " x " +
                             std::to_string(height));
  }
  return pic;
}

void AddWhole(TCustomImageList& list, const std::string& source, int width, int height) {
  list.AddSource(source, Decode(source, width, height));
  list.AddFrame(source, {0, 0, static_cast<float>(width), static_cast<float>(height)});
}

}  // namespace

TFormImg::TFormImg() {
  // The two largest pictures are most of the decoding; they decode on
  // threads of their own meanwhile, since the player waits for all of it
  // (where the build has threads; else when their turn comes, below).
  auto back = std::async(plat::kBesideLaunch, [] { return Decode("im_back", LayerWidth, LayerHeight); });
  auto cloud = std::async(plat::kBesideLaunch, [] { return Decode("im_cloud", LayerWidth, LayerHeight); });
  img_title = Decode("img_title", TitleSize, TitleSize);
  constexpr int kExplosionRows = ExplosionImages / ExplosionColumns;
  img_bakufu.AddSource("baku1", Decode("baku1", ExplosionColumns * FrameSize, kExplosionRows * FrameSize));
  for (int i = 0; i < ExplosionImages; ++i) {
    const float x = static_cast<float>(FrameSize * (i % ExplosionColumns));
    const float y = static_cast<float>(FrameSize * (i / ExplosionColumns));
    img_bakufu.AddFrame("baku1", {x, y, x + FrameSize, y + FrameSize});
  }

  // The frames of this list do not follow the order of its sources. One is a
  // row taller than a bullet's frame.
  constexpr int B = BulletSize;
  img_tama.AddSource("tama2hon", Decode("tama2hon", B, B));
  img_tama.AddSource("tama_red2", Decode("tama_red2", B, B + 1));
  img_tama.AddSource("tama_2hon_blue_ue", Decode("tama_2hon_blue_ue", B, B));
  img_tama.AddFrame("tama_red2", {0, 0, B, B + 1});
  img_tama.AddFrame("tama_2hon_blue_ue", {0, 0, B, B});
  img_tama.AddFrame("tama2hon", {0, 0, B, B});

  constexpr int F = FrameSize;
  AddWhole(img_jiki, "jiki2", F, F);
  AddWhole(img_tamat, "tama_1hon_red", B, B);
  AddWhole(img_teki1, "Item 1", F, F);
  AddWhole(img_teki2, "teki2", F, F);
  // The two lists hold each other's namesake: img_teki4 shows the green
  // beetle drawn as "teki3", img_teki3 the broad white craft drawn as "teki4".
  AddWhole(img_teki4, "teki3", F, F);
  AddWhole(img_teki3, "teki4", F, F);
  AddWhole(img_teki5, "teki5", 96, 128);  // the large enemy
  AddWhole(img_tamat2, "tama_2hon_red", B, B);
  AddWhole(img_tamat3, "bullet", B, B);
  AddWhole(Img_Pow, "pow", F, F / 2);
  im_back = back.get();
  im_cloud = cloud.get();
  // A quarter of the clouds' pixels show and a fifth of their rows are
  // empty: blended over its spans alone, the layer costs a fraction.
  im_cloud.FindSpans();
  // The backdrop scrolls half a row a frame.
  plat::TCanvas::KeepHalfRows(im_back);
}

TFormImg& FormImg() {
  static TFormImg holder;
  return holder;
}

}  // namespace stg
