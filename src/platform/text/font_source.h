#pragma once
// Where the FreeType text engine's fonts come from: the bytes of the font
// file that draws a family, read into memory once per process. On the
// desktop the file is the one fontconfig picks for the family (the one Pango
// would draw with), or, in a build without fontconfig, one of a few known
// paths; a build that embeds its fonts hands their bytes in with AddFont.
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace plat {

// One font file held in memory, as FreeType's FT_New_Memory_Face wants it.
struct TFontFile {
  std::string name;                  // where it came from, for messages
  std::vector<unsigned char> bytes;  // the whole file
  long index = 0;                    // the face within a collection
  bool exact = false;                // its family is the one asked for, not the nearest
};

// The font for `family` (a family name as the game resolves it, see
// TTextLayout::ResolveFamily): the installed face of that family, else the
// nearest one found (exact false); nullptr when no font can be read at all.
// Looked up once per family; thread-safe.
std::shared_ptr<const TFontFile> FindFontFile(const std::string& family);

// Makes `bytes` the font of `family` for every later FindFontFile, ahead of
// anything installed: fonts built into the program.
void AddFont(const std::string& family, std::span<const unsigned char> bytes);

}  // namespace plat
