/*
 * Turns a text script into input snapshots, one per pass. ParseInputLine reads a line into a
 * snapshot and a repeat count, and Next hands that snapshot out once per repeat. Lines are parsed
 * as Next reaches them, unless ValidateAll has read the rest of the stream into a buffer first,
 * from which Next then draws. Both ways share the line counter used in error messages.
 */
#include "UMain/input_script.h"

#include <charconv>
#include <sstream>
#include <utility>
#include <vector>

namespace umain {

namespace {

using plat::Key;

std::optional<Key> KeyNamed(const std::string& t) {
  static const std::pair<const char*, Key> kKeys[] = {
      {"up", Key::Up},           {"down", Key::Down},       {"left", Key::Left},       {"right", Key::Right},
      {"kp8", Key::Numpad8},     {"kp2", Key::Numpad2},     {"kp4", Key::Numpad4},     {"kp6", Key::Numpad6},
      {"space", Key::Space},     {"return", Key::Return},   {"pause", Key::Pause},     {"quit", Key::Quit},
  };
  for (const auto& [name, key] : kKeys) {
    if (t == name) return key;
  }
  return std::nullopt;
}

// Whole-string unsigned number, decimal or (when allowed) 0x hexadecimal.
template <class T>
std::optional<T> ParseNumber(std::string_view s, bool allowHex) {
  int base = 10;
  // The size test leaves a bare "0x" to the decimal parse, which stops at the x and fails.
  if (allowHex && s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  // Checked after the prefix is gone, so "0x-5" is refused as well as "-5".
  if (s.empty() || s[0] == '+' || s[0] == '-') return std::nullopt;
  T v{};
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  // A number too large for T sets ec; trailing characters, as in "12a", leave p short of the end.
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<ScriptLine> ParseInputLine(const std::string& line, const std::string& source, long long lineNo) {
  // Only a # in the first column makes a comment. A blank line still yields a result, with no
  // token applied.
  if (!line.empty() && line[0] == '#') return std::nullopt;
  auto fail = [&](const std::string& why) -> InputScriptError {
    return InputScriptError(source + ":" + std::to_string(lineNo) + ": " + why);
  };

  ScriptLine out;
  std::istringstream tokens(line);
  std::string t;
  bool first = true;
  while (tokens >> t) {
    if (first && t.size() > 1 && t.back() == '*') {
      auto n = ParseNumber<long long>(std::string_view(t).substr(0, t.size() - 1), false);
      // Next counts repeats down to zero: a zero count would skip the line, and a negative one
      // would never get there.
      if (!n || *n < 1) throw fail("bad repeat count \"" + t + "\" (want N* with N >= 1)");
      out.repeat = *n;
    } else if (auto k = KeyNamed(t)) {
      out.input.Set(*k, true);
    } else if (t.rfind("joy=", 0) == 0) {
      std::vector<std::string_view> parts;
      std::string_view v = std::string_view(t).substr(4);
      // Empty pieces are kept, so "joy=1,2," has three parts and fails on its buttons, not on the
      // count.
      for (;;) {
        auto comma = v.find(',');
        parts.push_back(v.substr(0, comma));
        if (comma == std::string_view::npos) break;
        v.remove_prefix(comma + 1);
      }
      if (parts.size() != 3) throw fail("bad joystick token \"" + t + "\" (want joy=X,Y,B)");
      auto x = ParseNumber<std::uint32_t>(parts[0], false);
      auto y = ParseNumber<std::uint32_t>(parts[1], false);
      auto b = ParseNumber<std::uint32_t>(parts[2], true);
      if (!x || !y || *x > 65535 || *y > 65535) {
        throw fail("bad joystick axis in \"" + t + "\" (axes are 0 to 65535)");
      }
      if (!b) throw fail("bad joystick buttons in \"" + t + "\" (decimal or 0x hex)");
      out.input.joyOk = true;
      out.input.joy = {*x, *y, 0, *b};
    } else {
      throw fail("unknown token \"" + t + "\"");
    }
    first = false;
  }
  return out;
}

void InputScript::ValidateAll() {
  std::string line;
  while (std::getline(in_, line)) {
    ++lineNo_;
    // A bad line throws from here, before validated_ is set.
    if (auto l = ParseInputLine(line, source_, lineNo_)) {
      pauses_ = pauses_ || l->input.Held(plat::Key::Pause);
      buffered_.push_back(*l);
    }
  }
  validated_ = true;
}

std::optional<plat::InputSnapshot> InputScript::Next() {
  // Loops because comment lines leave left_ at zero. After "3* up", three calls return the same
  // snapshot before another line is taken.
  while (left_ == 0) {
    if (validated_) {
      if (bufferedPos_ >= buffered_.size()) return std::nullopt;
      const ScriptLine& l = buffered_[bufferedPos_++];
      current_ = l.input;
      left_ = l.repeat;
      continue;
    }
    std::string line;
    if (!std::getline(in_, line)) return std::nullopt;
    ++lineNo_;
    if (auto l = ParseInputLine(line, source_, lineNo_)) {
      current_ = l->input;
      left_ = l->repeat;
    }
  }
  --left_;
  return current_;
}

}  // namespace umain
