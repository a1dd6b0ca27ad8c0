#pragma once
// Words for the player's TOML files' warnings, shared by the settings and the
// score table: what kind of value a node holds, and a parser's message on
// one line.
#include <cstddef>
#include <string>
#include <string_view>

#include <toml++/toml.h>

namespace umain {

// "an integer", "a list", ... for "must be X, not Y".
std::string TypeName(const toml::node& n);
// Messages are cut here: a file's junk is not worth a screenful.
inline constexpr std::size_t kLongestMessage = 200;  // bytes
// `s` with its line breaks turned to spaces, other control bytes shown as
// \xNN, cut after kLongestMessage bytes.
std::string OneLine(std::string_view s);

}  // namespace umain
