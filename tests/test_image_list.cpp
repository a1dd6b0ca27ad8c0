#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "UMain/app/driven_host.h"
#include "UMain/app/loop.h"
#include "platform/pictures/canvas.h"
#include "platform/system/embedded.h"
#include "platform/pictures/image_list.h"
#include "stg/form_img.h"
#include "support/autopilot.h"

namespace {

using plat::TBitmap;
using plat::TCanvas;
using plat::TCustomImageList;
using plat::TRectF;

// A sheet of 20 opaque 64 x 64 frames, frame i filled with red level 10 + i.
TBitmap NumberedSheet() {
  TBitmap sheet(640, 128);
  TCanvas c(sheet);
  for (int i = 0; i < 20; ++i) {
    const float x = static_cast<float>(64 * (i % 10)), y = static_cast<float>(64 * (i / 10));
    c.FillRect({x, y, x + 64, y + 64}, 0xFF000000u | static_cast<std::uint32_t>(10 + i) << 16, 1.0f);
  }
  return sheet;
}

struct Fixture : ::testing::Test {
  TCustomImageList list{"sheet"};
  TBitmap canvasPic{200, 200};
  Fixture() {
    list.AddSource("sheet", NumberedSheet());
    for (int i = 0; i < 20; ++i) {
      const float x = static_cast<float>(64 * (i % 10)), y = static_cast<float>(64 * (i / 10));
      list.AddFrame("sheet", {x, y, x + 64, y + 64});
    }
  }
  // Bounding box of the pixels that are not fully transparent.
  TRectF Drawn() const {
    int l = 1 << 30, t = 1 << 30, r = -1, b = -1;
    for (int y = 0; y < canvasPic.Height(); ++y)
      for (int x = 0; x < canvasPic.Width(); ++x)
        if (canvasPic.Pixel(x, y) >> 24) {
          l = std::min(l, x), t = std::min(t, y), r = std::max(r, x + 1), b = std::max(b, y + 1);
        }
    if (r < 0) return {};
    return {static_cast<float>(l), static_cast<float>(t), static_cast<float>(r), static_cast<float>(b)};
  }
};

using ImageListDraw = Fixture;

TEST_F(ImageListDraw, IndexOutsideTheListOrEmptyTargetDrawsNothing) {
  struct Case {
    int index;
    TRectF rect;
    bool drawn;
  } cases[] = {
      {-1, {0, 0, 64, 64}, false},  {20, {0, 0, 64, 64}, false}, {19, {0, 0, 64, 64}, true},
      {0, {0, 0, 0.4f, 64}, false}, {0, {0, 0, 64, -3}, false},  {0, {0, 0, 0.5f, 0.5f}, true},
      {0, {0, 0, 1e9f, 64}, false},  {0, {1e30f, 0, 1e30f + 64, 64}, false},
  };
  for (const Case& c : cases) {
    canvasPic.Clear(0);
    {
      TCanvas cv(canvasPic);
      EXPECT_EQ(list.Draw(cv, c.rect, c.index, 1.0f), c.drawn) << "index " << c.index;
    }
    EXPECT_EQ(Drawn().Width() > 0, c.drawn) << "index " << c.index;
  }
}

TEST_F(ImageListDraw, DrawsTheFrameAskedFor) {
  TCanvas cv(canvasPic);
  list.Draw(cv, {0, 0, 64, 64}, 13, 1.0f);
  EXPECT_EQ(canvasPic.Pixel(32, 32), 0xFF000000u | (10u + 13u) << 16);
}

TEST_F(ImageListDraw, SnapsTheCornerToWholePixelsHalvesUpward) {
  struct Case {
    float x;
    float expectLeft;
  } cases[] = {{10.5f, 11}, {10.4f, 10}, {10.6f, 11}, {-0.5f, 0}, {11.49f, 11}};
  for (const Case& c : cases) {
    canvasPic.Clear(0);
    {
      TCanvas cv(canvasPic);
      list.Draw(cv, {c.x, 20, c.x + 64, 84}, 0, 1.0f);
    }
    EXPECT_EQ(Drawn(), (TRectF{c.expectLeft, 20, c.expectLeft + 64, 84})) << "x = " << c.x;
  }
}

TEST_F(ImageListDraw, KeepsProportionsAndCentresInWiderRectangle) {
  // A square frame in a 96 x 128 rectangle is drawn 96 x 96, centred.
  {
    TCanvas cv(canvasPic);
    list.Draw(cv, {10, 10, 106, 138}, 0, 1.0f);
  }
  EXPECT_EQ(Drawn(), (TRectF{10, 26, 106, 122}));
  canvasPic.Clear(0);
  // And in a 64 x 32 rectangle it is drawn 32 x 32.
  {
    TCanvas cv(canvasPic);
    list.Draw(cv, {10, 10, 74, 42}, 0, 1.0f);
  }
  EXPECT_EQ(Drawn(), (TRectF{26, 10, 58, 42}));
}

TEST(ImageListOddFrame, SixteenBySeventeenInSixteenSquareIsFifteenWideAgainstTheLeftEdge) {
  TCustomImageList list("tall");
  TBitmap src(16, 17);
  src.Clear(0xFFFF0000);
  list.AddSource("tall", std::move(src));
  list.AddFrame("tall", {0, 0, 16, 17});
  const TBitmap& r = list.Rendered(0, 16, 16);
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(r.Pixel(0, y) >> 24, 0xFFu) << y;
    EXPECT_EQ(r.Pixel(14, y) >> 24, 0xFFu) << y;
    EXPECT_EQ(r.Pixel(15, y) >> 24, 0u) << y;
  }
}

TEST_F(ImageListDraw, OpacityScalesTheFramesOwnAlpha) {
  TCanvas cv(canvasPic);
  list.Draw(cv, {0, 0, 64, 64}, 0, 0.6f);
  const std::uint32_t a = canvasPic.Pixel(32, 32) >> 24;
  EXPECT_NEAR(a, 153, 1);
}

TEST_F(ImageListDraw, RendersEachSizeOnce) {
  const TBitmap* first = &list.Rendered(3, 16, 16);
  EXPECT_EQ(&list.Rendered(3, 16, 16), first);
  EXPECT_NE(&list.Rendered(3, 32, 32), first);
}

TEST(ImageListErrors, FrameOutsideItsSourceIsRejected) {
  TCustomImageList list("l");
  list.AddSource("s", TBitmap(16, 16));
  EXPECT_THROW(list.AddFrame("s", {0, 0, 17, 16}), plat::PictureError);
  EXPECT_THROW(list.AddFrame("nope", {0, 0, 16, 16}), plat::PictureError);
  EXPECT_THROW(list.AddSource("s", TBitmap(1, 1)), plat::PictureError);
}

// A picture decoded on first use: once, however many threads ask at once,
// and a decoder that fails (or makes the wrong size) is tried again.
TEST(LazyPicture, DecodesOnceWhoeverAsksFirst) {
  std::atomic<int> decodes{0};
  const plat::TLazyPicture pic(8, 4, [&decodes] {
    ++decodes;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the others arrive meanwhile
    return TBitmap(8, 4);
  });
  EXPECT_FALSE(pic.Decoded());
  std::vector<const TBitmap*> seen(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &pic.Get(); });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(decodes.load(), 1);
  EXPECT_TRUE(pic.Decoded());
  for (const TBitmap* p : seen) EXPECT_EQ(p, &pic.Get());
}

TEST(LazyPicture, AFailedDecodeIsTriedAgain) {
  int decodes = 0;
  const plat::TLazyPicture pic(8, 4, [&decodes]() -> TBitmap {
    ++decodes;
    if (decodes == 1) throw plat::PictureError("picture \"x\" does not decode");
    return TBitmap(decodes == 2 ? 4 : 8, 4);
  });
  EXPECT_THROW(pic.Get(), plat::PictureError);
  EXPECT_THROW(pic.Get(), plat::PictureError);  // 4 x 4, not 8 x 4
  EXPECT_FALSE(pic.Decoded());
  EXPECT_EQ(pic.Get().Width(), 8);
  EXPECT_EQ(decodes, 3);
}

// A list's frames are cut, checked and counted from its sources' sizes; the
// pixels decode when a frame is first drawn, the same as a source given
// decoded.
TEST(ImageListLazy, FramesAreKnownBeforeTheirSourceDecodes) {
  int decodes = 0;
  TCustomImageList lazy("lazy"), eager("eager");
  lazy.AddSource("sheet", 640, 128, [&decodes] {
    ++decodes;
    return NumberedSheet();
  });
  eager.AddSource("sheet", NumberedSheet());
  for (int i = 0; i < 20; ++i) {
    const float x = static_cast<float>(64 * (i % 10)), y = static_cast<float>(64 * (i / 10));
    lazy.AddFrame("sheet", {x, y, x + 64, y + 64});
    eager.AddFrame("sheet", {x, y, x + 64, y + 64});
  }
  EXPECT_THROW(lazy.AddFrame("sheet", {600, 0, 641, 64}), plat::PictureError);
  EXPECT_EQ(lazy.Count(), 20);
  EXPECT_EQ(lazy.DecodedSources(), 0);
  EXPECT_EQ(decodes, 0);
  for (const auto& [index, size] : {std::pair{7, 32}, std::pair{13, 64}, std::pair{19, 17}}) {
    const TBitmap& a = lazy.Rendered(index, size, size);
    const TBitmap& b = eager.Rendered(index, size, size);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) ASSERT_EQ(a.Pixel(x, y), b.Pixel(x, y)) << index << " at " << x << "," << y;
  }
  EXPECT_EQ(decodes, 1);
  EXPECT_EQ(lazy.DecodedSources(), 1);
}

// Every picture the game holds, decoded when first asked for, is its PNG's
// pixels, prepared for drawing as at start (the backdrop's half rows, the
// clouds' spans).
TEST(GameAssets, PicturesDecodeToTheirPngs) {
  const stg::TFormImg& img = stg::FormImg();
  img.DecodeAll();
  struct Case {
    const char* asset;
    const TBitmap& pic;
  } cases[] = {
      {"img_title", img.img_title},
      {"im_back", img.im_back},
      {"im_cloud", img.im_cloud},
      {"baku1", img.img_bakufu.Source("baku1")},
      {"item_1", img.img_teki1.Source("Item 1")},
      {"tama_red2", img.img_tama.Source("tama_red2")},
  };
  for (const Case& c : cases) {
    const TBitmap png = TBitmap::DecodePng(plat::EmbeddedAsset(c.asset), c.asset);
    ASSERT_EQ(c.pic.Width(), png.Width()) << c.asset;
    ASSERT_EQ(c.pic.Height(), png.Height()) << c.asset;
    int differ = 0;
    for (int y = 0; y < png.Height(); ++y)
      for (int x = 0; x < png.Width(); ++x) differ += c.pic.Pixel(x, y) != png.Pixel(x, y);
    EXPECT_EQ(differ, 0) << c.asset;
  }
  EXPECT_TRUE(img.im_back.Get().HasHalfRows());
  EXPECT_TRUE(img.im_cloud.Get().HasSpans());
}

// A headless run that shows nothing decodes no picture, through a game and
// back to the title; the first picture asked for decodes what it shows.
// (The holder is the process's: run alone, as ctest runs each test, or
// after nothing else has drawn.)
TEST(GameAssets, ARunThatShowsNothingDecodesNothing) {
  const stg::TFormImg& img = stg::FormImg();
  const TCustomImageList* lists[] = {&img.img_bakufu, &img.img_tama,  &img.img_jiki,   &img.img_tamat,
                                     &img.img_teki1,  &img.img_teki2, &img.img_teki3,  &img.img_teki4,
                                     &img.img_teki5,  &img.img_tamat2, &img.img_tamat3, &img.Img_Pow};
  auto decoded = [&] {
    int n = img.img_title.Decoded() + img.im_back.Decoded() + img.im_cloud.Decoded();
    for (const TCustomImageList* l : lists) n += l->DecodedSources();
    return n;
  };
  if (decoded() > 0) GTEST_SKIP() << "an earlier test in this process decoded pictures";
  // A game flown into the enemies' fire (enemies, bullets and explosions on
  // the field) until the ship is lost, then the title again.
  const umain::TShellLoop* running = nullptr;
  int ended = 0;
  umain::TDrivenHost host([&](long long beat) -> std::optional<plat::InputSnapshot> {
    if (ended > 0 || beat > 20000) return std::nullopt;
    const stg::TEngine* engine = running->Form().engine();
    if (engine) return testsupport::IntoFire(*engine, beat);
    plat::InputSnapshot start;
    start.Set(plat::Action::Fire, true);
    return start;
  });
  umain::Io io;
  umain::ScoreKeeper scores(std::nullopt);
  umain::LoopSetup setup;
  setup.attract = false;
  setup.onPass = [&](const umain::PassResult& r) { ended += r.gameOver; };
  umain::TShellLoop loop(host, io, scores, std::move(setup));
  running = &loop;
  loop.Run();
  ASSERT_GE(ended, 1) << "no game ended";
  EXPECT_EQ(decoded(), 0);
  loop.Shell().Form().Picture();  // the title
  EXPECT_TRUE(img.img_title.Decoded());
  EXPECT_FALSE(img.im_back.Decoded());
}

// A holder abandoned as the program ends decodes nothing more: what was
// decoded stays, and a picture asked for after throws, saying its decoding
// stopped.
TEST(GameAssets, AnAbandonedHolderDecodesNoMore) {
  const stg::TFormImg holder;
  const TBitmap& ship = holder.img_jiki.Source("jiki2");
  holder.Abandon();
  EXPECT_EQ(&holder.img_jiki.Source("jiki2"), &ship);
  try {
    holder.im_back.Get();
    ADD_FAILURE() << "the backdrop decoded";
  } catch (const plat::PictureError& e) {
    EXPECT_STREQ(e.what(), "picture \"im_back\" does not decode as PNG: stopped");
  }
  EXPECT_THROW(holder.DecodeAll(), plat::PictureError);
  EXPECT_FALSE(holder.im_cloud.Decoded());
}

// The pictures carried in the program.
TEST(GameAssets, EveryListHasItsFramesAndSizes) {
  stg::TFormImg& img = stg::FormImg();
  EXPECT_EQ(img.img_bakufu.Count(), 20);
  EXPECT_EQ(img.img_tama.Count(), 3);
  for (TCustomImageList* l : {&img.img_jiki, &img.img_tamat, &img.img_teki1, &img.img_teki2, &img.img_teki3,
                              &img.img_teki4, &img.img_teki5, &img.img_tamat2, &img.img_tamat3, &img.Img_Pow}) {
    EXPECT_EQ(l->Count(), 1) << l->Name();
  }
  EXPECT_TRUE(img.img_title.Get().Opaque());
  EXPECT_TRUE(img.im_back.Get().Opaque());
  EXPECT_FALSE(img.im_cloud.Get().Opaque());
}

TEST(GameAssets, TekiListsHoldEachOthersNamesake) {
  stg::TFormImg& img = stg::FormImg();
  // img_teki3 draws the picture stored as "teki4", and the other way round.
  EXPECT_NO_THROW(img.img_teki3.Source("teki4"));
  EXPECT_THROW(img.img_teki3.Source("teki3"), plat::PictureError);
  EXPECT_THROW(img.img_teki4.Source("teki4"), plat::PictureError);
  EXPECT_NO_THROW(img.img_teki4.Source("teki3"));
}

TEST(GameAssets, TamaFrameZeroIsTheTallRedShot) {
  stg::TFormImg& img = stg::FormImg();
  // Frame 0 comes from the 16 x 17 source; rendered at its own size it spans
  // all 17 rows of that source.
  const TBitmap& own = img.img_tama.Rendered(0, 16, 17);
  const TBitmap& src = img.img_tama.Source("tama_red2");
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(own.Pixel(x, y), src.Pixel(x, y)) << x << "," << y;
}

}  // namespace
