// The stage script's interpreter: which enemy enters where and when, the
// stage messages, the timed and conditional waits, the clearing of enemy
// bullets, the loop back to the first stage, and the stages reached. The
// game's own stages are content, in "assets/scripts/stages.txt".
#include <string>
#include <vector>

#include "platform/system/embedded.h"
#include "stg.engine/engine.h"
#include "stg/catalogue.h"
#include "stg/script_file.h"
#include "stg/script_line.h"

namespace stg {

namespace {

constexpr const char* kScriptName = "stage script";
constexpr const char* kBuiltInFile = "assets/scripts/stages.txt";

TStageScript Build(std::vector<std::string> lines, const std::vector<int>& stageStarts) {
  TStageScript parsed;
  parsed.script = ParseScript(TDialect::Stage, kScriptName, std::move(lines));
  parsed.stageStart.assign(parsed.script.text.size(), false);
  for (const int i : stageStarts) {
    if (i >= 0 && static_cast<std::size_t>(i) < parsed.stageStart.size()) {
      parsed.stageStart[static_cast<std::size_t>(i)] = true;
    }
  }
  return parsed;
}

}  // namespace

std::shared_ptr<const TStageScript> ParseStageScript(std::vector<std::string> lines, std::vector<int> stageStarts) {
  return std::make_shared<const TStageScript>(Build(std::move(lines), stageStarts));
}

std::shared_ptr<const TStageScript> ReadStageScript(const std::string& source, std::string_view text) {
  std::vector<std::string> lines;
  std::vector<int> starts, fileLines;
  for (TScriptSection& section : ReadScriptFile(source, text)) {
    starts.push_back(static_cast<int>(lines.size()));
    lines.insert(lines.end(), section.text.begin(), section.text.end());
    fileLines.insert(fileLines.end(), section.fileLines.begin(), section.fileLines.end());
  }
  TStageScript parsed = Build(std::move(lines), starts);
  parsed.script.source = source;
  parsed.script.fileLines = std::move(fileLines);
  return std::make_shared<const TStageScript>(std::move(parsed));
}

const std::shared_ptr<const TStageScript>& BuiltInStageScript() {
  static const std::shared_ptr<const TStageScript> script = [] {
    const auto bytes = plat::EmbeddedAsset("stages");
    return ReadStageScript(kBuiltInFile, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }();
  return script;
}

void TEngine::SetSenario(std::vector<std::string> lines, std::vector<int> stageStarts) {
  SetSenario(ParseStageScript(std::move(lines), std::move(stageStarts)));
}

void TEngine::SetSenario(std::shared_ptr<const TStageScript> script) {
  FSenario = std::move(script);
  FSCount = 0;
  FWaitCount = 0;
  FWaitNowCount = 0;
  FArrived = true;
}

bool TEngine::StartAtStage(int n) {
  if (n < 1) return false;
  int seen = 0;
  for (std::size_t i = 0; i < FSenario->stageStart.size(); ++i) {
    if (!FSenario->stageStart[i] || ++seen < n) continue;
    FSCount = static_cast<int>(i);
    FStage = n - 1;
    FWaitCount = 0;
    FWaitNowCount = 0;
    FArrived = true;
    return true;
  }
  return false;
}

void TEngine::NextSenarioLine() {
  ++FSCount;
  if (FSCount > static_cast<int>(FSenario->script.lines.size()) - 1) FSCount = 0;
  FArrived = true;
}

// Runs the current line. True when the next line runs in this same frame;
// false after a line that waits ("wait", or "go", whose target runs next
// frame). A bad line is reported when it is met, does nothing and lets the
// next one run.
bool TEngine::DoSenarioSub() {
  const auto at = static_cast<std::size_t>(FSCount);
  // A stage is reached when its first line runs, once for each arrival there.
  if (FArrived) {
    FArrived = false;
    if (FSenario->stageStart[at]) ++FStage;
  }
  const TScriptLine& line = FSenario->script.lines[at];
  switch (line.op) {
    case TOp::Bad:
      Reports().Line(FSenario->script, FSCount, line.fault);
      break;
    case TOp::WaitFor:
      if (find(line.arg) == nullptr) NextSenarioLine();
      return false;
    case TOp::WaitFrames:
      if (FWaitNowCount == 0) {
        FWaitCount = line.f[1];
        FWaitNowCount = 1;
      } else {
        ++FWaitNowCount;
        if (FWaitNowCount > FWaitCount) {
          NextSenarioLine();
          FWaitNowCount = 0;
        }
      }
      return false;
    case TOp::Go:
      FSCount = line.f[1];  // a line of the script: other targets never parse
      FArrived = true;
      return false;
    case TOp::Print:
      // Only a message appearing is heard; blanking it out is silent.
      if (line.arg != FPrintString && line.arg.find_first_not_of(' ') != std::string::npos) {
        ReportSound(SoundEvent::Stage);
      }
      FPrintString = line.arg;
      break;
    case TOp::Add:
      if (TImgSprite* actor = CreateActor(line.arg, *this)) {
        actor->point() = {static_cast<float>(line.f[1]), static_cast<float>(line.f[2])};
      }
      break;
    case TOp::ClearBullets:
      ClearBullets();
      break;
    case TOp::Unknown:
    case TOp::Move:  // the enemies' words are unknown words here
    case TOp::Stand:
    case TOp::Fire1:
    case TOp::Fire2:
    case TOp::Fire3:
    case TOp::Ring:
    case TOp::Jump:
      break;
  }
  NextSenarioLine();
  return true;
}

// One frame of the script: the current line and the run of lines chained to
// it, up to and including the first line that waits. A chain that runs more
// lines than the script holds without waiting is a cycle that would never
// end; it stops here for this frame and goes on from where it stopped in the
// next.
void TEngine::DoSenario() {
  const int lines = static_cast<int>(FSenario->script.lines.size());
  if (lines == 0) return;
  for (int ran = 1; DoSenarioSub(); ++ran) {
    if (ran > lines) {
      Reports().Script(FSenario->script, "a cycle of lines never reaches a wait; it is stopped after " +
                                          std::to_string(lines + 1) + " lines in each frame");
      return;
    }
  }
}

}  // namespace stg
