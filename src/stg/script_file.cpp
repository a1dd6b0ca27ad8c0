/*
 * Cuts a script text into named sections in one pass over its lines, throwing at the first fault.
 * Each script line joins the newest section together with its file line number, so text and
 * fileLines stay parallel. Whether a section is empty is known only at the next header or the end
 * of the text, so closeLast runs at both.
 */
#include "stg/script_file.h"

#include <set>

#include "platform/system/printable.h"

namespace stg {

namespace {

[[noreturn]] void Fail(const std::string& source, int line, const std::string& why) {
  throw TScriptFileError(source + ":" + std::to_string(line) + ": " + why);
}

}  // namespace

std::vector<TScriptSection> ReadScriptFile(const std::string& source, std::string_view text) {
  std::vector<TScriptSection> sections;
  std::set<std::string, std::less<>> names;
  int lineNo = 0;
  const auto closeLast = [&] {
    if (!sections.empty() && sections.back().text.empty()) {
      Fail(source, sections.back().line, "section [" + sections.back().name + "] has no script lines");
    }
  };
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line break is still read; a final break adds no empty line.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Only a # in the first column starts a comment; after a blank it is script text.
    if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#') continue;
    if (line.front() == '[') {
      if (line.size() < 3 || line.back() != ']') {
        Fail(source, lineNo, "a section starts with a line \"[NAME]\", not \"" + plat::Printable(line) + "\"");
      }
      closeLast();
      std::string name(line.substr(1, line.size() - 2));
      if (!names.insert(name).second) Fail(source, lineNo, "section [" + plat::Printable(name) + "] again");
      sections.push_back(TScriptSection{std::move(name), lineNo, {}, {}});
      continue;
    }
    if (sections.empty()) Fail(source, lineNo, "a script line before the first section \"[NAME]\"");
    sections.back().text.emplace_back(line);
    sections.back().fileLines.push_back(lineNo);
  }
  closeLast();
  return sections;
}

}  // namespace stg
