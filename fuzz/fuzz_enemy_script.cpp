// Enemy behaviour scripts: fuzzed lines, alone or spliced into a real
// catalogue script, parsed and flown by one enemy for a few hundred frames
// of an engine (move walk, collision, drawing without pixels).
//
// Input: byte 0 picks the form (even: the rest is the whole script; odd: the
// rest is spliced into the script of catalogue row byte 1, at line byte 2),
// then the script text, one line per '\n'.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "stg/catalogue.h"
#include "stg/enemy.h"

namespace {

// The adapter: the one place this target builds an enemy from script text,
// as a catalogue row of its own with a row's look, size, hit box and hit
// points. Returns the parsed lines too, for the checks below.
std::vector<stg::TScriptLine> LaunchEnemy(stg::TEngine& engine, const stg::TActorRow& look,
                                         const std::vector<std::string>& lines) {
  stg::TActorRow row = look;
  row.className = "TFuzzEnemy";
  row.script = stg::TEnemy::ParseScript("fuzz", lines);
  stg::TEnemy& enemy = stg::TEnemy::Create(engine, row);
  enemy.point() = {288.0f, 100.0f};
  return enemy.ParsedSenario();
}

constexpr std::size_t kMaxLines = 64;
constexpr int kFrames = 300;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzsupport::StartGame(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::vector<stg::TActorRow>& table = stg::ActorTable();
  const stg::TActorRow& row = table[data[1] % table.size()];
  std::vector<std::string> lines =
      fuzzsupport::Lines(std::string_view(reinterpret_cast<const char*>(data) + 3, size - 3), kMaxLines);
  if (data[0] % 2 == 1) {
    std::vector<std::string> spliced = row.script->text;
    const std::size_t at = data[2] % (spliced.size() + 1);
    spliced.insert(spliced.begin() + static_cast<std::ptrdiff_t>(at), lines.begin(), lines.end());
    lines = std::move(spliced);
  }

  // Reports go nowhere, and their memory of what was told ends with the input.
  const stg::TScopedReports quiet([](std::string_view) {});
  auto engine = std::make_unique<stg::TEngine>();
  engine->jiki()->setHp(1e9);  // the ship outlives the script
  const std::vector<stg::TScriptLine> parsed = LaunchEnemy(*engine, row, lines);
  if (parsed.size() != lines.size()) fuzzsupport::Fail("the parsed script has a different number of lines");
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    const stg::TScriptLine& l = parsed[i];
    const bool valid = l.op != stg::TOp::Bad;
    if (valid != l.fault.empty()) fuzzsupport::Fail("line " + std::to_string(i) + ": valid and fault disagree");
    if (!valid) continue;
    if (l.op == stg::TOp::Jump && (l.f[0] < 0 || static_cast<std::size_t>(l.f[0]) >= lines.size())) {
      fuzzsupport::Fail("line " + std::to_string(i) + ": a jump outside the script counts as valid");
    }
    if (l.op == stg::TOp::Ring && (l.f[2] < 1 || l.f[2] > 360)) {
      fuzzsupport::Fail("line " + std::to_string(i) + ": a ring count outside 1..360 counts as valid");
    }
  }
  fuzzsupport::Fly(*engine, kFrames, false);
  return 0;
}
