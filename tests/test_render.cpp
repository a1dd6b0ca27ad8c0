#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/pictures/canvas.h"
#include "platform/text/text_layout.h"
#include "stg.engine/engine.h"
#include "stg/bullet.h"
#include "stg/form_img.h"
#include "stg/catalogue.h"

namespace {

using plat::TBitmap;
using plat::TCanvas;
using stg::TEngine;

// A 640 x 1280 layer whose row r is coloured by r: red r mod 256, green
// r div 256, so a rendered pixel tells which picture row landed there.
const TBitmap& RowCodedLayer() {
  static TBitmap pic = [] {
    TBitmap p(640, 1280);
    for (int y = 0; y < 1280; ++y)
      for (int x = 0; x < 640; ++x)
        p.Row(y)[x] = 0xFF000000u | static_cast<std::uint32_t>(y % 256) << 16 | static_cast<std::uint32_t>(y / 256) << 8;
    p.MarkDirty();
    p.RecheckOpaque();
    return p;
  }();
  return pic;
}

int RowAt(const TBitmap& frame, int y) {
  const std::uint32_t p = frame.Pixel(320, y);
  return static_cast<int>(((p >> 8) & 0xFF) * 256 + ((p >> 16) & 0xFF));
}

TBitmap Layer(float line, float overlap, float step, float* after = nullptr) {
  TBitmap frame(640, 640);
  TCanvas c(frame);
  c.FillRect({0, 0, 640, 640}, 0xFF000000, 1.0f);
  stg::DrawScrollLayer(c, RowCodedLayer(), line, overlap);
  stg::StepScrollLine(line, step);
  if (after) *after = line;
  return frame;
}

TEST(ScrollLayer, WholeWindowAtOrAbove639) {
  float after = 0;
  TBitmap f = Layer(639, 0.5f, 0.5f, &after);
  EXPECT_EQ(RowAt(f, 0), 0);
  EXPECT_EQ(RowAt(f, 638), 638);
  EXPECT_EQ(after, 638.5f);
  f = Layer(1279, 0.5f, 0.5f);
  EXPECT_EQ(RowAt(f, 0), 640);
  EXPECT_EQ(RowAt(f, 638), 1278);
}

TEST(ScrollLayer, FirstFrameShowsTheLowerHalfOfThePicture) {
  float after = 0;
  TBitmap f = Layer(0, 0.5f, 0.5f, &after);
  EXPECT_EQ(RowAt(f, 0), 640);
  EXPECT_EQ(RowAt(f, 400), 1040);
  EXPECT_EQ(RowAt(f, 638), 1278);
  EXPECT_EQ(after, 1279.0f);
}

TEST(ScrollLayer, CloudWrapPiecesMeetExactly) {
  // Cloud position 637: picture rows 0..637 at the bottom from playfield row
  // 2, rows 1277..1278 on top.
  float after = 0;
  TBitmap f = Layer(637, 0, 2, &after);
  EXPECT_EQ(RowAt(f, 0), 1277);
  EXPECT_EQ(RowAt(f, 1), 1278);
  EXPECT_EQ(RowAt(f, 2), 0);
  EXPECT_EQ(RowAt(f, 300), 298);
  EXPECT_EQ(after, 635.0f);
  Layer(1, 0, 2, &after);
  EXPECT_EQ(after, 1279.0f);  // 1 - 2 is below 0
}

TEST(ScrollLayer, LastColumnAndRowStayBlack) {
  // (At position 0 the backdrop's stretched upper piece reaches half a pixel
  // into row 639 of the playfield; the window picture never gets that row.)
  for (float line : {0.5f, 300.5f, 639.0f, 1000.0f}) {
    TBitmap f = Layer(line, 0.5f, 0.5f);
    for (int i = 0; i < 640; i += 13) {
      EXPECT_EQ(f.Pixel(639, i), 0xFF000000u) << line;
      EXPECT_EQ(f.Pixel(i, 639), 0xFF000000u) << line;
    }
  }
}

TEST(ScrollLayer, BackdropPositionSequenceWrapsAfterZero) {
  float line = 1.0f;
  const float expect[] = {0.5f, 0.0f, 1279.0f, 1278.5f};
  for (float e : expect) {
    stg::StepScrollLine(line, 0.5f);
    EXPECT_EQ(line, e);
  }
}

struct Frame {
  TEngine engine;
  TBitmap window{640, 640};
  // One frame's end: its picture fixed, then composed.
  void Draw() {
    engine.DoAnimate();
    engine.DoDraw(window);
  }
};

std::uint32_t Channel(std::uint32_t p, int shift) { return (p >> shift) & 0xFF; }

TEST(FrameDrawing, HitFlashDrawsTheShipAtSixtyPercent) {
  Frame shown, hidden, flashed;
  hidden.engine.jiki()->point() = {288, -200};
  flashed.engine.jiki()->setHitting(0.6f);
  shown.Draw();
  hidden.Draw();
  flashed.Draw();
  // Pick a pixel where the ship is opaque and differs from the background.
  int best = -1, bx = 0, by = 0;
  for (int y = 480; y < 544; ++y)
    for (int x = 288; x < 352; ++x) {
      const std::uint32_t s = shown.window.Pixel(x, y), b = hidden.window.Pixel(x, y);
      const int d = std::abs(static_cast<int>(Channel(s, 16)) - static_cast<int>(Channel(b, 16))) +
                    std::abs(static_cast<int>(Channel(s, 8)) - static_cast<int>(Channel(b, 8)));
      if (d > best) best = d, bx = x, by = y;
    }
  ASSERT_GT(best, 60) << "the ship should stand out somewhere";
  for (int shift : {16, 8, 0}) {
    const double s = Channel(shown.window.Pixel(bx, by), shift);
    const double b = Channel(hidden.window.Pixel(bx, by), shift);
    EXPECT_NEAR(Channel(flashed.window.Pixel(bx, by), shift), 0.6 * s + 0.4 * b, 2.0);
  }
  // The flash lasts one frame.
  EXPECT_EQ(flashed.engine.jiki()->Hitting(), 1.0f);
}

TEST(FrameDrawing, ScoreLineAndHitPointBar) {
  Frame f;
  f.engine.setScore(123456789);
  f.Draw();
  // The bar: 20 pixels per hit point from x 435, rows 5..14, cyan at 0.7.
  for (int x : {436, 500, 634}) {
    const std::uint32_t p = f.window.Pixel(x, 10);
    EXPECT_GE(Channel(p, 8), 170u) << x;
    EXPECT_GE(Channel(p, 0), 170u) << x;
  }
  const std::uint32_t past = f.window.Pixel(636, 10);
  EXPECT_FALSE(Channel(past, 8) >= 170 && Channel(past, 0) >= 170 && Channel(past, 16) < 80);
  // The score text lies in the 160 x 20 box at the top-left, right-aligned.
  int cyanRight = -1, cyanLeft = 1000;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 200; ++x) {
      const std::uint32_t p = f.window.Pixel(x, y);
      if (Channel(p, 8) > 200 && Channel(p, 0) > 200 && Channel(p, 16) < 90) {
        cyanRight = std::max(cyanRight, x);
        cyanLeft = std::min(cyanLeft, x);
      }
    }
  EXPECT_GT(cyanRight, 140);
  EXPECT_LT(cyanRight, 160);
  EXPECT_LT(cyanLeft, 20);
}

TEST(FrameDrawing, ScoreTextKeepsTheLastNineDigits) {
  EXPECT_EQ(stg::ScoreText(0), "Score         0");
  EXPECT_EQ(stg::ScoreText(123456789), "Score 123456789");
  EXPECT_EQ(stg::ScoreText(1234567890), "Score 234567890");
}

// The debug switch outlines every actor's hit box over it, one pixel wide
// and white, and changes nothing else. The actors stand half a pixel off the
// grid so that each outline covers whole pixels.
TEST(FrameDrawing, HitBoxOutlinesOnlyWhileTheSwitchIsOn) {
  struct Shown {
    Shown() { stg::ShowHitBoxes = true; }
    ~Shown() { stg::ShowHitBoxes = false; }
  };
  auto place = [](Frame& f) {
    f.engine.jiki()->point() = {287.5f, 479.5f};  // hit box 303.5 .. 335.5 x 497.5 .. 531.5
    stg::TImgSprite& enemy = *stg::CreateActor("enemy1", f.engine);
    enemy.point() = {99.5f, 99.5f};  // 103.5 .. 159.5 both ways
    auto& shot = stg::TSprite::Create<stg::TBullet>(f.engine, stg::DepthBullet);
    shot.point() = {399.5f, 299.5f};  // 402.5 .. 412.5 both ways
  };
  Frame off, on;
  place(off);
  place(on);
  off.Draw();
  {
    Shown shown;
    on.Draw();
  }
  EXPECT_FALSE(stg::ShowHitBoxes);
  const struct {
    int x, y;
  } outline[] = {{303, 515}, {320, 497}, {335, 515}, {320, 531},  // the ship's four sides
                 {103, 130}, {159, 130}, {130, 103},              // the enemy's
                 {402, 307}, {412, 307}},                         // the bullet's
    untouched[] = {{320, 515}, {301, 515}, {337, 515}, {130, 130}, {101, 130}, {407, 307}, {10, 600}};
  int changed = 0;
  for (const auto& p : outline) {
    EXPECT_EQ(on.window.Pixel(p.x, p.y), 0xFFFFFFFFu) << p.x << ", " << p.y;
    changed += off.window.Pixel(p.x, p.y) != 0xFFFFFFFFu;
  }
  EXPECT_GE(changed, 7) << "the outline should stand out from the frame without it";
  for (const auto& p : untouched) {
    EXPECT_EQ(on.window.Pixel(p.x, p.y), off.window.Pixel(p.x, p.y)) << p.x << ", " << p.y;
  }
}

TEST(FrameDrawing, DrawingChangesNothingAndShowsTheSameFrameEachTime) {
  Frame f;
  stg::TImgSprite& enemy = *stg::CreateActor("enemy1", f.engine);
  enemy.point() = {100, 100};
  enemy.setHitting(0.6f);
  auto& blast = stg::TSprite::Create<stg::TBullet>(f.engine, stg::DepthBullet);
  blast.point() = {300, 300};
  blast.setDead(stg::DeadExploding);
  f.Draw();
  std::vector<std::uint32_t> first;
  for (int y = 0; y < 639; y += 7)
    for (int x = 0; x < 639; x += 7) first.push_back(f.window.Pixel(x, y));
  const float back = f.engine.BackLine(), cloud = f.engine.CloudLine();
  for (int i = 0; i < 3; ++i) {
    f.window.Clear(0xFF000000);
    f.engine.DoDraw(f.window);
    std::size_t k = 0;
    for (int y = 0; y < 639; y += 7)
      for (int x = 0; x < 639; x += 7) ASSERT_EQ(f.window.Pixel(x, y), first[k++]) << x << ", " << y;
  }
  EXPECT_EQ(f.engine.BackLine(), back);
  EXPECT_EQ(f.engine.CloudLine(), cloud);
  EXPECT_EQ(enemy.Hitting(), 1.0f);
  EXPECT_EQ(blast.DeadFrame(), 1);
}

TEST(FrameDrawing, WindowPictureKeepsItsLastRowAndColumn) {
  Frame f;
  f.window.Clear(0xFF102030);
  for (int i = 0; i < 3; ++i) f.Draw();
  EXPECT_EQ(f.window.Pixel(639, 100), 0xFF102030u);
  EXPECT_EQ(f.window.Pixel(100, 639), 0xFF102030u);
  EXPECT_NE(f.window.Pixel(638, 638), 0xFF102030u);
  EXPECT_EQ(f.engine.BackLine(), 1278.0f);
  EXPECT_EQ(f.engine.CloudLine(), 1275.0f);
}

// The frame is composed in the window picture itself: every pixel of the
// playfield is drawn anew whatever the picture held, at backdrop lines where
// the backdrop covers it all (no black ground is laid) and where it leaves
// rows partly covered (100.75, between the game's half rows).
TEST(FrameDrawing, EveryPlayfieldPixelIsDrawnAnewWhateverThePictureHeld) {
  for (const float line : {0.0f, 0.5f, 1.0f, 300.5f, 638.5f, 639.0f, 639.5f, 1278.5f, 1279.0f, 100.75f}) {
    SCOPED_TRACE(line);
    Frame f;
    stg::TImgSprite& enemy = *stg::CreateActor("enemy1", f.engine);
    enemy.point() = {100, 560};
    f.engine.setBackLine(line);
    f.engine.DoAnimate();
    TBitmap black(640, 640), garish(640, 640);
    black.Clear(0xFF000000);
    garish.Clear(0xFFFF00FF);
    f.engine.DoDraw(black);
    f.engine.DoDraw(garish);
    for (int y = 0; y < 639; ++y)
      for (int x = 0; x < 639; ++x) ASSERT_EQ(garish.Pixel(x, y), black.Pixel(x, y)) << x << ", " << y;
    EXPECT_EQ(stg::ScrollLayerCovers(stg::FormImg().im_back, line, stg::BackdropOverlap), line != 100.75f);
  }
}

// The score's lettering is kept between frames: a score that changes, and
// changes back, is drawn as a new engine draws it at once.
TEST(FrameDrawing, AScoreThatChangesIsDrawnAsNew) {
  Frame kept;
  kept.Draw();
  for (const std::int32_t score : {120, 130, 1234567890, 120}) {
    SCOPED_TRACE(score);
    kept.engine.setScore(score);
    kept.engine.DoDraw(kept.window);
    Frame fresh;
    fresh.engine.setScore(score);
    fresh.Draw();
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 200; ++x) ASSERT_EQ(kept.window.Pixel(x, y), fresh.window.Pixel(x, y)) << x << ", " << y;
  }
}

}  // namespace

namespace {

// Relative luminance of an sRGB colour, as contrast ratios are defined.
double Luminance(plat::TAlphaColor c) {
  auto lin = [](unsigned v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin((c >> 16) & 0xFF) + 0.7152 * lin((c >> 8) & 0xFF) + 0.0722 * lin(c & 0xFF);
}

// The contrast between a message's letters and their immediate surround
// (the pixels within 3 of a letter pixel that are not letters), over a
// piece of the city.
double MessageContrast(bool outlined, float backLine) {
  TBitmap bmp(stg::PlayfieldSize, stg::PlayfieldSize);
  TCanvas c(bmp);
  stg::DrawScrollLayer(c, stg::FormImg().im_back, backLine, stg::BackdropOverlap);
  stg::DrawScrollLayer(c, stg::FormImg().im_cloud, backLine, 0.0f);
  plat::TTextLayout msg;
  msg.MaxSize = {stg::PlayfieldSize, stg::PlayfieldSize};
  msg.FontSize = stg::hud::MessageFontSize;
  msg.Color = stg::hud::MessageColor;
  msg.HorizontalAlign = plat::TTextAlign::Center;
  msg.VerticalAlign = plat::TTextAlign::Center;
  msg.Text = "Stage1 Clear";
  if (outlined) {
    msg.OutlineWidth = stg::hud::MessageOutline;
    msg.OutlineColor = stg::hud::MessageOutlineColor;
  }
  c.DrawText(msg);
  const int n = stg::PlayfieldSize;
  std::vector<char> letter(static_cast<std::size_t>(n * n));
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) letter[static_cast<std::size_t>(y * n + x)] = (bmp.Pixel(x, y) & 0xFFFFFF) == 0xA52A2A;
  }
  double inside = 0, around = 0;
  long long ins = 0, arounds = 0;
  for (int y = 3; y < n - 3; ++y) {
    for (int x = 3; x < n - 3; ++x) {
      const double l = Luminance(bmp.Pixel(x, y));
      if (letter[static_cast<std::size_t>(y * n + x)]) {
        inside += l;
        ++ins;
        continue;
      }
      bool near = false;
      for (int dy = -3; dy <= 3 && !near; ++dy) {
        for (int dx = -3; dx <= 3 && !near; ++dx) near = letter[static_cast<std::size_t>((y + dy) * n + x + dx)];
      }
      if (near) {
        around += l;
        ++arounds;
      }
    }
  }
  EXPECT_GT(ins, 200) << "the letters were found";
  const double a = inside / static_cast<double>(ins), b = around / static_cast<double>(arounds);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The stage message keeps its words and red-brown, and reads over any part
// of the city: at least 4.5 : 1 against what lies right around its letters,
// where bare letters on the city fall far short.
TEST(RenderHud, TheStageMessageReadsOverAnyPartOfTheCity) {
  for (float line : {0.0f, 300.0f, 700.0f, 1100.0f}) {
    SCOPED_TRACE(line);
    EXPECT_GE(MessageContrast(true, line), 4.5);
    EXPECT_LT(MessageContrast(false, line), 3.0);
  }
}

}  // namespace
