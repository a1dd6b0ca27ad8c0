#include "stg/form_img.h"

#include <algorithm>
#include <cstdint>
#include <future>
#include <iterator>
#include <span>
#include <string>
#include <utility>

#include "platform/pictures/canvas.h"
#include "platform/system/embedded.h"
#include "platform/system/threads.h"

namespace stg {

namespace {

using plat::TLazyPicture;

// Source pictures are carried under a file name; "Item 1" cannot be one.
std::string FileStem(const std::string& source) { return source == "Item 1" ? "item_1" : source; }

std::span<const std::uint8_t> Carried(const std::string& source) {
  auto bytes = plat::EmbeddedAsset(FileStem(source));
  if (bytes.empty()) throw plat::PictureError("picture \"" + source + "\" is not carried in the program");
  return bytes;
}

// A PNG's size, from its header chunk (which the format puts first).
std::pair<std::uint32_t, std::uint32_t> PngSize(std::span<const std::uint8_t> png, const std::string& source) {
  constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto word = [&png](std::size_t at) {
    return static_cast<std::uint32_t>(png[at]) << 24 | static_cast<std::uint32_t>(png[at + 1]) << 16 |
           static_cast<std::uint32_t>(png[at + 2]) << 8 | static_cast<std::uint32_t>(png[at + 3]);
  };
  const bool ok = png.size() >= 24 && std::equal(std::begin(kSignature), std::end(kSignature), png.begin()) &&
                  png[12] == 'I' && png[13] == 'H' && png[14] == 'D' && png[15] == 'R';
  if (!ok) throw plat::PictureError("picture \"" + source + "\" is not a PNG");
  return {word(16), word(20)};
}

// The picture `source`, decoded when it is first asked for unless `stop`
// is set by then; `after` then prepares it for drawing.
TLazyPicture::Decoder Decoder(const std::atomic<bool>* stop, const std::string& source, int width, int height,
                              void (*after)(plat::TBitmap&) = nullptr) {
  const auto bytes = Carried(source);
  const auto [w, h] = PngSize(bytes, source);
  if (w != static_cast<std::uint32_t>(width) || h != static_cast<std::uint32_t>(height)) {
    throw plat::PictureError("picture \"" + source + "\" is " + std::to_string(w) + " x " + std::to_string(h) +
                             ", expected " + std::to_string(width) + " x " + std::to_string(height));
  }
  return [stop, bytes, source, after] {
    TBitmap pic = TBitmap::DecodePng(bytes, source, stop);
    if (after) after(pic);
    return pic;
  };
}

void AddWhole(const std::atomic<bool>* stop, TCustomImageList& list, const std::string& source, int width,
              int height) {
  list.AddSource(source, width, height, Decoder(stop, source, width, height));
  list.AddFrame(source, {0, 0, static_cast<float>(width), static_cast<float>(height)});
}

// A quarter of the clouds' pixels show and a fifth of their rows are
// empty: blended over its spans alone, the layer costs a fraction.
void FindCloudSpans(TBitmap& cloud) { cloud.FindSpans(); }

}  // namespace

TFormImg::TFormImg()
    : img_title(TitleSize, TitleSize, Decoder(&abandoned_, "img_title", TitleSize, TitleSize)),
      // The backdrop scrolls half a row a frame.
      im_back(LayerWidth, LayerHeight,
              Decoder(&abandoned_, "im_back", LayerWidth, LayerHeight, plat::TCanvas::KeepHalfRows)),
      im_cloud(LayerWidth, LayerHeight, Decoder(&abandoned_, "im_cloud", LayerWidth, LayerHeight, FindCloudSpans)) {
  const std::atomic<bool>* stop = &abandoned_;
  constexpr int kExplosionRows = ExplosionImages / ExplosionColumns;
  img_bakufu.AddSource("baku1", ExplosionColumns * FrameSize, kExplosionRows * FrameSize,
                       Decoder(stop, "baku1", ExplosionColumns * FrameSize, kExplosionRows * FrameSize));
  for (int i = 0; i < ExplosionImages; ++i) {
    const float x = static_cast<float>(FrameSize * (i % ExplosionColumns));
    const float y = static_cast<float>(FrameSize * (i / ExplosionColumns));
    img_bakufu.AddFrame("baku1", {x, y, x + FrameSize, y + FrameSize});
  }

  // The frames of this list do not follow the order of its sources. One is a
  // row taller than a bullet's frame.
  constexpr int B = BulletSize;
  img_tama.AddSource("tama2hon", B, B, Decoder(stop, "tama2hon", B, B));
  img_tama.AddSource("tama_red2", B, B + 1, Decoder(stop, "tama_red2", B, B + 1));
  img_tama.AddSource("tama_2hon_blue_ue", B, B, Decoder(stop, "tama_2hon_blue_ue", B, B));
  img_tama.AddFrame("tama_red2", {0, 0, B, B + 1});
  img_tama.AddFrame("tama_2hon_blue_ue", {0, 0, B, B});
  img_tama.AddFrame("tama2hon", {0, 0, B, B});

  constexpr int F = FrameSize;
  AddWhole(stop, img_jiki, "jiki2", F, F);
  AddWhole(stop, img_tamat, "tama_1hon_red", B, B);
  AddWhole(stop, img_teki1, "Item 1", F, F);
  AddWhole(stop, img_teki2, "teki2", F, F);
  // The two lists hold each other's namesake: img_teki4 shows the green
  // beetle drawn as "teki3", img_teki3 the broad white craft drawn as "teki4".
  AddWhole(stop, img_teki4, "teki3", F, F);
  AddWhole(stop, img_teki3, "teki4", F, F);
  AddWhole(stop, img_teki5, "teki5", 96, 128);  // the large enemy
  AddWhole(stop, img_tamat2, "tama_2hon_red", B, B);
  AddWhole(stop, img_tamat3, "bullet", B, B);
  AddWhole(stop, Img_Pow, "pow", F, F / 2);
}

void TFormImg::DecodeAll() const {
  // The two layers are most of it, and a game's first frame draws them:
  // the backdrop decodes on a thread of its own meanwhile.
  auto back = std::async(plat::kBesideLaunch, [this] { im_back.Get(); });
  im_cloud.Get();
  img_title.Get();
  for (const TCustomImageList* list : {&img_bakufu, &img_tama, &img_jiki, &img_tamat, &img_teki1, &img_teki2,
                                       &img_teki4, &img_teki3, &img_teki5, &img_tamat2, &img_tamat3, &Img_Pow}) {
    list->DecodeSources();
  }
  back.get();
}

TFormImg& FormImg() {
  static TFormImg holder;
  return holder;
}

}  // namespace stg
