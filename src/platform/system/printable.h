#pragma once
// Text from outside (a script's token, a file's key, an argument) shown in a
// message: control bytes are written as \xNN, so nothing reaches the
// terminal as an escape sequence and a NUL cannot end the message early, and
// a long text is cut with "..." after `maxBytes`. Bytes outside ASCII are
// shown as the characters they spell when the terminal takes UTF-8 (see
// ShownCharset), else as \xNN too.
#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

inline constexpr std::size_t kShownBytes = 40;

// What a message may hold besides printable ASCII.
enum class Charset {
  Ascii,  // nothing: every other byte is shown as \xNN
  Utf8,   // characters of well-formed UTF-8, except the C1 controls U+0080..U+009F
};

// The charset messages are shown in: the one SetShownCharset chose, else
// CharsetOfEnvironment(), looked up on first use.
Charset ShownCharset();
// Chooses it for the whole process (tests choose each in turn).
void SetShownCharset(Charset charset);
// Utf8 when the locale the environment names for characters (LC_ALL, else
// LC_CTYPE, else LANG) uses the UTF-8 codeset, else Ascii. Asked of that
// locale without making it the process's own: the game keeps the "C" locale,
// so that nothing a library does with characters depends on the player's.
Charset CharsetOfEnvironment();

std::string Printable(std::string_view text, std::size_t maxBytes = kShownBytes);

// A file name (or a line holding one) shown whole, as Printable shows it: a
// name is not junk to be cut short, but its control bytes stay inert.
inline constexpr std::size_t kShownNameBytes = 4096;
inline std::string PrintableName(std::string_view name) { return Printable(name, kShownNameBytes); }

// Printable text between double quotes, for a message that names what it
// refused: a quote or backslash inside is escaped with a backslash, so the
// quoted text ends where it seems to and a "\x1b" typed out reads apart
// from an escape byte.
std::string Quoted(std::string_view text, std::size_t maxBytes = kShownBytes);

}  // namespace plat
