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

// Printable text between double quotes, for a message that names what it
// refused: a quote or backslash inside is escaped with a backslash, so the
// quoted text ends where it seems to and a "\x1b" typed out reads apart
// from an escape byte.
std::string Quoted(std::string_view text, std::size_t maxBytes = kShownBytes);

}  // namespace plat
