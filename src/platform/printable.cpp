/*
 * Both public functions go through Shown, which escapes at most maxBytes input bytes; the limit
 * counts input, so escapes can make the result longer.
 */
#include "platform/printable.h"

namespace plat {

namespace {

std::string Shown(std::string_view text, std::size_t maxBytes, bool quoted) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  const std::size_t shown = text.size() > maxBytes ? maxBytes : text.size();
  out.reserve(shown + 10);
  if (quoted) out += '"';
  for (std::size_t i = 0; i < shown; ++i) {
    // Unsigned so the range test and the table index work: byte 0xe9 picks entries 14 and 9 and
    // gives \xe9, where a negative char would index before kHex.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      if (quoted && (c == '"' || c == '\\')) out += '\\';
      out += static_cast<char>(c);
    }
  }
  if (shown < text.size()) out += "...";
  if (quoted) out += '"';
  return out;
}

}  // namespace

std::string Printable(std::string_view text, std::size_t maxBytes) { return Shown(text, maxBytes, false); }

std::string Quoted(std::string_view text, std::size_t maxBytes) { return Shown(text, maxBytes, true); }

}  // namespace plat
