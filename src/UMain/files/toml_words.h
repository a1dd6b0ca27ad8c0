#pragma once
// Words for the player's TOML files' warnings, shared by the settings and the
// score table: where in the file, what kind of value a node holds, a
// parser's message on one line, and the warnings in the file's order.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <toml++/toml.h>

namespace umain {

// "an integer", "a list", ... for "must be X, not Y".
std::string TypeName(const toml::node& n);
// Messages are cut here: a file's junk is not worth a screenful.
inline constexpr std::size_t kLongestMessage = 200;  // bytes
// `s` with its line breaks turned to spaces, other control bytes shown as
// \xNN (and bytes outside ASCII as plat::Printable shows them), cut after
// kLongestMessage bytes.
std::string OneLine(std::string_view s);

// "PATH:LINE", or just PATH where the parser knows no line.
std::string Where(const std::string& path, const toml::source_region& at);

// A file with more warnings than this gets these and a line that counts the
// rest: a player fixes the first few and runs the game again, and a
// generated file with a mistake in every entry must not bury the terminal.
inline constexpr std::size_t kShownWarnings = 10;

// The warnings about one file, handed over in the file's order: a table
// walks its keys sorted by name, not as they were written. Of two warnings
// on one line, the one said first stays first. Only the first
// kShownWarnings are kept, however many are added.
class FileWarnings {
 public:
  explicit FileWarnings(std::string path) : path_(std::move(path)) {}
  // Keeps "PATH:LINE: what".
  void Add(const toml::source_region& at, const std::string& what);
  // Appends the first kShownWarnings warnings, in line order, to `out`, then
  // "PATH: N more warnings not shown" when there were more; forgets them.
  void MoveTo(std::vector<std::string>& out);

 private:
  struct Found {
    toml::source_index line;
    std::size_t order;  // among those added
    std::string text;
  };
  // Keeps only the first kShownWarnings in line order, counting the others.
  void Trim();

  std::string path_;
  std::vector<Found> found_;
  std::size_t added_ = 0;
  std::size_t dropped_ = 0;
};

}  // namespace umain
