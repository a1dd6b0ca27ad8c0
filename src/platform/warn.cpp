/*
 * Writes one prefixed line to standard error, with an explicit length because a string_view need
 * not be null-terminated.
 */
#include "platform/warn.h"

#include <climits>
#include <cstdio>

namespace plat {

void Warn(std::string_view line) {
  const int shown = line.size() > INT_MAX ? INT_MAX : static_cast<int>(line.size());
  std::fprintf(stderr, "%s%.*s\n", kLinePrefix, shown, line.data());
}

}  // namespace plat
