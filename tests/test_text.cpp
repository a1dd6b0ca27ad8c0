#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/pictures/bitmap.h"
#include "platform/pictures/canvas.h"
#include "platform/text/text_layout.h"

namespace {

using plat::TBitmap;
using plat::TCanvas;
using plat::TTextAlign;
using plat::TTextLayout;

// The game's texts as its screens draw them, each in a picture of its own
// over an opaque ground (so that a PNG keeps its pixels exactly).
struct Sample {
  const char* name;  // of its reference picture under tests/data/text/
  int width, height;
  TTextLayout layout;
};

TTextLayout Text(const char* text, const char* family, float size, plat::TAlphaColor color, plat::TRectF box,
                 TTextAlign align) {
  TTextLayout t;
  t.Text = text;
  t.FontFamily = family;
  t.FontSize = size;
  t.Color = color;
  t.TopLeft = {box.Left, box.Top};
  t.MaxSize = {box.Width(), box.Height()};
  t.HorizontalAlign = align;
  t.VerticalAlign = TTextAlign::Center;
  return t;
}

std::vector<Sample> Samples() {
  const char* sans = TTextLayout::kDefaultFamily;
  const char* gothic = plat::kScoreFamily;
  TTextLayout message = Text("Stage 1", sans, 30, 0xFFA52A2A, {0, 0, 240, 60}, TTextAlign::Center);
  message.OutlineWidth = 3;
  message.OutlineColor = 0xFFFFF3E0;
  return {
      {"high_scores", 240, 30, Text("HIGH SCORES", gothic, 17, 0xFFFFD75A, {0, 4, 240, 26}, TTextAlign::Center)},
      {"score_row", 240, 30, Text("1.  123450  ST 3", gothic, 17, 0xFF00FFFF, {4, 4, 236, 26}, TTextAlign::Leading)},
      {"hud_score", 170, 24, Text("Score    1234560", gothic, 20, 0xFF00FFFF, {0, 0, 160, 20}, TTextAlign::Trailing)},
      {"stage_message", 240, 60, message},
      {"game_over", 400, 80, Text("GAME OVER", gothic, 64, 0xFFFF5A3C, {0, 7, 400, 73}, TTextAlign::Center)},
      {"paused", 240, 72, Text("Paused", sans, 52, 0xFFFFFFFF, {0, 1, 240, 71}, TTextAlign::Center)},
      {"game_over_score", 260, 34, Text("Score 1234560", gothic, 26, 0xFF00FFFF, {0, 1, 260, 33}, TTextAlign::Center)},
      {"menu_title", 240, 50, Text("Options", sans, 34, 0xFFFFFFFF, {0, 8, 240, 42}, TTextAlign::Center)},
      {"menu_item", 300, 34, Text("Practice: stage 2", sans, 21, 0xFFFFD75A, {28, 0, 272, 34}, TTextAlign::Leading)},
      {"menu_hint", 460, 30,
       Text("\u2191\u2193 choose \u00b7 Enter: take \u00b7 P / Esc: resume", sans, 16, 0xFFB8D8E8, {0, 0, 460, 30},
            TTextAlign::Center)},
  };
}

constexpr plat::TAlphaColor kGround = 0xFF102038;

TBitmap Draw(const Sample& s) {
  TBitmap pic(s.width, s.height);
  TCanvas c(pic);
  c.FillRect({0, 0, static_cast<float>(s.width), static_cast<float>(s.height)}, kGround, 1.0f);
  c.DrawText(s.layout);
  return pic;
}

std::string ReferencePath(const std::string& dir, const Sample& s) { return dir + "/" + s.name + ".png"; }

// The box of the pixels that differ from the ground: left, top, right, bottom
// (inclusive); left > right when there are none.
struct Box {
  int left, top, right, bottom;
};
Box InkOf(const TBitmap& pic) {
  Box b{pic.Width(), pic.Height(), -1, -1};
  for (int y = 0; y < pic.Height(); ++y)
    for (int x = 0; x < pic.Width(); ++x)
      if (pic.Pixel(x, y) != kGround) {
        b.left = std::min(b.left, x), b.right = std::max(b.right, x);
        b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
      }
  return b;
}

// Mean absolute difference of the colour channels over the whole picture,
// and over the text's own pixels (those not ground in either picture).
struct Difference {
  double mean = 0, meanOverText = 0;
};
Difference Compare(const TBitmap& a, const TBitmap& b) {
  double sum = 0, textSum = 0;
  long textPixels = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const std::uint32_t p = a.Pixel(x, y), q = b.Pixel(x, y);
      double d = 0;
      for (int shift : {16, 8, 0}) d += std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF));
      sum += d / 3;
      if (p != kGround || q != kGround) textSum += d / 3, ++textPixels;
    }
  return {sum / (a.Width() * a.Height()), textPixels ? textSum / static_cast<double>(textPixels) : 0};
}

// The game's texts drawn by this build's text engine against pictures the
// Pango engine drew. The engines rasterise a little differently, so the
// comparison is loose, yet a wrong size, baseline, alignment, font or a
// missing outline lands far outside it: the ink box within a pixel on each
// side, and the colours within a few steps on average.
// SKYLANCE_TEXT_REFERENCES=DIR writes this build's pictures to DIR instead.
TEST(TextEngine, DrawsTheGameTextsAsTheReferencePictures) {
  constexpr int kInkSlack = 1;            // pixels, each edge of the ink box
  constexpr double kMeanLimit = 2.0;      // channel steps, whole picture
  constexpr double kTextMeanLimit = 12.0; // channel steps, over the text's pixels
  if (const char* dir = std::getenv("SKYLANCE_TEXT_REFERENCES")) {
    for (const Sample& s : Samples()) {
      TBitmap pic = Draw(s);
      ASSERT_EQ(cairo_surface_write_to_png(pic.Surface(), ReferencePath(dir, s).c_str()), CAIRO_STATUS_SUCCESS);
    }
    GTEST_SKIP() << "references written to " << dir;
  }
  for (const Sample& s : Samples()) {
    SCOPED_TRACE(s.name);
    const std::string path = ReferencePath(SKYLANCE_TEST_DATA "/text", s);
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const std::vector<std::uint8_t> png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const TBitmap want = TBitmap::DecodePng(png, path);
    const TBitmap got = Draw(s);
    ASSERT_EQ(got.Width(), want.Width());
    ASSERT_EQ(got.Height(), want.Height());
    const Box g = InkOf(got), w = InkOf(want);
    ASSERT_LE(w.left, w.right) << "the reference shows no text";
    EXPECT_NEAR(g.left, w.left, kInkSlack);
    EXPECT_NEAR(g.top, w.top, kInkSlack);
    EXPECT_NEAR(g.right, w.right, kInkSlack);
    EXPECT_NEAR(g.bottom, w.bottom, kInkSlack);
    const Difference d = Compare(got, want);
    EXPECT_LE(d.mean, kMeanLimit);
    EXPECT_LE(d.meanOverText, kTextMeanLimit);
    std::printf("%-14s ink %d,%d..%d,%d (reference %d,%d..%d,%d)  mean difference %.3f, over the text %.2f\n", s.name,
                g.left, g.top, g.right, g.bottom, w.left, w.top, w.right, w.bottom, d.mean, d.meanOverText);
  }
}

// Lines: a line break starts a line below, and word wrap keeps every line
// inside the box's width, breaking between words.
TEST(TextEngine, LinesBreakAtNewlinesAndWrapInsideTheWidth) {
  TTextLayout one;
  one.FontSize = 20;
  one.Text = "Skylance shoots";
  const plat::TPointF single = one.TextSize();
  struct Case {
    const char* what;
    const char* text;
    bool wrap;
    float width;
    int lines;  // 0: several
  } cases[] = {
      {"one line", "Skylance shoots", false, 640, 1},
      {"a line break", "Skylance\nshoots", false, 640, 2},
      {"two line breaks", "Sky\nlance\nshoots", false, 640, 3},
      {"wrapped between the words", "Skylance shoots", true, single.X - 10, 2},
      {"room enough: not wrapped", "Skylance shoots", true, single.X + 10, 1},
      {"a word wider than the box", "Skylance", true, 30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTextLayout t = one;
    t.Text = c.text;
    t.WordWrap = c.wrap;
    t.MaxSize = {c.width, 640};
    const plat::TPointF size = t.TextSize();
    if (c.lines > 0) {
      EXPECT_NEAR(size.Y, single.Y * static_cast<float>(c.lines), 0.5f);
    } else {
      EXPECT_GE(size.Y, 2 * single.Y - 0.5f);
    }
    if (c.wrap) {
      EXPECT_LE(size.X, c.width);
    }
    if (c.lines != 1) {
      EXPECT_LT(size.X, single.X);
    }
  }
}

}  // namespace
