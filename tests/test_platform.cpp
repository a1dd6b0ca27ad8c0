#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pictures/canvas.h"
#include "platform/system/printable.h"
#include "platform/text/text_layout.h"
#include "support/charset.h"

namespace {

using plat::TBitmap;
using plat::TCanvas;
using plat::TTextAlign;
using plat::TTextLayout;

using testsupport::ShownCharsetFor;

std::uint32_t Red(std::uint32_t argb) { return (argb >> 16) & 0xFF; }
std::uint32_t Alpha(std::uint32_t argb) { return argb >> 24; }

TEST(Canvas, FillHonoursOpacityAndFractionalEdges) {
  TBitmap pic(20, 20);
  {
    TCanvas c(pic);
    c.FillRect({0, 0, 20, 20}, 0xFF000000, 1.0f);
    c.FillRect({2, 2, 10.5f, 10}, 0xFFFF0000, 0.5f);
  }
  EXPECT_NEAR(Red(pic.Pixel(5, 5)), 128, 1);
  EXPECT_NEAR(Red(pic.Pixel(10, 5)), 64, 1);  // half covered
  EXPECT_EQ(Red(pic.Pixel(11, 5)), 0u);
  EXPECT_EQ(Alpha(pic.Pixel(11, 5)), 255u);
  EXPECT_TRUE(pic.Opaque());
}

// A picture whose rows are red 0, 10, 20, ... lets a test read which source
// row landed where.
TBitmap Ramp(int w, int h) {
  TBitmap p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.Row(y)[x] = 0xFF000000u | static_cast<std::uint32_t>(10 * y) << 16;
  p.MarkDirty();
  p.RecheckOpaque();
  return p;
}

TEST(Canvas, DrawBitmapCopiesAndStretchesRows) {
  TBitmap src = Ramp(8, 20);
  TBitmap dst(8, 20);
  {
    TCanvas c(dst);
    c.FillRect({0, 0, 8, 20}, 0xFF000000, 1.0f);
    // Rows 5..9 one to one at 0..4 (a whole-pixel copy).
    c.DrawBitmap(src, {0, 5, 8, 10}, {0, 0, 8, 5}, 1.0f, true);
    // Rows 10..11 stretched twice as tall with nearest sampling over 10..13.
    c.DrawBitmap(src, {0, 10, 8, 12}, {0, 10, 8, 14}, 1.0f, true);
  }
  for (int y = 0; y < 5; ++y) EXPECT_EQ(Red(dst.Pixel(3, y)), 10u * static_cast<unsigned>(y + 5)) << y;
  EXPECT_EQ(Red(dst.Pixel(3, 10)), 100u);
  EXPECT_EQ(Red(dst.Pixel(3, 11)), 100u);
  EXPECT_EQ(Red(dst.Pixel(3, 12)), 110u);
  EXPECT_EQ(Red(dst.Pixel(3, 13)), 110u);
  EXPECT_EQ(Red(dst.Pixel(3, 14)), 0u);
}

TEST(Canvas, LinearSamplingBlendsHalfPixelPositions) {
  TBitmap src = Ramp(8, 20);
  TBitmap dst(8, 8);
  {
    TCanvas c(dst);
    c.FillRect({0, 0, 8, 8}, 0xFF000000, 1.0f);
    c.DrawBitmap(src, {0, 4.5f, 8, 8.5f}, {0, 0, 8, 4}, 1.0f, false);
  }
  // Destination row 0 samples source row 5 at half a pixel: between 40 and 50.
  EXPECT_NEAR(Red(dst.Pixel(3, 0)), 45, 1);
  EXPECT_NEAR(Red(dst.Pixel(3, 2)), 65, 1);
}

TEST(Canvas, EmptyRectanglesDrawNothing) {
  TBitmap src = Ramp(8, 8);
  TBitmap dst(8, 8);
  TCanvas c(dst);
  c.DrawBitmap(src, {0, 0, 8, 0}, {0, 0, 8, 8}, 1.0f, false);
  c.DrawBitmap(src, {0, 0, 8, 8}, {0, 3, 8, 3}, 1.0f, false);
  c.FillRect({0, 0, 0, 8}, 0xFFFFFFFF, 1.0f);
  EXPECT_EQ(dst.Pixel(3, 3), 0u);
}

TEST(TextLayout, GothicFamilyResolvesToIpaGothicAndDefaultIsDejaVu) {
  EXPECT_EQ(TTextLayout::ResolveFamily("\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF"),
            "IPAGothic");
  EXPECT_EQ(TTextLayout().FontFamily, "DejaVu Sans");
  EXPECT_EQ(TTextLayout::ResolveFamily("DejaVu Sans"), "DejaVu Sans");
}

TEST(TextLayout, MissingFamilyWarnsOnceThenDrawsWithTheNearest) {
  std::vector<std::string> told;
  TTextLayout::ScopedReports reports([&](std::string_view line) { told.emplace_back(line); });
  EXPECT_EQ(TTextLayout::ResolveFamily("No Such Face 42"), "No Such Face 42");
  TTextLayout t;
  t.FontFamily = "No Such Face 42";
  t.FontSize = 20;
  t.Text = "abc";
  EXPECT_GT(t.TextSize().X, 10.0f);
  EXPECT_EQ(told, std::vector<std::string>{
                      "font family \"No Such Face 42\" is not installed; using the nearest match"});
  {
    TTextLayout::ScopedReports inner([&](std::string_view line) { told.emplace_back(line); });
    EXPECT_GT(t.TextSize().X, 10.0f);  // a sink of its own hears it again
  }
  EXPECT_EQ(told.size(), 2u);
  EXPECT_GT(t.TextSize().X, 10.0f);
  EXPECT_EQ(told.size(), 2u);
}

TEST(TextLayout, TrailingAlignmentEndsTextAtTheBoxRightEdge) {
  TBitmap pic(200, 40);
  TTextLayout t;
  t.TopLeft = {0, 0};
  t.MaxSize = {160, 20};
  t.FontFamily = "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";
  t.FontSize = 20;
  t.Color = 0xFF00FFFF;
  t.HorizontalAlign = TTextAlign::Trailing;
  t.VerticalAlign = TTextAlign::Center;
  t.Text = "Score         0";
  {
    TCanvas c(pic);
    c.DrawText(t);
  }
  int right = -1, left = 1000;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x)
      if (Alpha(pic.Pixel(x, y)) > 64) right = std::max(right, x), left = std::min(left, x);
  EXPECT_GT(right, 148);
  EXPECT_LT(right, 160);
  // Half-width glyphs: 15 characters of 10 pixels end at 160, start near 10.
  EXPECT_GE(left, 5);
  EXPECT_LT(left, 20);
}

// What a message quotes stays inert on a terminal and cannot be mistaken for
// the message's own punctuation; the plain form differs only in the quotes.
TEST(Printable, QuotedTextIsInertAndEndsWhereItSeems) {
  const ShownCharsetFor ascii(plat::Charset::Ascii);
  // Built by append: GCC 12 at -O1 takes "\"" + std::string(40, 'z') for
  // a copy past the end of a string and warns (-Warray-bounds).
  const auto joined = [](std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& p : parts) out.append(p);
    return out;
  };
  const std::string z40(40, 'z');
  struct Case {
    std::string text;
    std::string printable;
    std::string quoted;
  } cases[] = {
      {"Space", "Space", "\"Space\""},
      {"", "", "\"\""},
      {"a\"b", "a\"b", "\"a\\\"b\""},
      {"\\x1b", "\\x1b", "\"\\\\x1b\""},
      {"\x1b[2J\x7f", "\\x1b[2J\\x7f", "\"\\x1b[2J\\x7f\""},
      {std::string("up\0down", 7), "up\\x00down", "\"up\\x00down\""},
      {"\xc3\xa9t\xc3\xa9", "\\xc3\\xa9t\\xc3\\xa9", "\"\\xc3\\xa9t\\xc3\\xa9\""},
      {z40, z40, joined({"\"", z40, "\""})},
      {std::string(41, 'z'), joined({z40, "..."}), joined({"\"", z40, "...\""})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::Printable(c.text), c.printable) << c.quoted;
    EXPECT_EQ(plat::Quoted(c.text), c.quoted) << c.quoted;
  }
  EXPECT_EQ(plat::Quoted("abcdef", 3), "\"abc...\"");
}

// A UTF-8 terminal shows a player's words as they were written, while
// anything a terminal acts on stays escaped: C0 and C1 controls, DEL, and
// bytes that are not well-formed UTF-8 (which a terminal might decode into a
// control). A character is never cut in half.
TEST(Printable, Utf8TerminalsSeeCharactersButNoControls) {
  const ShownCharsetFor utf8(plat::Charset::Utf8);
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
    std::size_t maxBytes = plat::kShownBytes;
  } cases[] = {
      {"two-byte characters", "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
      {"three and four bytes", "\xe2\x86\x91 \xf0\x9f\x9a\x80", "\xe2\x86\x91 \xf0\x9f\x9a\x80"},
      {"the last character, U+10FFFF", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
      {"U+00A0, the first past C1", "\xc2\xa0", "\xc2\xa0"},
      {"C0 controls and DEL", "\x1b[2J\x7f\t", "\\x1b[2J\\x7f\\x09"},
      {"C1 controls: NEL, CSI", "\xc2\x85\xc2\x9b" "2J\xc2\x80", "\\xc2\\x85\\xc2\\x9b" "2J\\xc2\\x80"},
      {"a lone continuation byte", "a\x80" "b", "a\\x80b"},
      {"a lead byte without its continuation", "\xc3z", "\\xc3z"},
      {"a sequence cut by the end of the text", "\xe2\x86", "\\xe2\\x86"},
      {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"an overlong three-byte form", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"not a lead byte at all", "\xff\xfe", "\\xff\\xfe"},
      {"cut before a character that does not fit", "ab\xc3\xa9", "ab...", 3},
      {"cut after a character that fits", "ab\xc3\xa9z", "ab\xc3\xa9...", 4},
      {"an escaped byte counts as one", "\x01\x02\x03", "\\x01\\x02...", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::Printable(c.text, c.maxBytes), c.shown) << c.name;
    EXPECT_EQ(plat::Quoted(c.text, c.maxBytes), "\"" + c.shown + "\"") << c.name;
  }
  EXPECT_EQ(plat::Quoted("\xc3\xa9\"\\"), "\"\xc3\xa9\\\"\\\\\"");
  {
    const ShownCharsetFor ascii(plat::Charset::Ascii);
    EXPECT_EQ(plat::Printable("\xc3\xa9"), "\\xc3\\xa9");
  }
  EXPECT_EQ(plat::Printable("\xc3\xa9"), "\xc3\xa9") << "the charset chosen before comes back";
}

// The charset is the one the environment's locale names, asked of that
// locale alone: the process's own stays "C", so no library's handling of
// characters changes with the player's.
TEST(Printable, TheCharsetFollowsTheEnvironmentsLocale) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  struct Case {
    std::map<std::string, std::string> env;
    plat::Charset want;
  } cases[] = {
      {{{"LANG", "C.UTF-8"}}, plat::Charset::Utf8},
      {{{"LANG", "C"}}, plat::Charset::Ascii},
      {{{"LANG", "C.UTF-8"}, {"LC_CTYPE", "POSIX"}}, plat::Charset::Ascii},
      {{{"LANG", "C"}, {"LC_ALL", "C.UTF-8"}}, plat::Charset::Utf8},
      {{{"LANG", "xx_NOWHERE.UTF-8"}}, plat::Charset::Ascii},  // a locale the system lacks is "C"
      {{}, plat::Charset::Ascii},
  };
  std::map<std::string, std::optional<std::string>> saved;
  for (const char* name : {"LANG", "LC_ALL", "LC_CTYPE"}) {
    const char* v = std::getenv(name);
    saved[name] = v ? std::optional<std::string>(v) : std::nullopt;
  }
  for (const Case& c : cases) {
    for (const char* name : {"LANG", "LC_ALL", "LC_CTYPE"}) ::unsetenv(name);
    std::string shown;
    for (const auto& [name, value] : c.env) {
      ::setenv(name.c_str(), value.c_str(), 1);
      shown += name + "=" + value + " ";
    }
    EXPECT_EQ(plat::CharsetOfEnvironment(), c.want) << shown;
  }
  for (const auto& [name, value] : saved) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

}  // namespace
