#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>

#include "platform/pictures/canvas.h"
#include "platform/pictures/image_list.h"
#include "platform/text/text_layout.h"

namespace {

using plat::TBitmap;
using plat::TCanvas;
using plat::TCustomImageList;
using plat::TRectF;
using plat::TSpan;
using plat::TTextLayout;
using plat::TTextPicture;

constexpr int kTargetW = 48, kTargetH = 40;  // the picture drawn on
constexpr int kPicW = 24, kPicH = 20;        // the pictures drawn

// A small deterministic noise source, so every run draws the same pixels.
struct Noise {
  std::uint32_t state;
  std::uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 24;
  }
};

std::uint32_t Premultiplied(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
  return a << 24 | pre(r) << 16 | pre(g) << 8 | pre(b);
}

// Strong pixel-to-pixel contrast, so a sample taken from the wrong pixel or
// row, or blended with the wrong weight, shows.
TBitmap OpaqueNoise() {
  TBitmap p(kPicW, kPicH);
  Noise n{7};
  for (int y = 0; y < kPicH; ++y)
    for (int x = 0; x < kPicW; ++x) p.Row(y)[x] = Premultiplied(255, n.Next(), n.Next(), n.Next());
  p.MarkDirty();
  p.RecheckOpaque();
  return p;
}

// A sprite-like picture: transparent, opaque and everything between.
TBitmap TranslucentNoise() {
  TBitmap p(kPicW, kPicH);
  Noise n{11};
  for (int y = 0; y < kPicH; ++y)
    for (int x = 0; x < kPicW; ++x) {
      const std::uint32_t pick = n.Next();
      const std::uint32_t a = pick < 50 ? 0 : pick > 200 ? 255 : n.Next();
      p.Row(y)[x] = Premultiplied(a, n.Next(), n.Next(), n.Next());
    }
  p.MarkDirty();
  p.RecheckOpaque();
  return p;
}

// A gradient with noise on it, partly translucent, so a draw that blends with
// the wrong backdrop pixel or writes where it should not is seen.
TBitmap Backdrop() {
  TBitmap p(kTargetW, kTargetH);
  Noise n{3};
  for (int y = 0; y < kTargetH; ++y)
    for (int x = 0; x < kTargetW; ++x) {
      const std::uint32_t a = x < kTargetW / 2 ? 255 : 120 + static_cast<std::uint32_t>(3 * y);
      p.Row(y)[x] = Premultiplied(a, static_cast<std::uint32_t>(5 * x) + n.Next() % 16,
                                  static_cast<std::uint32_t>(6 * y) + n.Next() % 16, n.Next());
    }
  p.MarkDirty();
  p.RecheckOpaque();
  return p;
}

// As tall as the backdrop's wrap piece must be for Cairo to take its stretch
// for none.
TBitmap TallOpaqueNoise() {
  TBitmap p(kPicW, 8 * kPicH);
  Noise n{13};
  for (int y = 0; y < p.Height(); ++y)
    for (int x = 0; x < kPicW; ++x) p.Row(y)[x] = Premultiplied(255, n.Next(), n.Next(), n.Next());
  p.MarkDirty();
  p.RecheckOpaque();
  return p;
}

enum class Pic { kOpaque, kTranslucent, kTall };

const TBitmap& Picture(Pic which) {
  static const TBitmap o = OpaqueNoise(), t = TranslucentNoise(), tall = TallOpaqueNoise();
  return which == Pic::kOpaque ? o : which == Pic::kTranslucent ? t : tall;
}

// The drawing done with Cairo alone: the source rectangle mapped onto the
// destination by the pattern's matrix, sampled with the filter asked for,
// edges padded, clipped to the destination, painted at the opacity.
void CairoReference(TBitmap& target, const TBitmap& pic, const TRectF& src, const TRectF& dst, float opacity,
                    bool highSpeed) {
  cairo_t* cr = cairo_create(target.Surface());
  cairo_rectangle(cr, dst.Left, dst.Top, dst.Width(), dst.Height());
  cairo_clip(cr);
  cairo_set_source_surface(cr, pic.Surface(), 0, 0);
  cairo_pattern_t* pat = cairo_get_source(cr);
  cairo_matrix_t m;  // destination -> picture
  cairo_matrix_init_translate(&m, src.Left, src.Top);
  cairo_matrix_scale(&m, static_cast<double>(src.Width()) / dst.Width(),
                     static_cast<double>(src.Height()) / dst.Height());
  cairo_matrix_translate(&m, -static_cast<double>(dst.Left), -static_cast<double>(dst.Top));
  cairo_pattern_set_matrix(pat, &m);
  cairo_pattern_set_filter(pat, highSpeed ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
  cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
  cairo_paint_with_alpha(cr, opacity);
  cairo_destroy(cr);
  cairo_surface_flush(target.Surface());
}

// The backdrop's own vertical resampling, worked out in doubles: every
// destination row blends the two picture rows around the point its centre
// maps to (rows beyond the picture repeat its edge row), and a row the
// destination covers partly is mixed with what was there by the part covered.
// This is the measure where Cairo's bilinear filter cannot be: its weights
// are 7-bit, two steps off on this noise in some stretches, and a scale within
// 1/256 of one at a whole-pixel offset it takes for a plain copy and samples
// by nearest. The backdrop's wrap piece, stretched by half a row over hundreds,
// is such a draw; the canvas blends it on purpose, as it blends every other
// position of the backdrop.
void BlendReference(TBitmap& target, const TBitmap& pic, const TRectF& src, const TRectF& dst) {
  const double scale = static_cast<double>(src.Height()) / dst.Height();
  for (int y = 0; y < target.Height(); ++y) {
    const double cover = std::min<double>(y + 1, dst.Bottom) - std::max<double>(y, dst.Top);
    if (cover <= 0) continue;
    const double t = src.Top + (y + 0.5 - dst.Top) * scale - 0.5;
    const double f = t - std::floor(t);
    const int ra = std::clamp(static_cast<int>(std::floor(t)), 0, pic.Height() - 1);
    const int rb = std::clamp(static_cast<int>(std::floor(t)) + 1, 0, pic.Height() - 1);
    for (int x = static_cast<int>(dst.Left); x < static_cast<int>(dst.Right); ++x) {
      const int sx = x - static_cast<int>(dst.Left) + static_cast<int>(src.Left);
      const std::uint32_t a = pic.Row(ra)[sx], b = pic.Row(rb)[sx], d = target.Row(y)[x];
      std::uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const double s = ((a >> shift) & 0xFF) * (1 - f) + ((b >> shift) & 0xFF) * f;
        const double mixed = ((d >> shift) & 0xFF) * (1 - cover) + s * cover;
        out |= static_cast<std::uint32_t>(std::lround(mixed)) << shift;
      }
      target.Row(y)[x] = out;
    }
  }
  target.MarkDirty();
}

// Empty when every channel of every pixel is within one step; otherwise the
// number of pixels that differ and the first of them.
std::string Differences(const TBitmap& got, const TBitmap& want) {
  int bad = 0;
  std::ostringstream first;
  for (int y = 0; y < got.Height(); ++y)
    for (int x = 0; x < got.Width(); ++x) {
      const std::uint32_t g = got.Row(y)[x], w = want.Row(y)[x];
      for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(static_cast<int>((g >> shift) & 0xFF) - static_cast<int>((w >> shift) & 0xFF)) > 1) {
          if (bad++ == 0) first << "first at (" << x << ", " << y << "): 0x" << std::hex << g << " against 0x" << w;
          break;
        }
      }
    }
  if (bad == 0) return {};
  return std::to_string(bad) + " pixels differ, " + first.str();
}

bool SamePixels(const TBitmap& a, const TBitmap& b) {
  for (int y = 0; y < a.Height(); ++y)
    if (!std::equal(a.Row(y), a.Row(y) + a.Width(), b.Row(y))) return false;
  return true;
}

enum class Ref { kCairo, kBlend };

// Each row names the way the canvas takes it today: rows, the one-to-one copy
// of an opaque picture; blit, the direct blend of a small picture at whole
// pixels; resample, the opaque backdrop's vertical blend; Cairo, everything
// else.
TEST(CanvasDrawBitmap, MatchesPlainCairoOnEveryPath) {
  struct Case {
    const char* what;
    Pic pic;
    TRectF src, dst;
    float opacity;
    bool highSpeed;
    Ref ref = Ref::kCairo;
  } cases[] = {
      // rows
      {"copy, whole picture", Pic::kOpaque, {0, 0, 24, 20}, {5, 6, 29, 26}, 1.0f, true},
      {"copy, linear", Pic::kOpaque, {0, 0, 24, 20}, {20, 17, 44, 37}, 1.0f, false},
      {"copy, part of the picture", Pic::kOpaque, {3, 2, 15, 12}, {33, 0, 45, 10}, 1.0f, true},
      {"copy, to the far corner", Pic::kOpaque, {0, 0, 24, 20}, {24, 20, 48, 40}, 1.0f, true},
      // blit
      {"sprite inside", Pic::kTranslucent, {0, 0, 24, 20}, {8, 4, 32, 24}, 1.0f, true},
      {"sprite at 0.6", Pic::kTranslucent, {0, 0, 24, 20}, {8, 4, 32, 24}, 0.6f, true},
      {"opaque at 0.6", Pic::kOpaque, {0, 0, 24, 20}, {8, 4, 32, 24}, 0.6f, true},
      {"sprite, linear", Pic::kTranslucent, {2, 1, 20, 19}, {11, 13, 29, 31}, 1.0f, false},
      {"sprite clipped left", Pic::kTranslucent, {0, 0, 24, 20}, {-7, 9, 17, 29}, 1.0f, true},
      {"sprite clipped right", Pic::kTranslucent, {0, 0, 24, 20}, {30, 9, 54, 29}, 1.0f, true},
      {"sprite clipped top", Pic::kTranslucent, {0, 0, 24, 20}, {12, -5, 36, 15}, 1.0f, true},
      {"sprite clipped bottom", Pic::kTranslucent, {0, 0, 24, 20}, {12, 25, 36, 45}, 1.0f, true},
      {"sprite clipped top-left", Pic::kTranslucent, {0, 0, 24, 20}, {-6, -4, 18, 16}, 1.0f, true},
      {"sprite clipped top-right", Pic::kTranslucent, {0, 0, 24, 20}, {30, -4, 54, 16}, 0.6f, true},
      {"sprite clipped bottom-left", Pic::kTranslucent, {0, 0, 24, 20}, {-6, 25, 18, 45}, 0.6f, true},
      {"sprite clipped bottom-right", Pic::kTranslucent, {0, 0, 24, 20}, {30, 25, 54, 45}, 1.0f, true},
      {"part of a sprite clipped", Pic::kTranslucent, {4, 3, 20, 15}, {-5, 33, 11, 45}, 1.0f, false},
      {"opaque clipped left and top", Pic::kOpaque, {0, 0, 24, 20}, {-3, -3, 21, 17}, 1.0f, true},
      {"opaque clipped right and bottom", Pic::kOpaque, {0, 0, 24, 20}, {40, 35, 64, 55}, 1.0f, true},
      {"sprite wholly left", Pic::kTranslucent, {0, 0, 24, 20}, {-24, 4, 0, 24}, 1.0f, true},
      {"sprite wholly right", Pic::kTranslucent, {0, 0, 24, 20}, {48, 4, 72, 24}, 1.0f, true},
      {"sprite wholly above", Pic::kTranslucent, {0, 0, 24, 20}, {8, -20, 32, 0}, 1.0f, true},
      {"sprite wholly below", Pic::kTranslucent, {0, 0, 24, 20}, {8, 40, 32, 60}, 1.0f, true},
      // resample
      {"half-row shift", Pic::kOpaque, {0, 2.5f, 24, 12.5f}, {4, 3, 28, 13}, 1.0f, false},
      {"fractional top edge", Pic::kOpaque, {0, 0, 24, 10}, {4, 3.25f, 28, 13.25f}, 1.0f, false},
      {"fractional bottom edge", Pic::kOpaque, {0, 0, 24, 19}, {4, 3, 28, 12.5f}, 1.0f, false},
      {"stretched, both edges partial", Pic::kOpaque, {0, 5, 24, 10}, {20, 2.5f, 44, 20.75f}, 1.0f, false, Ref::kBlend},
      {"squashed", Pic::kOpaque, {0, 0, 24, 20}, {4, 1.5f, 28, 11.5f}, 1.0f, false},
      {"reaches above the target", Pic::kOpaque, {0, 0, 24, 20}, {4, -6.5f, 28, 13.5f}, 1.0f, false},
      {"reaches below the target", Pic::kOpaque, {0, 0, 24, 20}, {24, 25.5f, 48, 45.5f}, 1.0f, false},
      {"wholly above the target", Pic::kOpaque, {0, 0, 24, 20}, {4, -20, 28, -2.5f}, 1.0f, false},
      {"wholly below the target", Pic::kOpaque, {0, 0, 24, 20}, {4, 40.5f, 28, 60}, 1.0f, false},
      {"eight rows stretched by half a row", Pic::kOpaque, {0, 12, 24, 20}, {4, 0, 28, 8.5f}, 1.0f, false, Ref::kBlend},
      {"backdrop wrap piece", Pic::kTall, {0, 20, 24, 160}, {4, 0, 28, 140.5f}, 1.0f, false, Ref::kBlend},
      {"half a row over a whole one", Pic::kOpaque, {0, 19.5f, 24, 20}, {4, 30, 28, 31}, 1.0f, false},
      // Cairo
      {"opaque at 0.6, half a row", Pic::kOpaque, {0, 2.5f, 24, 12.5f}, {4, 3, 28, 13}, 0.6f, false},
      {"sprite at half pixels", Pic::kTranslucent, {0, 0, 24, 20}, {10.5f, 6.5f, 34.5f, 26.5f}, 1.0f, false},
      {"sprite stretched, nearest", Pic::kTranslucent, {0, 0, 24, 20}, {-3.5f, 2.25f, 41, 37}, 0.6f, true},
      {"opaque stretched, nearest", Pic::kOpaque, {0, 0, 24, 20}, {2, 2, 38, 32}, 1.0f, true},
      {"opaque stretched both ways, linear", Pic::kOpaque, {0, 0, 24, 20}, {2, 2, 38, 32}, 1.0f, false},
      {"opaque, whole rows past the right edge", Pic::kOpaque, {0, 0, 24, 20}, {30, 3.5f, 54, 13.5f}, 1.0f, false},
      {"sprite partly outside, fractional", Pic::kTranslucent, {0, 0, 24, 20}, {-10.25f, 30.5f, 13.75f, 50.5f}, 1.0f,
       false},
      {"sprite wholly outside, fractional", Pic::kTranslucent, {0, 0, 24, 20}, {48.5f, 1, 72.5f, 21}, 1.0f, false},
  };
  const TBitmap backdrop = Backdrop();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TBitmap& pic = Picture(c.pic);
    ASSERT_EQ(pic.Opaque(), c.pic != Pic::kTranslucent);
    TBitmap got(kTargetW, kTargetH), want(kTargetW, kTargetH);
    for (TBitmap* b : {&got, &want}) {
      cairo_t* cr = cairo_create(b->Surface());
      cairo_set_source_surface(cr, backdrop.Surface(), 0, 0);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_paint(cr);
      cairo_destroy(cr);
      cairo_surface_flush(b->Surface());
    }
    {
      TCanvas canvas(got);
      canvas.DrawBitmap(pic, c.src, c.dst, c.opacity, c.highSpeed);
    }
    if (c.ref == Ref::kCairo) {
      CairoReference(want, pic, c.src, c.dst, c.opacity, c.highSpeed);
    } else {
      BlendReference(want, pic, c.src, c.dst);
    }
    EXPECT_EQ(Differences(got, want), "");
    // A row whose destination misses the target must leave it untouched;
    // every other row must have drawn something, or it tests nothing.
    const bool misses = c.dst.Right <= 0 || c.dst.Left >= kTargetW || c.dst.Bottom <= 0 || c.dst.Top >= kTargetH;
    EXPECT_EQ(SamePixels(got, backdrop), misses);
  }
}

// Rectangles no drawing can mean draw nothing, never overflow a pixel index,
// and leave the canvas drawing as before (a paint Cairo cannot place would
// leave the target picture in an error state that ends all drawing on it).
TEST(CanvasDrawBitmap, RectanglesOutOfReachDrawNothingAndLeaveTheCanvasWorking) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const TRectF good = {0, 0, 8, 8};
  struct Case {
    const char* what;
    TRectF src, dst;
  } cases[] = {
      {"destination a sliver tall", good, {0, 0, 8, 1e-30f}},
      {"destination a sliver wide", good, {0, 0, 1e-30f, 8}},
      {"destination NaN left", good, {kNaN, 0, 8, 8}},
      {"destination NaN top", good, {0, kNaN, 8, 8}},
      {"destination NaN right", good, {0, 0, kNaN, 8}},
      {"destination NaN bottom", good, {0, 0, 8, kNaN}},
      {"destination from minus infinity", good, {-kInf, 0, 8, 8}},
      {"destination to infinity", good, {0, 0, kInf, 8}},
      {"destination from infinity above", good, {0, -kInf, 8, 8}},
      {"destination to infinity below", good, {0, 0, 8, kInf}},
      {"destination from -1e30", good, {-1e30f, 0, 8, 8}},
      {"destination to 1e30", good, {0, 0, 1e30f, 8}},
      {"destination from -1e30 above", good, {0, -1e30f, 8, 8}},
      {"destination to 1e30 below", good, {0, 0, 8, 1e30f}},
      {"destination at 1e30", good, {1e30f, 1e30f, 2e30f, 2e30f}},
      {"source NaN", {0, kNaN, 24, 20}, {0, 0, 24, 20}},
      {"source to infinity", {0, 0, 24, kInf}, {0, 0, 24, 20}},
      {"source from -1e30", {0, -1e30f, 24, 20}, {0, 0, 24, 20}},
      {"source to 1e30", {0, 0, 1e30f, 20}, {0, 0, 24, 20}},
      {"source squeezed 40000 times", {0, 0, 24, 800000}, {0, 0, 24, 20}},
      {"source far below the picture", {0, 100000, 24, 100030}, {0, 0, 48, 40}},
  };
  const TBitmap backdrop = Backdrop();
  TCustomImageList list("noise");
  list.AddSource("noise", OpaqueNoise());
  list.AddFrame("noise", good);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (Pic which : {Pic::kOpaque, Pic::kTranslucent}) {
      for (bool highSpeed : {true, false}) {
        TBitmap pic(kTargetW, kTargetH);
        TCanvas canvas(pic);
        canvas.DrawBitmap(backdrop, {0, 0, kTargetW, kTargetH}, {0, 0, kTargetW, kTargetH}, 1.0f, true);
        canvas.DrawBitmap(Picture(which), c.src, c.dst, 1.0f, highSpeed);
        canvas.DrawBitmap(Picture(which), c.src, c.dst, 0.6f, highSpeed);
        if (c.src == good) {
          EXPECT_FALSE(list.Draw(canvas, c.dst, 0, 1.0f));
        }
        cairo_surface_flush(pic.Surface());
        EXPECT_TRUE(SamePixels(pic, backdrop))
            << (which == Pic::kOpaque ? "opaque" : "translucent") << (highSpeed ? ", nearest" : ", linear");
        // The canvas still draws: a fill over everything shows.
        canvas.FillRect({0, 0, kTargetW, kTargetH}, 0xFF123456, 1.0f);
        cairo_surface_flush(pic.Surface());
        EXPECT_EQ(pic.Pixel(kTargetW - 1, kTargetH - 1), 0xFF123456u);
      }
    }
  }
}

// A layer-like picture: bands of empty rows, runs that start and end at the
// picture's edges, gaps just under and over what the spans bridge, and
// translucent noise, transparent pixels among it, within the runs.
TBitmap Holed(int w, int h) {
  TBitmap p(w, h);
  Noise n{17};
  for (int y = 0; y < h; ++y) {
    if (y % 10 >= 7) continue;  // three empty rows in ten
    for (int x = 0; x < w; ++x) {
      const int band = (x + 3 * y) % 40;
      const bool hole = (band >= 10 && band < 10 + TBitmap::kSpanGap - 1) ||  // bridged
                        (band >= 25 && band < 25 + TBitmap::kSpanGap + 3);    // a run ends
      if (hole) {
        (void)n.Next();
        continue;
      }
      const std::uint32_t a = n.Next() < 60 ? 0 : 30 + n.Next() % 200;
      p.Row(y)[x] = Premultiplied(a, n.Next(), n.Next(), n.Next());
    }
  }
  p.MarkDirty();
  p.RecheckOpaque();
  return p;
}

// The runs cover every pixel that is not the word 0, bridge only gaps
// narrower than kSpanGap, and a wholly transparent row has none.
TEST(BitmapSpans, CoverEveryShownPixelAndBridgeOnlyNarrowGaps) {
  struct Case {
    const char* what;
    std::vector<int> shown;  // columns of a 40-pixel row that are not transparent
    std::vector<TSpan> want;
  } cases[] = {
      {"empty row", {}, {}},
      {"first column alone", {0}, {{0, 1}}},
      {"last column alone", {39}, {{39, 40}}},
      {"whole row", [] { std::vector<int> v; for (int x = 0; x < 40; ++x) v.push_back(x); return v; }(), {{0, 40}}},
      {"gap one under the bridge", {0, 1 + TBitmap::kSpanGap - 1}, {{0, TBitmap::kSpanGap + 1}}},
      {"gap as wide as the bridge",
       {0, 1 + TBitmap::kSpanGap},
       {{0, 1}, {1 + TBitmap::kSpanGap, 2 + TBitmap::kSpanGap}}},
      {"both edges, far apart", {0, 1, 2, 38, 39}, {{0, 3}, {38, 40}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap p(40, 3);
    for (int x : c.shown) p.Row(1)[x] = Premultiplied(1, 0, 0, 0);  // the faintest pixel counts
    p.MarkDirty();
    p.FindSpans();
    ASSERT_TRUE(p.HasSpans());
    EXPECT_TRUE(p.Spans(0).empty());
    EXPECT_TRUE(p.Spans(2).empty());
    const auto got = p.Spans(1);
    ASSERT_EQ(got.size(), c.want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].begin, c.want[i].begin) << i;
      EXPECT_EQ(got[i].end, c.want[i].end) << i;
    }
  }
}

// A picture blended over its spans comes out as the general path draws it,
// to the bit at full opacity, wherever it lands and whatever part of it is
// drawn; below full opacity a large one keeps the general path, and a small
// one comes out as it does without spans.
TEST(BitmapSpans, BlendOverSpansMatchesTheGeneralPathToTheBit) {
  constexpr int kW = 160, kH = 120;  // past what the blit takes without spans
  static_assert(kW * kH > 128 * 128);
  TBitmap backdrop(kW + 40, kH + 40);
  {
    Noise n{5};
    for (int y = 0; y < backdrop.Height(); ++y)
      for (int x = 0; x < backdrop.Width(); ++x) backdrop.Row(y)[x] = Premultiplied(255, n.Next(), n.Next(), n.Next());
    backdrop.MarkDirty();
    backdrop.RecheckOpaque();
  }
  TBitmap holed = Holed(kW, kH);
  holed.FindSpans();
  const TBitmap plain = Holed(kW, kH);  // the same pixels, no spans
  ASSERT_TRUE(holed.HasSpans());
  ASSERT_FALSE(plain.HasSpans());
  const float W = kW, H = kH;
  struct Case {
    const char* what;
    TRectF src, dst;
    float opacity;
  } cases[] = {
      {"whole, inside", {0, 0, W, H}, {20, 20, W + 20, H + 20}, 1.0f},
      {"clipped left and top", {0, 0, W, H}, {-37, -13, W - 37, H - 13}, 1.0f},
      {"clipped right and bottom", {0, 0, W, H}, {71, 59, W + 71, H + 59}, 1.0f},
      {"part starting and ending inside runs", {13, 5, 147, 111}, {3, 9, 137, 115}, 1.0f},
      {"a wrap piece: the picture's lower rows on top", {0, 80, W, H}, {20, 0, W + 20, 40}, 1.0f},
      // Where the blit's opacity rounds to another step than Cairo's.
      {"whole, at 0.3", {0, 0, W, H}, {20, 20, W + 20, H + 20}, 0.3f},
      {"clipped, at 0.3", {0, 0, W, H}, {-37, 59, W - 37, H + 59}, 0.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap got(backdrop.Width(), backdrop.Height()), want(backdrop.Width(), backdrop.Height());
    for (TBitmap* b : {&got, &want}) {
      TCanvas canvas(*b);
      canvas.DrawBitmap(backdrop, {0, 0, W + 40, H + 40}, {0, 0, W + 40, H + 40}, 1.0f, true);
    }
    {
      TCanvas canvas(got);
      canvas.DrawBitmap(holed, c.src, c.dst, c.opacity, false);
    }
    CairoReference(want, plain, c.src, c.dst, c.opacity, false);
    EXPECT_TRUE(SamePixels(got, want)) << Differences(got, want);
    EXPECT_FALSE(SamePixels(got, backdrop)) << "nothing was drawn";
  }
  // Small pictures take the blit with or without spans, at any opacity.
  TBitmap small = Holed(kPicW, kPicH), smallPlain = Holed(kPicW, kPicH);
  small.FindSpans();
  for (const float opacity : {1.0f, 0.3f}) {
    for (const TRectF& dst : {TRectF{-5, 3, kPicW - 5, kPicH + 3}, TRectF{30, 25, kPicW + 30, kPicH + 25}}) {
      TBitmap got(kTargetW, kTargetH), want(kTargetW, kTargetH);
      for (auto [into, pic] : {std::pair{&got, &small}, std::pair{&want, &smallPlain}}) {
        TCanvas canvas(*into);
        canvas.DrawBitmap(Backdrop(), {0, 0, kTargetW, kTargetH}, {0, 0, kTargetW, kTargetH}, 1.0f, true);
        canvas.DrawBitmap(*pic, {0, 0, kPicW, kPicH}, dst, opacity, true);
      }
      EXPECT_TRUE(SamePixels(got, want)) << opacity << " at " << dst.Left << ", " << dst.Top;
    }
  }
}

// Spans found once must not outlive the pixels they were found in: each way
// of changing a picture forgets them, and its next blend shows the change
// (here, a pixel in a row that was empty).
TEST(BitmapSpans, AnyChangeOfThePixelsForgetsThem) {
  struct Case {
    const char* what;
    void (*change)(TBitmap&);
  } cases[] = {
      {"written through Row", [](TBitmap& p) { p.Row(8)[5] = 0xFFFF0000u; p.MarkDirty(); }},
      {"drawn on by a canvas", [](TBitmap& p) { TCanvas(p).FillRect({5, 8, 6, 9}, 0xFFFF0000u, 1.0f); }},
      {"cleared", [](TBitmap& p) { p.Clear(0xFFFF0000u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap pic = Holed(kPicW, kPicH);
    pic.FindSpans();
    ASSERT_TRUE(pic.Spans(8).empty()) << "row 8 of the picture starts empty";
    c.change(pic);
    EXPECT_FALSE(pic.HasSpans());
    TBitmap target(kTargetW, kTargetH);
    TCanvas(target).DrawBitmap(pic, {0, 0, kPicW, kPicH}, {0, 0, kPicW, kPicH}, 1.0f, true);
    EXPECT_EQ(target.Pixel(5, 8), 0xFFFF0000u);
  }
}

// A picture's half rows make a half-row draw a copy of the very pixels the
// blend gives, for every draw the backdrop makes (a half-row offset, whole,
// at the picture's last rows, a stretched wrap piece); a change of the
// pixels forgets them.
TEST(BitmapHalfRows, AHalfRowDrawIsTheBlendToTheBit) {
  struct Case {
    const char* what;
    TRectF src, dst;
  } cases[] = {
      {"half a row down", {0, 20.5f, 24, 60.5f}, {0, 0, 24, 40}},
      {"whole rows", {0, 20, 24, 60}, {0, 0, 24, 40}},
      {"to the last row", {0, 140.5f, 24, 160}, {0, 0, 24, 19.5f}},
      {"a stretched wrap piece", {0, 20, 24, 160}, {4, 0, 28, 140.5f}},
  };
  TBitmap kept = TallOpaqueNoise();
  TCanvas::KeepHalfRows(kept);
  ASSERT_TRUE(kept.HasHalfRows());
  const TBitmap& plain = Picture(Pic::kTall);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap got(kTargetW, kTargetH), want(kTargetW, kTargetH);
    TCanvas(got).DrawBitmap(kept, c.src, c.dst, 1.0f, false);
    TCanvas(want).DrawBitmap(plain, c.src, c.dst, 1.0f, false);
    EXPECT_TRUE(SamePixels(got, want)) << Differences(got, want);
  }
  kept.Row(21)[3] = 0xFFFF0000u;
  kept.MarkDirty();
  EXPECT_FALSE(kept.HasHalfRows());
}

// A picture keeps its half rows and spans when it is moved, as a picture
// decoded on first use is moved into its holder.
TEST(BitmapHalfRows, AMovedPictureKeepsThem) {
  TBitmap kept = TallOpaqueNoise();
  TCanvas::KeepHalfRows(kept);
  kept.FindSpans();
  const std::uint32_t half = kept.HalfRow(20)[5];
  TBitmap moved(std::move(kept));
  ASSERT_TRUE(moved.HasHalfRows());
  EXPECT_EQ(moved.HalfRow(20)[5], half);
  EXPECT_TRUE(moved.HasSpans());
  TBitmap assigned(1, 1);
  assigned = std::move(moved);
  ASSERT_TRUE(assigned.HasHalfRows());
  EXPECT_EQ(assigned.HalfRow(20)[5], half);
  EXPECT_TRUE(assigned.HasSpans());
}

// A canvas limited to the top-left of its picture draws there as an
// unlimited one does, on every path, and leaves everything else as it was;
// a fill over all of it does not make the picture opaque.
TEST(CanvasLimit, DrawsOnlyInsideItsPartOnEveryPath) {
  constexpr int kW = 37, kH = 31;  // the part drawn in
  struct Case {
    const char* what;
    void (*draw)(TCanvas&);
  } cases[] = {
      {"rows", [](TCanvas& c) { c.DrawBitmap(Picture(Pic::kOpaque), {0, 0, 24, 20}, {20, 17, 44, 37}, 1.0f, true); }},
      {"blit",
       [](TCanvas& c) { c.DrawBitmap(Picture(Pic::kTranslucent), {0, 0, 24, 20}, {25, 20, 49, 40}, 0.6f, true); }},
      {"spans", [](TCanvas& c) {
         static const TBitmap holed = [] { TBitmap p = Holed(200, 100); p.FindSpans(); return p; }();
         c.DrawBitmap(holed, {0, 0, 200, 100}, {-150, -60, 50, 40}, 1.0f, false);
       }},
      {"resample",
       [](TCanvas& c) { c.DrawBitmap(Picture(Pic::kTall), {0, 20, 24, 160}, {5, 0, 29, 40.5f}, 1.0f, false); }},
      {"Cairo",
       [](TCanvas& c) {
         c.DrawBitmap(Picture(Pic::kTranslucent), {0, 0, 24, 20}, {10.5f, 6.5f, 54, 46}, 1.0f, false);
       }},
      {"fill", [](TCanvas& c) { c.FillRect({0, 0, kTargetW, kTargetH}, 0xFF000000, 1.0f); }},
      {"outline", [](TCanvas& c) { c.DrawRectOutline({30.5f, 25.5f, 60, 60}, 0xFFFFFFFF, 3.0f, 1.0f); }},
      {"glow", [](TCanvas& c) { c.FillGlow({36, 30}, 12, 0xFFFFFF00, 1.0f); }},
      {"text", [](TCanvas& c) {
         TTextLayout t;
         t.TopLeft = {20, 18};
         t.FontSize = 20;
         t.Color = 0xFF00FFFF;
         t.Text = "Wide";
         c.DrawText(t);
       }},
  };
  const TBitmap backdrop = Backdrop();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap limited(kTargetW, kTargetH), full(kTargetW, kTargetH);
    for (TBitmap* b : {&limited, &full}) {
      TCanvas(*b).DrawBitmap(backdrop, {0, 0, kTargetW, kTargetH}, {0, 0, kTargetW, kTargetH}, 1.0f, true);
    }
    {
      TCanvas canvas(limited, kW, kH);
      c.draw(canvas);
    }
    {
      TCanvas canvas(full);
      c.draw(canvas);
    }
    cairo_surface_flush(limited.Surface());
    cairo_surface_flush(full.Surface());
    int inside = 0;
    for (int y = 0; y < kTargetH; ++y)
      for (int x = 0; x < kTargetW; ++x) {
        const bool in = x < kW && y < kH;
        const std::uint32_t want = in ? full.Row(y)[x] : backdrop.Row(y)[x];
        ASSERT_EQ(limited.Row(y)[x], want) << x << ", " << y;
        inside += in && full.Row(y)[x] != backdrop.Row(y)[x];
      }
    EXPECT_GT(inside, 0) << "nothing was drawn inside";
    bool reachesOut = false;  // or the case proves nothing about the limit
    for (int y = 0; y < kTargetH; ++y)
      for (int x = 0; x < kTargetW; ++x) reachesOut |= !(x < kW && y < kH) && full.Row(y)[x] != backdrop.Row(y)[x];
    EXPECT_TRUE(reachesOut);
  }
  TBitmap blank(kTargetW, kTargetH);
  TCanvas(blank, kW, kH).FillRect({0, 0, kTargetW, kTargetH}, 0xFF000000, 1.0f);
  EXPECT_FALSE(blank.Opaque()) << "its last rows and columns are still transparent";
}

// A kept text is blended exactly as drawing it anew: over a noisy ground,
// through one keeper whose layout changes in text, colour and place, on a
// limited canvas the text crosses, partly off the picture, and for a text
// with none at all. An outlined text is within one step of a channel.
TEST(TextPicture, DrawsWhatDrawingTheTextDoesAsItsLayoutChanges) {
  TTextLayout score;
  score.MaxSize = {160, 20};
  score.FontSize = 20;
  score.Color = 0xFF00FFFF;
  score.HorizontalAlign = plat::TTextAlign::Trailing;
  score.VerticalAlign = plat::TTextAlign::Center;
  score.FontFamily = plat::kScoreFamily;
  const auto with = [&score](const char* text, auto change) {
    TTextLayout t = score;
    t.Text = text;
    change(t);
    return t;
  };
  const auto same = [](TTextLayout&) {};
  struct Case {
    const char* what;
    TTextLayout layout;
    int limit;  // the canvas's part, square
  } cases[] = {
      {"score", with("Score       120", same), 200},
      {"the same again", with("Score       120", same), 200},
      {"score changed", with("Score       130", same), 200},
      {"another colour", with("Score       130", [](TTextLayout& t) { t.Color = 0xFFFF8000; }), 200},
      {"moved by a fraction", with("Score       130", [](TTextLayout& t) { t.TopLeft = {3.25f, 7.5f}; }), 200},
      {"crossing the canvas's limit", with("Score 987654321", same), 120},
      {"partly above and left of the picture",
       with("Score 987654321", [](TTextLayout& t) { t.TopLeft = {-40, -9}; }),
       200},
      {"spaces only", with("      ", same), 200},
      {"nothing", with("", same), 200},
      {"outlined", with("Stage 2", [](TTextLayout& t) { t.OutlineWidth = 3; t.OutlineColor = 0xFFFFF3E0; }), 200},
      {"back to the score", with("Score       120", same), 200},
  };
  TBitmap ground(200, 40);
  {
    Noise n{23};
    for (int y = 0; y < ground.Height(); ++y)
      for (int x = 0; x < ground.Width(); ++x) ground.Row(y)[x] = Premultiplied(255, n.Next(), n.Next(), n.Next());
    ground.MarkDirty();
    ground.RecheckOpaque();
  }
  TTextPicture kept;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap got(200, 40), want(200, 40);
    for (TBitmap* b : {&got, &want}) TCanvas(*b).DrawBitmap(ground, {0, 0, 200, 40}, {0, 0, 200, 40}, 1.0f, true);
    {
      TCanvas canvas(got, c.limit, c.limit);
      kept.Draw(canvas, c.layout);
    }
    {
      TCanvas canvas(want, c.limit, c.limit);
      canvas.DrawText(c.layout);
    }
    if (c.layout.OutlineWidth > 0) {
      EXPECT_EQ(Differences(got, want), "");
      EXPECT_FALSE(SamePixels(got, ground)) << "nothing drawn";
    } else {
      EXPECT_TRUE(SamePixels(got, want)) << Differences(got, want);
    }
  }
}

}  // namespace
