// Input scripts: the whole text through InputScript with a check handler, read
// both ways the shell reads one (checked whole first, and line by line as the
// passes need it), every check it hands out held to the frame order on its
// own count of the passes between, and every line through the line parsers
// and back through the formatter.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "UMain/record/input_script.h"
#include "UMain/record/replay.h"
#include "fuzz_support.h"

namespace {

// The passes and the state checks a script hands out, in the order it hands
// them out.
using Event = std::variant<plat::InputSnapshot, umain::StateCheck>;
struct ScriptRead {
  std::vector<Event> events;
  int passes = 0;
  bool failed = false;  // an InputScriptError stopped the reading
};

// Longer scripts are cut here: a repeat count can ask for 10^18 passes.
constexpr int kMaxPasses = 3000;

// The adapter: the one place this target calls the input-script reader.
// `wholeFirst` checks every line before the first pass, as a file is read;
// otherwise the lines are read as the passes need them, as standard input is.
ScriptRead ReadScript(const std::string& text, bool wholeFirst) {
  ScriptRead out;
  std::istringstream in(text);
  umain::InputScript script(in, "fuzz");
  // A check is possible after P passes only for a later frame of the same
  // game (within P frames) or for a frame of a game begun since (at most P).
  long long since = 0;
  int lastFrame = 0;
  script.SetCheckHandler([&](const umain::StateCheck& c) {
    const bool sameGame = lastFrame > 0 && c.frame > lastFrame && c.frame - lastFrame <= since;
    if (!sameGame && c.frame > since) {
      fuzzsupport::Fail("check for frame " + std::to_string(c.frame) + " handed out after frame " +
                        std::to_string(lastFrame) + " and " + std::to_string(since) + " passes");
    }
    lastFrame = c.frame;
    since = 0;
    out.events.emplace_back(c);
  });
  try {
    if (wholeFirst) script.CheckAll();
    for (int pass = 0; pass < kMaxPasses; ++pass) {
      const std::optional<plat::InputSnapshot> next = script.Next();
      if (!next) break;
      out.events.emplace_back(*next);
      ++out.passes;
      ++since;
    }
  } catch (const umain::InputScriptError& e) {
    if (std::string(e.what()).find('\n') != std::string::npos) fuzzsupport::Fail("a script error spans lines");
    out.failed = true;
  }
  return out;
}

bool SameCheck(const umain::StateCheck& a, const umain::StateCheck& b) {
  return a.line == b.line && a.frame == b.frame && a.hash == b.hash;
}

bool SameEvent(const Event& a, const Event& b) {
  if (a.index() != b.index()) return false;
  if (const auto* p = std::get_if<plat::InputSnapshot>(&a)) return *p == std::get<plat::InputSnapshot>(b);
  return SameCheck(std::get<umain::StateCheck>(a), std::get<umain::StateCheck>(b));
}

// A line that parses formats to a line that parses to the same pass; a check
// line that parses writes back as one that parses to the same check.
void RoundTrip(const std::string& line, long long lineNo) {
  std::optional<umain::ScriptLine> parsed;
  try {
    parsed = umain::ParseInputLine(line, "fuzz", lineNo);
  } catch (const umain::InputScriptError&) {
  }
  if (parsed) {
    const std::string again = umain::FormatInputLine(parsed->input, parsed->repeat);
    std::optional<umain::ScriptLine> back;
    try {
      back = umain::ParseInputLine(again, "fuzz", lineNo);
    } catch (const umain::InputScriptError& e) {
      fuzzsupport::Fail("formatted line \"" + again + "\" does not parse: " + e.what());
    }
    if (!back || !(back->input == parsed->input) || back->repeat != parsed->repeat) {
      fuzzsupport::Fail("\"" + line + "\" formats to \"" + again + "\", which reads back differently");
    }
  }
  std::optional<umain::StateCheck> check;
  try {
    check = umain::ParseCheckLine(line, "fuzz", lineNo);
  } catch (const umain::InputScriptError&) {
  }
  if (check) {
    const std::string again = "# check " + std::to_string(check->frame) + " " + umain::HashText(check->hash);
    const std::optional<umain::StateCheck> back = umain::ParseCheckLine(again, "fuzz", lineNo);
    if (!back || !SameCheck(*back, *check)) fuzzsupport::Fail("check line \"" + line + "\" does not read back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::Quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const ScriptRead whole = ReadScript(text, true);
  const ScriptRead streamed = ReadScript(text, false);
  // Checked first or read as needed, a script gives the same passes and
  // hands out the same checks at the same moments; a bad line stops the
  // streamed reading only where it stands, so before that the two agree.
  if (!whole.failed) {
    if (streamed.failed || streamed.events.size() != whole.events.size()) {
      fuzzsupport::Fail("a script that checks whole reads differently line by line");
    }
  } else if (!streamed.failed && streamed.passes < kMaxPasses) {
    fuzzsupport::Fail("a bad line stops the whole-first reading but not the line-by-line one");
  }
  const std::size_t common = std::min(whole.events.size(), streamed.events.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (!SameEvent(whole.events[i], streamed.events[i])) {
      fuzzsupport::Fail("event " + std::to_string(i) + " differs between the two ways of reading");
    }
  }
  long long lineNo = 0;
  for (const std::string& line : fuzzsupport::Lines(text, 200)) RoundTrip(line, ++lineNo);
  return 0;
}
