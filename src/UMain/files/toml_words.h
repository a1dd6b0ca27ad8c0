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
// \xNN, cut after kLongestMessage bytes.
std::string OneLine(std::string_view s);

// "PATH:LINE", or just PATH where the parser knows no line.
std::string Where(const std::string& path, const toml::source_region& at);

// The warnings about one file, handed over in the file's order: a table
// walks its keys sorted by name, not as they were written. Of two warnings
// on one line, the one said first stays first.
class FileWarnings {
 public:
  explicit FileWarnings(std::string path) : path_(std::move(path)) {}
  // Keeps "PATH:LINE: what".
  void Add(const toml::source_region& at, const std::string& what);
  // Appends the warnings kept, in line order, to `out`, and forgets them.
  void MoveTo(std::vector<std::string>& out);

 private:
  std::string path_;
  std::vector<std::pair<toml::source_index, std::string>> found_;  // line, warning
};

}  // namespace umain
