// Script files, as a player's own stages would come: the whole text read as
// a stage file and, when it is one, a few hundred frames of its game flown
// by the autopilot; the same text read as a file of enemy scripts, each
// section parsed as one.
//
// Input: the file's text. A file that is not a script file must be refused
// with an error naming it and a line; one that is must play without leaving
// the script.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "stg.engine/engine.h"
#include "stg/enemy.h"
#include "stg/script_file.h"

namespace {

constexpr std::size_t kMaxBytes = 16 << 10;  // far more than a stage needs
constexpr std::size_t kMaxSections = 32;
constexpr int kFrames = 300;
constexpr const char* kSource = "fuzz.txt";

// The refusal of a file names it and a line: "fuzz.txt:N: ...", N from 1.
void CheckRefusal(const stg::TScriptFileError& e) {
  const std::string what = e.what();
  const std::string prefix = std::string(kSource) + ":";
  if (what.rfind(prefix, 0) != 0 || what.size() <= prefix.size() || what[prefix.size()] < '1' ||
      what[prefix.size()] > '9') {
    fuzzsupport::Fail("a refusal that names no line: " + what);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzsupport::StartGame(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxBytes) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Reports go nowhere, and their memory of what was told ends with the input.
  const stg::TScopedReports quiet([](std::string_view) {});

  std::shared_ptr<const stg::TStageScript> stages;
  try {
    stages = stg::ReadStageScript(kSource, text);
  } catch (const stg::TScriptFileError& e) {
    CheckRefusal(e);
  }
  if (stages) {
    if (stages->script.fileLines.size() != stages->script.text.size()) {
      fuzzsupport::Fail("a stage file whose lines and their places differ in number");
    }
    auto engine = std::make_unique<stg::TEngine>();
    engine->SetSenario(stages);
    fuzzsupport::Fly(*engine, kFrames, true);
    const int line = engine->SCount();
    const int lines = static_cast<int>(engine->Senario().size());
    if (line < 0 || (lines > 0 && line >= lines) || (lines == 0 && line != 0)) {
      fuzzsupport::Fail("the stage script stands on line " + std::to_string(line) + ", outside the script");
    }
    if (engine->StageReached() < 0) fuzzsupport::Fail("a negative count of stages reached");
  }

  try {
    std::size_t n = 0;
    for (const stg::TScriptSection& section : stg::ReadScriptFile(kSource, text)) {
      if (++n > kMaxSections) break;
      stg::TEnemy::ParseScript(section.name, section, kSource);
    }
  } catch (const stg::TScriptFileError& e) {
    CheckRefusal(e);
  }
  return 0;
}
