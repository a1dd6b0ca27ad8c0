#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "UMain/files/settings.h"
#include "support/text_files.h"

namespace {

using testsupport::Slurp;

namespace fs = std::filesystem;
using plat::Action;
using umain::LoadSettings;
using umain::ScaleMode;
using umain::Settings;
using umain::SettingsLoad;

// A fresh folder per test, removed afterwards.
class SettingsTest : public ::testing::Test {
 protected:
  std::string dir;
  std::string path;  // dir/settings.toml
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "skylance_settings_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    path = dir + "/settings.toml";
  }
  void TearDown() override { fs::remove_all(dir); }

  void Put(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
};

int Code(const char* name) {
  const std::optional<int> c = plat::ScancodeNamed(name);
  EXPECT_TRUE(c) << name;
  return c.value_or(0);
}

std::vector<int>& KeysOf(Settings& s, Action a) { return s.keys[static_cast<int>(a)]; }

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST_F(SettingsTest, MissingFileGivesDefaultsQuietly) {
  const SettingsLoad l = LoadSettings(path);
  EXPECT_EQ(l.settings, Settings{});
  EXPECT_TRUE(l.warnings.empty());
  EXPECT_FALSE(l.hadErrors);
  EXPECT_FALSE(l.existed);
  EXPECT_FALSE(fs::exists(path));
  // The defaults the game has always had.
  Settings d;
  EXPECT_EQ(d.display.windowWidth, 800);
  EXPECT_EQ(d.display.windowHeight, 640);
  EXPECT_EQ(d.display.scale, ScaleMode::Smooth);
  EXPECT_EQ(d.keys, plat::DefaultBindings());
  EXPECT_EQ(d.audio.musicVolume, 70);
  EXPECT_EQ(d.audio.effectsVolume, 80);
}

TEST_F(SettingsTest, PlayersOwnChoicesLoad) {
  Put("# my keys\n"
      "[display]\n"
      "fullscreen = true\n"
      "scale = \"sharp\"\n"
      "window_width = 1280\n"
      "window_height = 160\n"
      "[keys]\n"
      "fire = [\"Space\", \"Z\"]\n"
      "up = [\"W\"]\n"
      "left = [\"a\"]          # names in any case\n"
      "down = [\"S\", \"keypad 2\"]\n"
      "right = [\n"
      "  \"D\",\n"
      "]\n"
      "screenshot = []\n"
      "[audio]\n"
      "music_volume = 0\n"
      "effects_volume = 100\n"
      "music = false\n");
  Settings want;
  want.display = {true, ScaleMode::Sharp, 1280, 160};
  KeysOf(want, Action::Fire) = {Code("Space"), Code("Z")};
  KeysOf(want, Action::Up) = {Code("W")};
  KeysOf(want, Action::Left) = {Code("A")};
  KeysOf(want, Action::Down) = {Code("S"), Code("Keypad 2")};
  KeysOf(want, Action::Right) = {Code("D")};
  KeysOf(want, Action::Screenshot) = {};
  want.audio = {0, 100, false, true};

  const SettingsLoad l = LoadSettings(path);
  EXPECT_EQ(Joined(l.warnings), "");
  EXPECT_EQ(l.settings, want);
  EXPECT_FALSE(l.hadErrors);
  EXPECT_TRUE(l.existed);
}

// Each bad file: the warnings (exactly, one per problem, with file and
// line), the settings that stand, and the file left byte for byte.
TEST_F(SettingsTest, BadFilesKeepTheGoodPartsAndSayWhatIsWrong) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> warnings;  // after "PATH:"; a trailing '*' checks only the start
    std::function<void(Settings&)> kept = [](Settings&) {};
  } cases[] = {
      {"syntax error",
       "[display]\nfullscreen = true\nscale = \"sharp\n",
       {"3: *"}},  // nothing of a file that does not parse counts
      {"a number too large for TOML", "[display]\nwindow_width = 99999999999999999999\n", {"2: *"}},
      {"not UTF-8", "[display]\nscale = \"sm\xff\xfeoth\"\n", {"2: *"}},
      {"a key twice", "[audio]\nmusic = true\nmusic = false\n", {"3: *"}},
      {"wrong types",
       "[display]\n"
       "fullscreen = 1\n"
       "scale = 2\n"
       "window_width = \"800\"\n"
       "window_height = 700\n"
       "[audio]\n"
       "music = \"yes\"\n"
       "music_volume = 1e300\n"
       "effects_volume = 2026-01-01\n",
       {"2: display.fullscreen must be true or false, not an integer",
        "3: display.scale must be \"smooth\" or \"sharp\", not an integer",
        "4: display.window_width must be a whole number from 160 to 16384, not a string",
        "7: audio.music must be true or false, not a string",
        "8: audio.music_volume must be a whole number from 0 to 100, not a floating-point number",
        "9: audio.effects_volume must be a whole number from 0 to 100, not a date"},
       [](Settings& s) { s.display.windowHeight = 700; }},
      {"values out of range",
       "[display]\n"
       "window_width = 99999999999\n"
       "window_height = -640\n"
       "scale = \"blurry\"\n"
       "[audio]\n"
       "music_volume = -1\n"
       "effects_volume = 101\n"
       "effects = false\n",
       {"2: display.window_width must be from 160 to 16384, not 99999999999",
        "3: display.window_height must be from 160 to 16384, not -640",
        "4: display.scale must be \"smooth\" or \"sharp\", not \"blurry\"",
        "6: audio.music_volume must be from 0 to 100, not -1",
        "7: audio.effects_volume must be from 0 to 100, not 101"},
       [](Settings& s) { s.audio.effects = false; }},
      {"sizes at and past the bounds",
       "[display]\nwindow_width = 159\nwindow_height = 16384\n[display.extra]\n",
       {"2: display.window_width must be from 160 to 16384, not 159",
        "4: unknown key \"extra\" in [display] (the keys are fullscreen, scale, window_width and window_height)"},
       [](Settings& s) { s.display.windowHeight = 16384; }},
      {"unknown tables and keys",
       "volume = 3\n"
       "[video]\n"
       "vsync = true\n"
       "[display]\n"
       "fullscren = true\n"
       "fullscreen = true\n"
       "[keys]\n"
       "jump = [\"J\"]\n"
       "[audio]\n"
       "reverb = 1\n",
       {"1: unknown key \"volume\" outside any table (settings belong in [display], [keys] or [audio])",
        "2: unknown table [video] (the tables are [display], [keys] and [audio])",
        "5: unknown key \"fullscren\" in [display] (the keys are fullscreen, scale, window_width and "
        "window_height)",
        "8: unknown action \"jump\" in [keys] (the actions are up, down, left, right, fire, start, pause, "
        "quit_to_title, fullscreen, screenshot, fast_forward, back, music, effects, confirm)",
        "10: unknown key \"reverb\" in [audio] (the keys are music_volume, effects_volume, music and effects)"},
       [](Settings& s) { s.display.fullscreen = true; }},
      {"unknown key names",
       "[keys]\n"
       "fire = [\"Spcae\", \"Z\"]\n"
       "up = [\"W\"]\n"
       "left = [\n"
       "  \"A\",\n"
       "  5,\n"
       "  \"Nokey\\n2\",\n"
       "]\n"
       "pause = \"P\"\n"
       "start = [\"\"]\n",
       {"2: unknown key name \"Spcae\" for fire", "6: keys.left must hold key names in quotes, not an integer",
        "7: unknown key name \"Nokey\\x0a2\" for left",
        "9: keys.pause must be a list of key names like [\"Space\"], not a string",
        "10: unknown key name \"\" for start"},
       [](Settings& s) { KeysOf(s, Action::Up) = {Code("W")}; }},
      {"tables of the wrong kind",
       "display = 5\n[[keys]]\nfire = [\"Z\"]\n[audio]\nmusic = false\n",
       {"1: [display] must be a table, not an integer", "2: [keys] must be a table, not a list"},
       [](Settings& s) { s.audio.music = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(c.text);
    const SettingsLoad l = LoadSettings(path);
    ASSERT_EQ(l.warnings.size(), c.warnings.size()) << Joined(l.warnings);
    for (std::size_t i = 0; i < c.warnings.size(); ++i) {
      const std::string want = path + ":" + c.warnings[i];
      if (want.back() == '*') {
        EXPECT_EQ(l.warnings[i].substr(0, want.size() - 1), want.substr(0, want.size() - 1));
        EXPECT_GT(l.warnings[i].size(), want.size()) << "a reason follows the line";
      } else {
        EXPECT_EQ(l.warnings[i], want);
      }
      EXPECT_EQ(l.warnings[i].find('\n'), std::string::npos);
    }
    Settings want;
    c.kept(want);
    EXPECT_EQ(l.settings, want);
    EXPECT_TRUE(l.hadErrors);
    EXPECT_TRUE(l.existed);
    EXPECT_EQ(Slurp(path), c.text);
    EXPECT_FALSE(umain::ShouldWriteSettings(l, Settings{}));
  }
}

TEST_F(SettingsTest, FilesThatCannotBeReadGiveDefaultsAndOneLine) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    std::string reason;
  } cases[] = {
      {"a folder", [](const std::string& p) { fs::create_directory(p); }, "Is a directory"},
      {"a link to itself", [](const std::string& p) { fs::create_symlink(p, p); }, "Too many levels of symbolic links"},
      {"too large", [](const std::string& p) { std::ofstream(p) << "# " << std::string(2 << 20, 'x') << "\n"; },
       "too large (over 1048576 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(path);
    c.make(path);
    const fs::file_type before = fs::symlink_status(path).type();
    const SettingsLoad l = LoadSettings(path);
    EXPECT_EQ(l.warnings, std::vector<std::string>{"cannot read " + path + ": " + c.reason});
    EXPECT_EQ(l.settings, Settings{});
    EXPECT_TRUE(l.hadErrors);
    EXPECT_TRUE(l.existed);
    EXPECT_EQ(fs::symlink_status(path).type(), before);
  }
}

TEST_F(SettingsTest, TextReadsBackToEqualSettings) {
  Settings custom;
  custom.display = {true, ScaleMode::Sharp, 16384, 161};
  custom.audio = {1, 99, false, false};
  KeysOf(custom, Action::Fire) = {Code("Z"), Code("\\"), Code("'"), Code("Keypad Enter")};
  KeysOf(custom, Action::Pause) = {};
  // Every key SDL can name back, in one list: names with quotes, slashes and
  // spaces all survive.
  for (int c = 1; c < 512; ++c) {
    const std::string name = plat::ScancodeName(c);
    if (!name.empty() && plat::ScancodeNamed(name) == c) KeysOf(custom, Action::Screenshot).push_back(c);
  }
  ASSERT_GT(KeysOf(custom, Action::Screenshot).size(), 200u);

  for (const Settings& s : {Settings{}, custom}) {
    Put(umain::SettingsText(s));
    const SettingsLoad l = LoadSettings(path);
    EXPECT_EQ(Joined(l.warnings), "");
    EXPECT_EQ(l.settings, s);
    EXPECT_FALSE(l.hadErrors);
  }
  // Written for a person: every action and both scale modes are explained.
  const std::string text = umain::SettingsText(Settings{});
  std::string actionHelp;  // the comment lines that list the actions
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("#   ")) actionHelp += line + "\n";
  }
  for (int i = 0; i < plat::kActionCount; ++i) {
    const std::string name = plat::ActionName(static_cast<Action>(i));
    EXPECT_TRUE(actionHelp.find(" " + name + ",") != std::string::npos ||
                actionHelp.find(" " + name + " ") != std::string::npos)
        << name;
  }
  EXPECT_NE(text.find("\"sharp\" ("), std::string::npos);
  EXPECT_NE(text.find("up = [\"Up\", \"Keypad 8\"]\n"), std::string::npos);
}

TEST_F(SettingsTest, SaveCreatesTheFolderAndReportsFailures) {
  Settings s;
  s.display.fullscreen = true;
  const std::string nested = dir + "/config/skylance/settings.toml";
  ASSERT_EQ(umain::SaveSettings(nested, s), std::nullopt);
  struct stat st {};
  ASSERT_EQ(::stat((dir + "/config/skylance").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(LoadSettings(nested).settings, s);

  Put("not a folder");
  EXPECT_EQ(umain::SaveSettings(path + "/settings.toml", s), "cannot create folder " + path + ": Not a directory");
  EXPECT_EQ(Slurp(path), "not a folder");
}

TEST(SettingsPolicy, WrittenOnlyWhenChangedAndNeverOverAFileWithErrors) {
  Settings changed;
  changed.display.scale = ScaleMode::Sharp;
  struct Case {
    const char* name;
    bool existed, hadErrors;
    Settings now;
    bool write;
  } cases[] = {
      {"no file, nothing changed", false, false, Settings{}, false},
      {"no file, changed", false, false, changed, true},
      {"good file, nothing changed", true, false, Settings{}, false},
      {"good file, changed", true, false, changed, true},
      {"file with errors, changed", true, true, changed, false},
      {"file with errors, nothing changed", true, true, Settings{}, false},
  };
  for (const Case& c : cases) {
    SettingsLoad l;
    l.existed = c.existed;
    l.hadErrors = c.hadErrors;
    EXPECT_EQ(umain::ShouldWriteSettings(l, c.now), c.write) << c.name;
  }
}

}  // namespace
