#include "UMain/files/toml_words.h"

#include <algorithm>

#include "platform/system/printable.h"

namespace umain {

std::string TypeName(const toml::node& n) {
  switch (n.type()) {
    case toml::node_type::table:
      return "a table";
    case toml::node_type::array:
      return "a list";
    case toml::node_type::string:
      return "a string";
    case toml::node_type::integer:
      return "an integer";
    case toml::node_type::floating_point:
      return "a floating-point number";
    case toml::node_type::boolean:
      return "true or false";
    case toml::node_type::date:
      return "a date";
    case toml::node_type::time:
      return "a time";
    case toml::node_type::date_time:
      return "a date and time";
    default:
      return "nothing";
  }
}

std::string OneLine(std::string_view s) {
  std::string flat(s);
  for (char& c : flat) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  // The message may quote the file's own words: its bytes stay inert.
  return plat::Printable(flat, kLongestMessage);
}

std::string Where(const std::string& path, const toml::source_region& at) {
  return at.begin.line > 0 ? path + ":" + std::to_string(at.begin.line) : path;
}

void FileWarnings::Add(const toml::source_region& at, const std::string& what) {
  found_.push_back({at.begin.line, added_++, Where(path_, at) + ": " + what});
  // Trimmed now and then rather than at the end, so that a file with a
  // hundred thousand mistakes costs no more memory than one with forty.
  if (found_.size() >= 4 * kShownWarnings) Trim();
}

void FileWarnings::Trim() {
  std::sort(found_.begin(), found_.end(),
            [](const Found& a, const Found& b) { return a.line != b.line ? a.line < b.line : a.order < b.order; });
  if (found_.size() > kShownWarnings) {
    dropped_ += found_.size() - kShownWarnings;
    found_.resize(kShownWarnings);
  }
}

void FileWarnings::MoveTo(std::vector<std::string>& out) {
  Trim();
  for (Found& f : found_) out.push_back(std::move(f.text));
  if (dropped_ > 0) out.push_back(path_ + ": " + std::to_string(dropped_) + " more warnings not shown");
  found_.clear();
  added_ = 0;
  dropped_ = 0;
}

}  // namespace umain
