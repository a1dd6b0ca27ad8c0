// The stage script: which enemy enters where and when, the stage messages,
// the timed and conditional waits, the clearing of enemy bullets, and the
// loop back to the first stage.
#include <string>
#include <vector>

#include "stg.engine/engine.h"
#include "stg/catalogue.h"
#include "stg/script_line.h"

namespace stg {

namespace {

constexpr const char* kScriptName = "stage script";

// Repeats the pair (a, b) `times` times.
void Repeat(std::vector<std::string>& s, int times, const char* a, const char* b) {
  for (int i = 0; i < times; ++i) {
    s.emplace_back(a);
    s.emplace_back(b);
  }
}

// A file of five enemies of one kind, 40 frames apart, then a longer pause.
void FileOfFive(std::vector<std::string>& s, const char* add, const char* pause) {
  Repeat(s, 4, add, "wait:       :40:0:0:0");
  s.emplace_back(add);
  s.emplace_back(pause);
}

// A file of five enemies of one kind, 100 frames apart.
void SlowFileOfFive(std::vector<std::string>& s, const char* add, const char* pause) {
  Repeat(s, 4, add, "wait:       :100:0:0:0");
  s.emplace_back(add);
  s.emplace_back(pause);
}

// A row of six enemies across the playfield, entering together.
void RowOfSix(std::vector<std::string>& s, const std::string& name, const char* pause) {
  for (int x = 20; x <= 520; x += 100) s.push_back("add:" + name + ":" + std::to_string(x) + ":-40:0:0");
  s.emplace_back(pause);
}

// Six "enemy2" entering one by one; the wait for them ends the block.
void Enemy2Wave(std::vector<std::string>& s) {
  const char* adds[] = {"add:enemy2:10:-40:0:0",  "add:enemy2:110:-40:0:0", "add:enemy2:220:-40:0:0",
                        "add:enemy2:320:-40:0:0", "add:enemy2:420:-40:0:0", "add:enemy2:520:-40:0:0"};
  for (int i = 0; i < 5; ++i) {
    s.emplace_back(adds[i]);
    s.emplace_back("wait:       :40:0:0:0");
  }
  s.emplace_back(adds[5]);
  s.emplace_back("wait:enemy2:200:0:0:0");
}

void StageOpening(std::vector<std::string>& s, const char* title) {
  s.emplace_back(std::string("print:") + title + ":0:0:0:0");
  s.emplace_back("wait:       :200:0:0:0");
  s.emplace_back("print:      :0:0:0:0");
}

void StageClosing(std::vector<std::string>& s, const char* clear, bool lastPause) {
  s.emplace_back(std::string("print:") + clear + ":0:0:0:0");
  s.emplace_back("wait:       :200:0:0:0");
  s.emplace_back("print:      :0:0:0:0");
  if (lastPause) s.emplace_back("wait:       :50:0:0:0");
}

}  // namespace

void TEngine::AddPattern1(std::vector<std::string>& stl) {
  FileOfFive(stl, "add:enemy1_0:440:-40:0:0", "wait:       :100:0:0:0");
  FileOfFive(stl, "add:enemy1_1:100:-40:0:0", "wait:       :100:0:0:0");
  FileOfFive(stl, "add:enemy1_3:440:-40:0:0", "wait:       :150:0:0:0");
  FileOfFive(stl, "add:enemy1_2:100:-40:0:0", "wait:       :150:0:0:0");
  RowOfSix(stl, "enemy1", "wait:       :150:0:0:0");
  Enemy2Wave(stl);
}

void TEngine::AddPattern2(std::vector<std::string>& stl) {
  FileOfFive(stl, "add:enemy1_0:440:-40:0:0", "wait:       :100:0:0:0");
  FileOfFive(stl, "add:enemy1_1:100:-40:0:0", "wait:       :100:0:0:0");
  RowOfSix(stl, "enemy1", "wait:       :150:0:0:0");
  FileOfFive(stl, "add:enemy2_1:440:-40:0:0", "wait:       :150:0:0:0");
  FileOfFive(stl, "add:enemy2_0:100:-40:0:0", "wait:       :150:0:0:0");
  Enemy2Wave(stl);
}

void TEngine::AddPattern3(std::vector<std::string>& stl) {
  FileOfFive(stl, "add:enemy1_0:440:-40:0:0", "wait:       :100:0:0:0");
  FileOfFive(stl, "add:enemy1_1:100:-40:0:0", "wait:       :100:0:0:0");
  SlowFileOfFive(stl, "add:enemy3_0:440:-40:0:0", "wait:       :250:0:0:0");
  SlowFileOfFive(stl, "add:enemy3_1:100:-40:0:0", "wait:       :250:0:0:0");
  RowOfSix(stl, "enemy3_0", "wait:       :250:0:0:0");
  RowOfSix(stl, "enemy3_1", "wait:       :250:0:0:0");
}

// The three stages, 403 lines; the blanks inside the fields are part of the
// content (timed waits carry seven blanks, one of them six).
void TEngine::BuildStages() {
  std::vector<std::string> s;
  StageOpening(s, "Stage1");
  AddPattern1(s);
  AddPattern1(s);
  s.emplace_back("add:enemy5:350:-100:0:0");
  s.emplace_back("wait:enemy5:0:0:0:0");
  s.emplace_back("wait:      :100:0:0:0");
  s.emplace_back("clbullet::0:0:0:0");
  s.emplace_back("add:pow:280:-36:0:0");
  StageClosing(s, "Stage1 Clear", true);

  StageOpening(s, "Stage2");
  AddPattern2(s);
  AddPattern2(s);
  s.emplace_back("add:enemy5:500:-100:0:0");
  s.emplace_back("add:enemy5:250:-100:0:0");
  s.emplace_back("wait:enemy5:0:0:0:0");
  s.emplace_back("wait:      :100:0:0:0");
  s.emplace_back("clbullet::0:0:0:0");
  s.emplace_back("add:pow:280:-36:0:0");
  StageClosing(s, "Stage2 Clear", true);

  StageOpening(s, "Stage3");
  AddPattern3(s);
  AddPattern3(s);
  const char* armoured[] = {
      "add:enemy4_1:250:-36:0:0", "wait:       : 80:0:0:0",  "add:enemy4_1:310:-30:0:0", "wait:       : 80:0:0:0",
      "add:enemy4_1:370:-40:0:0", "wait:       : 70:0:0:0",  "add:enemy4_1:440:-50:0:0", "wait:       :100:0:0:0",
      "add:enemy4_1:510:-36:0:0", "wait:       :120:0:0:0",  "add:enemy4_1:580:-50:0:0", "wait:enemy4:0:0:0:0",
      "add:enemy4_0:360:-36:0:0", "wait:       : 70:0:0:0",  "add:enemy4_0:300:-30:0:0", "wait:       : 60:0:0:0",
      "add:enemy4_0:240:-40:0:0", "wait:       : 50:0:0:0",  "add:enemy4_0:180:-50:0:0", "wait:       : 80:0:0:0",
      "add:enemy4_0:120:-36:0:0", "wait:       :100:0:0:0",  "add:enemy4_0: 60:-50:0:0", "wait:       :120:0:0:0",
      "add:enemy4_0:  0:-45:0:0", "wait:enemy4:0:0:0:0",     "add:pow:280:-36:0:0",
  };
  for (const char* line : armoured) s.emplace_back(line);
  StageClosing(s, "Stage3 Clear", false);
  s.emplace_back("go:         :0:0:0:0");
  SetSenario(std::move(s));
}

void TEngine::SetSenario(std::vector<std::string> lines) {
  FSenario = ParseScript(TDialect::Stage, kScriptName, std::move(lines));
  FSCount = 0;
  FWaitCount = 0;
  FWaitNowCount = 0;
}

void TEngine::NextSenarioLine() {
  ++FSCount;
  if (FSCount > static_cast<int>(FSenario.lines.size()) - 1) FSCount = 0;
}

// Runs the current line. True when the next line runs in this same frame;
// false after a line that waits ("wait", or "go", whose target runs next
// frame). A bad line is reported when it is met, does nothing and lets the
// next one run.
bool TEngine::DoSenarioSub() {
  const TScriptLine& line = FSenario.lines[static_cast<std::size_t>(FSCount)];
  switch (line.op) {
    case TOp::Bad:
      Reports().Line(FSenario.name, FSCount, FSenario.text[static_cast<std::size_t>(FSCount)], line.fault);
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
  const int lines = static_cast<int>(FSenario.lines.size());
  if (lines == 0) return;
  for (int ran = 1; DoSenarioSub(); ++ran) {
    if (ran > lines) {
      Reports().Script(FSenario.name, "a cycle of lines never reaches a wait; it is stopped after " +
                                          std::to_string(lines + 1) + " lines in each frame");
      return;
    }
  }
}

}  // namespace stg
