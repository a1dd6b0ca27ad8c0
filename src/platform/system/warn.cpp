#include "platform/system/warn.h"

#include <cstdio>
#include <string>

namespace plat {

namespace {

// Bytes a terminal would act on rather than show: the C0 controls, DEL, and
// the C1 controls as UTF-8 writes them (U+0080 to U+009F; U+009B starts an
// escape sequence on some terminals).
std::string Inert(std::string_view line) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(line.size());
  auto escape = [&](unsigned char c) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c < 0x20 || c == 0x7f) {
      escape(c);
    } else if (c == 0xc2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(line[i + 1]) <= 0x9f) {
      escape(c);
      escape(static_cast<unsigned char>(line[++i]));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

void Warn(std::string_view line) {
  const std::string shown = Inert(line.substr(0, line.find('\0')));
  std::fprintf(stderr, "%s%s\n", kLinePrefix, shown.c_str());
}

}  // namespace plat
