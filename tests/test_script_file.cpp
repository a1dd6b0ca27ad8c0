// Script files: the sections a file holds, the errors of one that is not a
// script file, and what the stage script and the enemies make of them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "stg.engine/engine.h"
#include "stg/enemy.h"
#include "stg/script_file.h"

namespace {

using stg::ReadScriptFile;
using stg::TScriptFileError;

struct Told {
  std::vector<std::string> lines;
  stg::TScopedReports scope{[this](std::string_view line) { lines.emplace_back(line); }};
};

TEST(ScriptFile, SectionsKeepTheirLinesAsWrittenAndWhereTheyStand) {
  const auto sections = ReadScriptFile("f.txt",
                                       "# a comment\n"
                                       "\n"
                                       "[one]\n"
                                       "wait:       :40:0:0:0\r\n"
                                       "  # not at the start: a script line\n"
                                       "   \t\n"
                                       "[two words]\n"
                                       "add:enemy1: 20:-40:0:0\n"
                                       "print:Stage1 :0:0:0:0");  // no line break at the end
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].name, "one");
  EXPECT_EQ(sections[0].line, 3);
  EXPECT_EQ(sections[0].text, (std::vector<std::string>{"wait:       :40:0:0:0", "  # not at the start: a script line"}));
  EXPECT_EQ(sections[0].fileLines, (std::vector<int>{4, 5}));
  EXPECT_EQ(sections[1].name, "two words");
  EXPECT_EQ(sections[1].text, (std::vector<std::string>{"add:enemy1: 20:-40:0:0", "print:Stage1 :0:0:0:0"}));
  EXPECT_EQ(sections[1].fileLines, (std::vector<int>{8, 9}));
}

TEST(ScriptFile, FilesThatAreNotScriptFilesAreErrorsNamingTheLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"print:x:0:0:0:0\n", "f.txt:1: a script line before the first section \"[NAME]\""},
      {"# fine\n[a]\nw:1:0:0:0:0\n[b]\n\n# nothing here\n", "f.txt:4: section [b] has no script lines"},
      {"[a]\n[b]\nw:1:0:0:0:0\n", "f.txt:1: section [a] has no script lines"},
      {"[a]\nw:1:0:0:0:0\n[a]\nw:2:0:0:0:0\n", "f.txt:3: section [a] again"},
      {"[a\nw:1:0:0:0:0\n", "f.txt:1: a section starts with a line \"[NAME]\", not \"[a\""},
      {"[]\nw:1:0:0:0:0\n", "f.txt:1: a section starts with a line \"[NAME]\", not \"[]\""},
      {"[\x1b]x\n", "f.txt:1: a section starts with a line \"[NAME]\", not \"[\\x1b]x\""},
  };
  for (const auto& c : cases) {
    try {
      ReadScriptFile("f.txt", c.text);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const TScriptFileError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
  EXPECT_TRUE(ReadScriptFile("f.txt", "").empty());
  EXPECT_TRUE(ReadScriptFile("f.txt", "# only words\n\n").empty());
}

// Each section of a stage file is a stage: reached when its first line
// runs, counted on through the script's loops, once per arrival however
// long that line holds.
TEST(ScriptFile, StagesAreTheSectionsOfAStageFile) {
  const auto script = stg::ReadStageScript("stages.txt",
                                           "[First]\n"
                                           "wait:     :2:0:0:0\n"
                                           "print:A:0:0:0:0\n"
                                           "# between\n"
                                           "[Second]\n"
                                           "wait:     :3:0:0:0\n"
                                           "go:     :0:0:0:0\n");
  stg::TEngine e;
  e.SetSenario(script);
  EXPECT_EQ(e.StageReached(), 0);
  std::vector<int> stages;
  for (int frame = 1; frame <= 14; ++frame) {
    e.DoSenario();
    stages.push_back(e.StageReached());
  }
  // Frames 1-3 wait on line 0, 4 prints and starts the wait of line 2,
  // which holds to frame 7; 8 is the "go", and line 0 runs again in 9.
  EXPECT_EQ(stages, (std::vector<int>{1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4}));
}

TEST(ScriptFile, ReportsNameTheFileAndItsLine) {
  Told told;
  stg::TEngine e;
  e.SetSenario(stg::ReadStageScript("stages.txt", "# my stage\n[Only]\nprint:x:0:0:0:0\nwait:  :x:0:0:0\n"));
  for (int i = 0; i < 3; ++i) e.DoSenario();
  const stg::TScriptSection enemy{"mine", 1, {"m:1:0:0:0:0", "g:9:0:0:0:0"}, {2, 7}};
  stg::TEnemy::ParseScript("mine", enemy, "enemies.txt");
  EXPECT_EQ(told.lines,
            (std::vector<std::string>{
                "stages.txt:4: stage script, line 1 \"wait:  :x:0:0:0\": field 3 is not an integer; line skipped",
                "stages.txt: stage script: a cycle of lines never reaches a wait; it is stopped after 3 lines in each "
                "frame",
                "enemies.txt:7: enemy script mine, line 1 \"g:9:0:0:0:0\": jump target 9 is not a line of the script "
                "(0..1); line skipped"}));
}

}  // namespace
