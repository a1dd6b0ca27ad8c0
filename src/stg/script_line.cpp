#include "stg/script_line.h"

#include <cstdio>
#include <limits>
#include <set>
#include <tuple>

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

void ReportScriptLine(const std::string& script, int line, const std::string& text, const std::string& why) {
  static std::set<std::tuple<std::string, int, std::string, std::string>> reported;
  if (!reported.emplace(script, line, text, why).second) return;
  std::fprintf(stderr, "skylance: %s, line %d \"%s\": %s\n", script.c_str(), line, text.c_str(), why.c_str());
}

}  // namespace stg

namespace stg {

void ReportScript(const std::string& script, const std::string& why) {
  static std::set<std::pair<std::string, std::string>> reported;
  if (!reported.emplace(script, why).second) return;
  std::fprintf(stderr, "skylance: %s: %s\n", script.c_str(), why.c_str());
}

}  // namespace stg
