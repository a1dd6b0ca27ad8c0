#pragma once
// Text from outside (a script's token, a file's key, an argument) shown in a
// message: control bytes and bytes outside ASCII are written as \xNN, so
// nothing reaches the terminal as an escape sequence and a NUL cannot end
// the message early, and a long text is cut with "..." after `maxBytes`.
#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

inline constexpr std::size_t kShownBytes = 40;

std::string Printable(std::string_view text, std::size_t maxBytes = kShownBytes);

}  // namespace plat
