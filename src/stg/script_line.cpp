#include "stg/script_line.h"

#include <limits>

#include "platform/system/printable.h"
#include "platform/system/warn.h"

namespace stg {

std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields;
  for (;;) {
    const auto colon = line.find(':');
    fields.emplace_back(line.substr(0, colon));
    if (colon == std::string_view::npos) break;
    line.remove_prefix(colon + 1);
  }
  return fields;
}

std::optional<std::int32_t> StrToInt(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return std::nullopt;
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
    if (v > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return std::string(s.substr(b, e - b));
}

namespace {

constexpr const char* kSkipped = "; line skipped";
constexpr std::size_t kShownReportBytes = 400;  // far more than a script line needs

TScriptLine Bad(std::string why) {
  TScriptLine line;
  line.fault = std::move(why) + kSkipped;
  return line;
}

// Stage script: field 2 is text, fields 3 to 6 must all convert; the first
// that does not is the one reported.
TScriptLine ParseStage(const std::vector<std::string>& fields, std::size_t lineCount) {
  TScriptLine line;
  for (int k = 1; k < 5; ++k) {
    const std::optional<std::int32_t> v = StrToInt(fields[static_cast<std::size_t>(k) + 1]);
    if (!v) return Bad("field " + std::to_string(k + 2) + " is not an integer");
    line.f[k] = *v;
  }
  const std::string& word = fields[0];
  if (word == "wait") {
    line.arg = Trim(fields[1]);
    line.op = line.arg.empty() ? TOp::WaitFrames : TOp::WaitFor;
  } else if (word == "print") {
    line.op = TOp::Print;
    line.arg = fields[1];
  } else if (word == "add") {
    line.op = TOp::Add;
    line.arg = fields[1];
  } else if (word == "clbullet") {
    line.op = TOp::ClearBullets;
  } else if (word == "go") {
    if (line.f[1] < 0 || static_cast<std::size_t>(line.f[1]) >= lineCount) {
      return Bad("\"go\" target " + std::to_string(line.f[1]) + " is not a line");
    }
    line.op = TOp::Go;
  } else {
    line.op = TOp::Unknown;
  }
  return line;
}

// Enemy script: fields 2 to 6 must all convert; the first that does not is
// the one reported, with its text.
TScriptLine ParseEnemy(const std::vector<std::string>& fields, std::size_t lineCount) {
  TScriptLine line;
  for (int k = 0; k < 5; ++k) {
    const std::string& field = fields[static_cast<std::size_t>(k) + 1];
    const std::optional<std::int32_t> v = StrToInt(field);
    if (!v) return Bad("field " + std::to_string(k + 2) + " \"" + field + "\" is not a 32-bit integer");
    line.f[k] = *v;
  }
  const std::string& word = fields[0];
  // A jump outside the script, or a ring whose angle step is not positive
  // (a count of 0 divides by zero; a count over 360 or below 1 never ends the
  // ring), could not play at all.
  if (word == "g") {
    if (line.f[0] < 0 || static_cast<std::size_t>(line.f[0]) >= lineCount) {
      return Bad("jump target " + std::to_string(line.f[0]) + " is not a line of the script (0.." +
                 std::to_string(static_cast<long long>(lineCount) - 1) + ")");
    }
    line.op = TOp::Jump;
  } else if (word == "t360") {
    if (line.f[2] < 1 || line.f[2] > 360) return Bad("ring count " + std::to_string(line.f[2]) + " is outside 1..360");
    line.op = TOp::Ring;
  } else if (word == "m") {
    line.op = TOp::Move;
  } else if (word == "w") {
    line.op = TOp::Stand;
  } else if (word == "t1") {
    line.op = TOp::Fire1;
  } else if (word == "t2") {
    line.op = TOp::Fire2;
  } else if (word == "t3") {
    line.op = TOp::Fire3;
  } else {
    line.op = TOp::Unknown;
  }
  return line;
}

}  // namespace

TScriptLine ParseLine(TDialect dialect, std::string_view text, std::size_t lineCount) {
  const std::vector<std::string> fields = SplitFields(text);
  if (fields.size() < 6) return Bad("fewer than six fields");  // fields past the sixth are ignored
  return dialect == TDialect::Stage ? ParseStage(fields, lineCount) : ParseEnemy(fields, lineCount);
}

TScript ParseScript(TDialect dialect, std::string name, std::vector<std::string> text) {
  TScript script{std::move(name), std::move(text), {}, {}, {}};
  script.lines.reserve(script.text.size());
  for (const std::string& line : script.text) script.lines.push_back(ParseLine(dialect, line, script.text.size()));
  return script;
}

// ---- Reports -----------------------------------------------------------------

TReports::TReports(Sink sink) : sink_(std::move(sink)) {}

void TReports::Line(const TScript& script, int line, const std::string& why) {
  const auto i = static_cast<std::size_t>(line);
  const std::string& text = script.text.at(i);
  if (!toldLines_.emplace(script.name, line, text, why).second) return;
  std::string where;
  if (!script.source.empty() && i < script.fileLines.size()) {
    where = script.source + ":" + std::to_string(script.fileLines[i]) + ": ";
  }
  sink_(where + script.name + ", line " + std::to_string(line) + " \"" + text + "\": " + why);
}

void TReports::Script(const TScript& script, const std::string& why) {
  if (!toldScripts_.emplace(script.name, why).second) return;
  sink_((script.source.empty() ? "" : script.source + ": ") + script.name + ": " + why);
}

void TReports::ToStderr(std::string_view line) {
  // A report quotes script text as written; on a terminal its bytes must
  // stay inert (a tab shows as \x09, an escape cannot reach the terminal).
  plat::Warn(plat::Printable(line, kShownReportBytes));
}

namespace {

TReports*& Current() {
  static TReports process(&TReports::ToStderr);
  static TReports* current = &process;
  return current;
}

}  // namespace

TReports& Reports() { return *Current(); }

TScopedReports::TScopedReports(TReports::Sink sink) : reports_(std::move(sink)), previous_(Current()) {
  Current() = &reports_;
}

TScopedReports::~TScopedReports() { Current() = previous_; }

}  // namespace stg
