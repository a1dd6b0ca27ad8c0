/*
 * Checks font lookup by family name, and that a font added from memory draws like the installed
 * one. Text is drawn on a small bitmap and its non-zero pixels are counted, so renderings are
 * compared by amount of ink, not by position.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/pictures/bitmap.h"
#include "platform/pictures/canvas.h"
#include "platform/text/font_source.h"
#include "platform/text/text_layout.h"

namespace {

using plat::FindFontFile;
using plat::TTextLayout;

// Gives an empty vector when the lookup finds nothing, which the caller must rule out before using
// the bytes.
std::vector<unsigned char> DefaultFontBytes() {
  const auto font = FindFontFile(TTextLayout::kDefaultFamily);
  return font ? font->bytes : std::vector<unsigned char>{};
}

// How many pixels a text leaves on a transparent picture.
int InkedPixels(const std::string& family) {
  TTextLayout t;
  t.FontFamily = family;
  t.FontSize = 20;
  t.Text = "Stage 1";
  plat::TBitmap pic(120, 30);
  {
    // The inner scope ends the canvas before the pixels are read.
    plat::TCanvas c(pic);
    c.DrawText(t);
  }
  int inked = 0;
  // A faint edge pixel adds 1, just as a solid one does.
  for (int y = 0; y < pic.Height(); ++y)
    for (int x = 0; x < pic.Width(); ++x) inked += pic.Pixel(x, y) != 0;
  return inked;
}

TEST(FontSource, FindsTheInstalledFaceOrTheNearestOne) {
  const auto installed = FindFontFile(TTextLayout::kDefaultFamily);
  ASSERT_NE(installed, nullptr);
  EXPECT_TRUE(installed->exact);
  EXPECT_GT(installed->bytes.size(), 1000u);
  const auto nearest = FindFontFile("No Such Face 42");
  ASSERT_NE(nearest, nullptr);
  EXPECT_FALSE(nearest->exact);
  // Compares the pointers, not the bytes: a repeated lookup must return the very same object.
  EXPECT_EQ(FindFontFile("No Such Face 42"), nearest) << "read once";
}

// A font handed in from memory draws as the installed file does, and bytes
// that are no font draw nothing and harm nothing.
TEST(FontSource, BuiltInFontsDrawAndBrokenOnesDrawNothing) {
  const std::vector<unsigned char> bytes = DefaultFontBytes();
  ASSERT_FALSE(bytes.empty());
  plat::AddFont("Built In Sans", bytes);
  const std::vector<unsigned char> junk(200, 0x5A);
  plat::AddFont("Broken Sans", junk);
  std::vector<std::string> told;
  // Must be in place before the first drawing, or earlier reports would be missed.
  TTextLayout::ScopedReports reports([&](std::string_view line) { told.emplace_back(line); });
  struct Case {
    const char* family;
    bool draws;
  } cases[] = {{"Built In Sans", true}, {"Broken Sans", false}};
  const int reference = InkedPixels(TTextLayout::kDefaultFamily);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    // Holds for the junk bytes too: exact speaks of the family name, not of whether the font can
    // be drawn.
    EXPECT_TRUE(FindFontFile(c.family)->exact);
    EXPECT_EQ(InkedPixels(c.family), c.draws ? reference : 0);
  }
  EXPECT_TRUE(told.empty()) << "both families are present";
}

}  // namespace
