#pragma once
// The program's own lines on standard error: a warning that play goes on
// after, or the one message a run ends with. Each is one line with the
// program's name first, so a player can tell the game's words from those of
// a library it loaded.
#include <string_view>

namespace plat {

// What every line starts with.
inline constexpr char kLinePrefix[] = "skylance: ";

// Writes kLinePrefix, `line` and a line break to standard error in one call.
// The line ends at a NUL byte, as the C string it mostly comes from would.
// Control bytes in it (a file name's, say) are shown as \xNN, never sent to
// the terminal, and a line break in it cannot start a second line.
void Warn(std::string_view line);

}  // namespace plat
