#pragma once
// What fontconfig picks for a font family: the file Pango would draw it with,
// and whether that is the family itself or a stand-in for it.
#include <optional>
#include <string>

namespace plat {

struct TFontMatch {
  std::string file;   // the font file
  int index = 0;      // the face within it
  bool exact = false; // the file is of `family` itself (names compared without case)
};

// Nothing when fontconfig matches no file at all.
std::optional<TFontMatch> MatchFontFamily(const std::string& family);

}  // namespace plat
