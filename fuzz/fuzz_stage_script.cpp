// The stage script: fuzzed lines spliced into the real one, then a few
// hundred frames of the game flown by the autopilot (stage script, move
// walk, collision, drawing without pixels).
//
// Input: byte 0 picks where the lines go (below 128: among the first eight
// lines, which run at once; otherwise anywhere in the script, its end
// included) and byte 1 whether they replace as many lines there (odd) or go
// in between (even); the rest is the lines, one per '\n'.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "stg.engine/engine.h"

namespace {

// The adapter: the one place this target gives the engine its stage script.
void SetStageScript(stg::TEngine& engine, std::vector<std::string> lines) { engine.SetSenario(std::move(lines)); }

constexpr std::size_t kMaxLines = 64;
constexpr int kFrames = 300;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzsupport::StartGame(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::vector<std::string> fuzzed =
      fuzzsupport::Lines(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2), kMaxLines);

  // Reports go nowhere, and their memory of what was told ends with the input.
  const stg::TScopedReports quiet([](std::string_view) {});
  auto engine = std::make_unique<stg::TEngine>();
  std::vector<std::string> script = engine->Senario();
  const std::size_t at = data[0] < 128 ? data[0] % 8 : (data[0] * 7919u) % (script.size() + 1);
  const auto pos = script.begin() + static_cast<std::ptrdiff_t>(at);
  if (data[1] % 2 == 1) {
    const std::size_t replaced = std::min(fuzzed.size(), script.size() - at);
    std::copy(fuzzed.begin(), fuzzed.begin() + static_cast<std::ptrdiff_t>(replaced), pos);
    script.insert(script.end(), fuzzed.begin() + static_cast<std::ptrdiff_t>(replaced), fuzzed.end());
  } else {
    script.insert(pos, fuzzed.begin(), fuzzed.end());
  }
  SetStageScript(*engine, std::move(script));

  fuzzsupport::Fly(*engine, kFrames, true);
  const int line = engine->SCount();
  if (line < 0 || line >= static_cast<int>(engine->Senario().size())) {
    fuzzsupport::Fail("the stage script stands on line " + std::to_string(line) + ", outside the script");
  }
  return 0;
}
