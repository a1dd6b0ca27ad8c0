#pragma once
// Script files: the game's content as text, the stage script and the
// enemies' behaviour scripts alike, and any a player writes.
//
//   [NAME]      starts the section NAME; the script lines up to the next
//               section are its script
//   # ...       a comment; it and blank lines are not script lines
//
// Every other line is a script line, kept exactly as written (blanks inside
// its fields are content), but for a carriage return before the line break.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace stg {

// A file that is not in the form above. what() reads "FILE:LINE: ...".
class TScriptFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TScriptSection {
  std::string name;
  int line = 0;                   // the section's header, from 1
  std::vector<std::string> text;  // its script lines as written
  std::vector<int> fileLines;     // where each stands in the file, from 1
};

// The sections of `text`, in file order. Throws TScriptFileError naming
// `source` and the line for a script line before the first section, a
// header that is not "[NAME]" with a name, a name used twice, or a section
// without script lines.
std::vector<TScriptSection> ReadScriptFile(const std::string& source, std::string_view text);

}  // namespace stg
