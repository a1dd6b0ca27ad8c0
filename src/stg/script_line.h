#pragma once
// The line form shared by the stage script and the enemies' behaviour
// scripts: six fields split at every ":" (no quoting), a command word first
// and integers after it. Also the one place that reports bad script content.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stg {

// Splits at every ":"; k colons give k + 1 fields, adjacent ones an empty field.
std::vector<std::string> SplitFields(std::string_view line);

// Integer conversion of a script field: leading blanks (spaces only), an
// optional sign, decimal digits and nothing after them, within 32 signed bits.
// Nothing for anything else, including an empty or all-blank field. (Scripts
// carry no hexadecimal numbers, so none is accepted.)
std::optional<std::int32_t> StrToInt(std::string_view field);

// Removes characters of code 32 or below from both ends.
std::string Trim(std::string_view s);

// Writes one line to standard error about a line of a script, once per
// (script, line, text, reason) for the life of the process, so a bad line
// that is met every frame is reported only the first time.
void ReportScriptLine(const std::string& script, int line, const std::string& text, const std::string& why);
// The same for a fault of a script as a whole: once per (script, reason).
void ReportScript(const std::string& script, const std::string& why);

}  // namespace stg
