#include "platform/system/printable.h"

#include <langinfo.h>
#include <locale.h>

#include <atomic>
#include <cstring>

namespace plat {

namespace {

// -1 until chosen or looked up; else a Charset.
std::atomic<int> shownCharset{-1};

// The length of the well-formed UTF-8 sequence at the start of `s` (2 to 4
// bytes, no overlong form, no surrogate, nothing past U+10FFFF), or 0.
std::size_t Utf8Length(std::string_view s) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = at(0);
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xbf;  // the second byte's range
  if (c >= 0xc2 && c <= 0xdf) {
    n = 2;
  } else if (c >= 0xe0 && c <= 0xef) {
    n = 3;
    if (c == 0xe0) lo = 0xa0;
    if (c == 0xed) hi = 0x9f;
  } else if (c >= 0xf0 && c <= 0xf4) {
    n = 4;
    if (c == 0xf0) lo = 0x90;
    if (c == 0xf4) hi = 0x8f;
  } else {
    return 0;
  }
  if (s.size() < n || at(1) < lo || at(1) > hi) return 0;
  for (std::size_t i = 2; i < n; ++i) {
    if ((at(i) & 0xc0) != 0x80) return 0;
  }
  return n;
}

std::string Shown(std::string_view text, std::size_t maxBytes, bool quoted) {
  static constexpr char kHex[] = "0123456789abcdef";
  const bool utf8 = ShownCharset() == Charset::Utf8;
  std::string out;
  const std::size_t limit = text.size() > maxBytes ? maxBytes : text.size();
  out.reserve(limit + 10);
  if (quoted) out += '"';
  std::size_t i = 0;
  while (i < limit) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80 && utf8) {
      const std::size_t n = Utf8Length(text.substr(i));
      // U+0080..U+009F, the C1 controls: C2 80..C2 9F.
      const bool control = n == 2 && c == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0;
      if (n > 0 && !control) {
        // A character is shown whole or not at all.
        if (i + n > limit) break;
        out.append(text.substr(i, n));
        i += n;
        continue;
      }
    }
    if (c < 0x20 || c >= 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      if (quoted && (c == '"' || c == '\\')) out += '\\';
      out += static_cast<char>(c);
    }
    ++i;
  }
  if (i < text.size()) out += "...";
  if (quoted) out += '"';
  return out;
}

}  // namespace

Charset CharsetOfEnvironment() {
  const locale_t asked = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  // A locale the system does not have: the C library would fall back to "C".
  if (asked == static_cast<locale_t>(nullptr)) return Charset::Ascii;
  const char* codeset = ::nl_langinfo_l(CODESET, asked);
  const bool utf8 = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  ::freelocale(asked);
  return utf8 ? Charset::Utf8 : Charset::Ascii;
}

Charset ShownCharset() {
  int c = shownCharset.load(std::memory_order_relaxed);
  if (c < 0) {
    int unset = -1;
    const int found = static_cast<int>(CharsetOfEnvironment());
    // A choice made meanwhile stands.
    c = shownCharset.compare_exchange_strong(unset, found) ? found : unset;
  }
  return static_cast<Charset>(c);
}

void SetShownCharset(Charset charset) { shownCharset.store(static_cast<int>(charset)); }

std::string Printable(std::string_view text, std::size_t maxBytes) { return Shown(text, maxBytes, false); }

std::string Quoted(std::string_view text, std::size_t maxBytes) { return Shown(text, maxBytes, true); }

}  // namespace plat
