#pragma once
// Pixel tests look at a region's statistics, not at whole pictures: how
// many pixels of a box have a colour of one kind. The kinds are those the
// shell's overlays draw in (see UMain/screens/overlay.cpp), wide enough to
// take in the text's antialiased edges and what shows through.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/pictures/bitmap.h"
#include "support/text_files.h"

namespace testsupport {

struct Rgb {
  int r, g, b;
};

inline Rgb ColourOf(plat::TAlphaColor c) {
  return {static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF)};
}

// A box of the picture: [left, right) x [top, bottom).
struct Box {
  int left, top, right, bottom;
};

// Pixels of `box` in `pic` that `kind` takes.
inline int CountPixels(const plat::TBitmap& pic, Box box, const std::function<bool(Rgb)>& kind) {
  int n = 0;
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) n += kind(ColourOf(pic.Pixel(x, y)));
  }
  return n;
}

// Whether `a` and `b` have the same pixels in `box`.
inline bool SameIn(const plat::TBitmap& a, const plat::TBitmap& b, Box box) {
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) {
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    }
  }
  return true;
}

// "GAME OVER": a bright orange red.
inline bool GameOverRed(Rgb c) { return c.r >= 200 && c.g < 140 && c.b < 110 && c.r - c.g > 100; }
// The score's cyan.
inline bool Cyan(Rgb c) { return c.r < 90 && c.g >= 180 && c.b >= 180; }
// The title's gold ("LAST GAME", "HIGH SCORES", the picked-out row).
inline bool Gold(Rgb c) { return c.r >= 200 && c.g >= 160 && c.b < 140 && c.r - c.b > 100; }
// "NEW RECORD": a light orange red.
inline bool RecordRed(Rgb c) { return c.r >= 200 && c.g >= 80 && c.g < 160 && c.b < 120 && c.r - c.g > 70; }
// The bar behind the last game's row of the table: a steel blue.
inline bool RowBar(Rgb c) { return c.b >= 105 && c.b - c.r > 50 && c.g >= 60; }

// A PNG the program saved.
inline plat::TBitmap LoadPng(const std::filesystem::path& p) {
  const std::string bytes = Slurp(p);
  return plat::TBitmap::DecodePng({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, p.string());
}

// Where the title draws what the tests look at (UMain/screens/overlay.cpp).
namespace title {
inline constexpr Box kLastGameWords{110, 213, 250, 233};  // "LAST GAME"
inline constexpr Box kRecordWords{390, 213, 530, 233};    // "NEW RECORD"
inline constexpr Box kRankWords{390, 235, 530, 255};      // "Rank N"
inline constexpr Box kTable{130, 318, 510, 626};          // the high scores
// A gap between the score and the stage in row `i` of the table, where
// only the row's ground shows.
inline Box RowGap(int i) { return {303, 318 + 40 + 26 * i + 2, 317, 318 + 40 + 26 * i + 18}; }
}  // namespace title

// Where play draws "GAME OVER" and the score under it.
namespace gameover {
inline constexpr Box kWords{120, 205, 520, 262};
inline constexpr Box kScore{200, 264, 440, 294};
}  // namespace gameover

}  // namespace testsupport
