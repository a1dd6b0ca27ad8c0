#include "platform/text/font_source.h"

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#ifdef SKYLANCE_FONTCONFIG
#include "platform/text/font_match.h"
#endif
#ifdef SKYLANCE_EMBEDDED_FONTS
#include "platform/system/embedded.h"
#endif

namespace plat {

namespace {

struct Fonts {
  std::mutex lock;
  std::map<std::string, std::shared_ptr<const TFontFile>> byFamily;  // nullptr: looked for, none found
};

Fonts& TheFonts() {
  static Fonts fonts;
  return fonts;
}

std::shared_ptr<TFontFile> ReadFile(const std::string& path, long index, bool exact) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  auto font = std::make_shared<TFontFile>();
  font->name = path;
  font->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad() || font->bytes.empty()) return nullptr;
  font->index = index;
  font->exact = exact;
  return font;
}

#ifdef SKYLANCE_FONTCONFIG

// The file fontconfig matches for `family`, as Pango would pick it.
std::shared_ptr<TFontFile> Lookup(const std::string& family) {
  const std::optional<TFontMatch> m = MatchFontFamily(family);
  return m ? ReadFile(m->file, m->index, m->exact) : nullptr;
}

#elif defined(SKYLANCE_EMBEDDED_FONTS)

// The families the game draws with, built into the program (src/CMakeLists.txt
// names them); anything else is drawn with the first of them.
std::shared_ptr<TFontFile> Lookup(const std::string& family) {
  static const std::map<std::string, std::string> known = {
      {"DejaVu Sans", "font_sans"},
      {"IPAGothic", "font_gothic"},
  };
  auto it = known.find(family);
  const bool exact = it != known.end();
  const std::string& name = exact ? it->second : known.at("DejaVu Sans");
  const std::span<const std::uint8_t> bytes = EmbeddedAsset(name);
  if (bytes.empty()) return nullptr;
  auto font = std::make_shared<TFontFile>();
  font->name = std::string("built-in ").append(name);
  font->bytes.assign(bytes.begin(), bytes.end());
  font->exact = exact;
  return font;
}

#else

// Where Debian's packages put the families the game draws with; anything
// else is drawn with the first of them.
std::shared_ptr<TFontFile> Lookup(const std::string& family) {
  static const std::map<std::string, std::string> known = {
      {"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
      {"IPAGothic", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"},
  };
  auto it = known.find(family);
  if (it != known.end()) {
    if (auto font = ReadFile(it->second, 0, true)) return font;
  }
  return ReadFile(known.at("DejaVu Sans"), 0, false);
}

#endif

}  // namespace

std::shared_ptr<const TFontFile> FindFontFile(const std::string& family) {
  Fonts& fonts = TheFonts();
  std::lock_guard<std::mutex> hold(fonts.lock);
  auto it = fonts.byFamily.find(family);
  if (it == fonts.byFamily.end()) it = fonts.byFamily.emplace(family, Lookup(family)).first;
  return it->second;
}

void AddFont(const std::string& family, std::span<const unsigned char> bytes) {
  auto font = std::make_shared<TFontFile>();
  font->name = std::string("built-in ").append(family);
  font->bytes.assign(bytes.begin(), bytes.end());
  font->exact = true;
  Fonts& fonts = TheFonts();
  std::lock_guard<std::mutex> hold(fonts.lock);
  fonts.byFamily[family] = std::move(font);
}

}  // namespace plat
