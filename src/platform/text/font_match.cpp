/*
 * Asks fontconfig for the best match to one family name and reads the file, face index and
 * exactness off the pattern it returns.
 */
#include "platform/text/font_match.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

namespace plat {

std::optional<TFontMatch> MatchFontFamily(const std::string& family) {
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  std::optional<TFontMatch> found;
  if (match) {
    TFontMatch m;
    FcChar8* got = nullptr;
    // A font may list several family names, so a hit on its second counts as exact too.
    for (int i = 0; !m.exact && FcPatternGetString(match, FC_FAMILY, i, &got) == FcResultMatch; ++i) {
      m.exact = strcasecmp(reinterpret_cast<const char*>(got), family.c_str()) == 0;
    }
    FcChar8* file = nullptr;
    FcPatternGetInteger(match, FC_INDEX, 0, &m.index);
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      // Copied, since the string belongs to `match`, destroyed below.
      m.file = reinterpret_cast<const char*>(file);
      found = m;
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pat);
  return found;
}

}  // namespace plat
