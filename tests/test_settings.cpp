/*
 * Checks the life of a player's settings: loading them from a TOML file, producing their text,
 * editing a text in place and writing changes back. The fixture tests put bytes into a fresh
 * folder, load them, change a copy of the settings and then compare file, warnings and settings
 * with what is expected. Two tests without the fixture work on values and strings alone. Several
 * tests pass one SettingsFile through repeated write-backs, because it carries what the next write
 * is compared with, so the order of calls there matters. Tables of cases hold most of the inputs,
 * and a failing row is named by its first field.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "UMain/app/run.h"
#include "UMain/files/settings.h"
#include "platform/system/printable.h"
#include "support/charset.h"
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
    // mkdtemp overwrites the six X's at the end of this string with the name it picked, so the
    // template must be a writable buffer and must end in them.
    std::string tmpl = (fs::temp_directory_path() / "skylance_settings_XXXXXX").string();
    // A fatal failure in SetUp keeps the test body from running, so no test works with an empty
    // dir or path.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    path = dir + "/settings.toml";
  }
  // Recursive, since some tests leave nested folders or a folder in place of the settings file.
  void TearDown() override { fs::remove_all(dir); }

  // Replaces whatever file stood at path. Binary mode keeps bytes such as "\r\n" as given, and the
  // temporary stream closes at the end of the statement, so the text is on disk before the next
  // line loads it.
  void Put(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  // The settings `text` holds, read as the game reads its file.
  SettingsLoad Read(const std::string& text) {
    // Overwrites the file, so a test may call this again and again and each call sees its own text
    // alone.
    Put(text);
    return LoadSettings(path);
  }
  // The file holding `text`, as a run given --config opens it.
  umain::SettingsFile Open(const std::string& text) {
    Put(text);
    umain::Options o;
    // Naming the file here makes ReadSettings open the test's own file. The result holds the
    // loaded settings in `loaded` and is what WriteBackSettings needs later.
    o.config = path;
    return umain::ReadSettings(o, "");
  }
};

using testsupport::ShownCharsetFor;

// Gives the scancode for a key name. An unknown name records a failure and yields 0 instead of
// reading an empty optional, so the caller's expression still completes; a fatal ASSERT cannot be
// used in a function that returns a value.
int Code(const char* name) {
  const std::optional<int> c = plat::ScancodeNamed(name);
  EXPECT_TRUE(c) << name;
  return c.value_or(0);
}

// Returns a reference into `s`, indexed by the action's number, so assigning to it or appending to
// it changes those settings.
std::vector<int>& KeysOf(Settings& s, Action a) { return s.keys[static_cast<int>(a)]; }

// Ends each line with a line break and gives "" for an empty list. Comparing the result with ""
// makes a failing test print the unexpected warnings themselves, not just their count.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// A missing file is told apart from a faulty one: `existed` and `hadErrors` are both false, which
// is the state in which a later change may be written to a new file.
TEST_F(SettingsTest, MissingFileGivesDefaultsQuietly) {
  const SettingsLoad l = LoadSettings(path);
  EXPECT_EQ(l.settings, Settings{});
  EXPECT_TRUE(l.warnings.empty());
  EXPECT_FALSE(l.hadErrors);
  EXPECT_FALSE(l.existed);
  // Loading must not create the file as a side effect.
  EXPECT_FALSE(fs::exists(path));
  // The defaults the game has always had.
  Settings d;
  // The numbers are spelled out because the comparison with Settings{} above would hold for any
  // defaults at all. A changed default has to be changed here too.
  EXPECT_EQ(d.display.windowWidth, 800);
  EXPECT_EQ(d.display.windowHeight, 640);
  EXPECT_EQ(d.display.scale, ScaleMode::Smooth);
  EXPECT_EQ(d.keys, plat::DefaultBindings());
  EXPECT_EQ(d.audio.musicVolume, 70);
  EXPECT_EQ(d.audio.effectsVolume, 80);
}

// Covers what a valid file may contain: comments, a list over several lines with a trailing comma,
// key names in other letter case, and values at the ends of their ranges (height 160, volumes 0
// and 100).
TEST_F(SettingsTest, PlayersOwnChoicesLoad) {
  Put("# my keys\n"
      "[display]\n"
      "fullscreen = true\n"
      "scale = \"sharp\"\n"
      "window_width = 1280\n"
      "window_height = 160\n"
      "screen_shake = false\n"
      "[keys]\n"
      "fire = [\"Space\", \"Z\"]\n"
      "up = [\"W\"]\n"
      "left = [\"a\"]          # names in any case\n"
      "down = [\"S\", \"keypad 2\"]\n"
      "right = [\n"
      "  \"D\",\n"
      "]\n"
      "[audio]\n"
      "music_volume = 0\n"
      "effects_volume = 100\n"
      "music = false\n");
  Settings want;
  // Filled by position: fullscreen, scale, width, height, screen shake. A field inserted in the
  // middle of the struct would shift these values.
  want.display = {true, ScaleMode::Sharp, 1280, 160, false};
  // Keys are compared in the order listed, so Space must come before Z.
  KeysOf(want, Action::Fire) = {Code("Space"), Code("Z")};
  KeysOf(want, Action::Up) = {Code("W")};
  KeysOf(want, Action::Left) = {Code("A")};
  KeysOf(want, Action::Down) = {Code("S"), Code("Keypad 2")};
  KeysOf(want, Action::Right) = {Code("D")};
  // The last value is `effects`, which the file does not mention; it stays true, its default,
  // although its neighbour `music` was turned off.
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
  // One row per kind of fault. A fault costs its own entry and the rest still loads: in "wrong
  // types" the height 700 is the one good value, so it alone is kept. For key lists the entry is
  // the whole list: "Z" beside the misspelt "Spcae" is dropped too, and fire keeps its defaults.
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> warnings;  // after "PATH:"; a trailing '*' checks only the start
    // Turns default settings into the ones expected. A row without it expects plain defaults, as
    // for text that does not parse.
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
        "3: display.scale must be \"smooth\", \"sharp\" or \"pixel\", not an integer",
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
        "4: display.scale must be \"smooth\", \"sharp\" or \"pixel\", not \"blurry\"",
        "6: audio.music_volume must be from 0 to 100, not -1",
        "7: audio.effects_volume must be from 0 to 100, not 101"},
       [](Settings& s) { s.audio.effects = false; }},
      {"sizes at and past the bounds",
       "[display]\nwindow_width = 159\nwindow_height = 16384\n[display.extra]\n",
       {"2: display.window_width must be from 160 to 16384, not 159",
        "4: unknown key \"extra\" in [display] (the keys are fullscreen, scale, window_width, window_height and screen_shake)"},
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
        "5: unknown key \"fullscren\" in [display] (the keys are fullscreen, scale, window_width, window_height and "
        "screen_shake)",
        "8: unknown action \"jump\" in [keys] (the actions are up, down, left, right, fire, start, pause, "
        "quit_to_title, fullscreen, screenshot, fast_forward, back, music, effects, confirm, options, practice)",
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
      {"an action with no key",
       "[keys]\nup = [\"W\"]\ndown = []\n",
       {"3: keys.down needs at least one key name, like [\"Space\"]; it keeps its default keys"},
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
    // Fatal, because the loop below indexes the loaded warnings by the expected count.
    ASSERT_EQ(l.warnings.size(), c.warnings.size()) << Joined(l.warnings);
    for (std::size_t i = 0; i < c.warnings.size(); ++i) {
      const std::string want = path + ":" + c.warnings[i];
      // For the wording that comes from the parser only the place is fixed. With "3: *" the
      // warning must start with the path followed by ":3: ", and the star itself is cut off before
      // comparing.
      if (want.back() == '*') {
        EXPECT_EQ(l.warnings[i].substr(0, want.size() - 1), want.substr(0, want.size() - 1));
        // `want` still counts its star, so this asks for at least two characters after the prefix.
        EXPECT_GT(l.warnings[i].size(), want.size()) << "a reason follows the line";
      } else {
        EXPECT_EQ(l.warnings[i], want);
      }
      // A line break in the player's own text must not split a warning; the key name "Nokey\n2" is
      // shown with \x0a for that reason.
      EXPECT_EQ(l.warnings[i].find('\n'), std::string::npos);
    }
    Settings want;
    c.kept(want);
    EXPECT_EQ(l.settings, want);
    EXPECT_TRUE(l.hadErrors);
    EXPECT_TRUE(l.existed);
    // The comparison is of raw bytes, so loading may not tidy or rewrite a faulty file.
    EXPECT_EQ(Slurp(path), c.text);
    // Where a good part was kept, Settings{} differs from what was loaded (height 640 against 700
    // in "wrong types"), so there is a change to save and the errors alone hold the write back.
    EXPECT_FALSE(umain::ShouldWriteSettings(l, Settings{}));
  }
}

TEST_F(SettingsTest, FilesThatCannotBeReadGiveDefaultsAndOneLine) {
  // Each row builds something at the path that cannot be read as a settings file. The large one is
  // a single comment of 2097152 x's, which would be valid TOML, so its size alone is what gets it
  // refused.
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
    // The previous row left a folder or a link here. remove_all deletes a link itself and does not
    // follow it, which matters for the link that points to itself.
    fs::remove_all(path);
    c.make(path);
    // symlink_status looks at the link and not at its target; following the self-link would end in
    // an error instead of a type.
    const fs::file_type before = fs::symlink_status(path).type();
    const SettingsLoad l = LoadSettings(path);
    // No line number follows the path, since the failure concerns the file as a whole.
    EXPECT_EQ(l.warnings, std::vector<std::string>{"cannot read " + path + ": " + c.reason});
    EXPECT_EQ(l.settings, Settings{});
    EXPECT_TRUE(l.hadErrors);
    // Something is there even though it could not be read, so `existed` is true, unlike for a
    // missing file.
    EXPECT_TRUE(l.existed);
    // Whatever stood at the path must still be of the same kind: loading may not replace a folder
    // or link with a fresh file.
    EXPECT_EQ(fs::symlink_status(path).type(), before);
  }
}

TEST_F(SettingsTest, TextReadsBackToEqualSettings) {
  Settings custom;
  // Four values for five fields: screen shake is left at its default. 16384 is the largest size
  // allowed and 161 lies just above the smallest.
  custom.display = {true, ScaleMode::Sharp, 16384, 161};
  custom.audio = {1, 99, false, false};
  // A backslash and an apostrophe are key names that a careless quoting of TOML strings would
  // break.
  KeysOf(custom, Action::Fire) = {Code("Z"), Code("\\"), Code("'"), Code("Keypad Enter")};
  // Every key SDL can name back, in one list: names with quotes, slashes and
  // spaces all survive.
  for (int c = 1; c < 512; ++c) {
    const std::string name = plat::ScancodeName(c);
    // The file stores names, not codes, so a key whose name leads back to another code could not
    // survive the round trip and is left out. The keys are appended to the defaults, so a default
    // key that passes this test is listed twice and must come back twice.
    if (!name.empty() && plat::ScancodeNamed(name) == c) KeysOf(custom, Action::Screenshot).push_back(c);
  }
  // Keeps the loop from passing for nothing: were the names missing, the list would be nearly
  // empty and the round trip would prove little.
  ASSERT_GT(KeysOf(custom, Action::Screenshot).size(), 200u);

  // The third scale mode; Settings{} covers smooth and `custom` covers sharp.
  Settings pixel;
  pixel.display.scale = ScaleMode::Pixel;
  for (const Settings& s : {Settings{}, custom, pixel}) {
    Put(umain::SettingsText(s));
    const SettingsLoad l = LoadSettings(path);
    EXPECT_EQ(Joined(l.warnings), "");
    EXPECT_EQ(l.settings, s);
    EXPECT_FALSE(l.hadErrors);
  }
  // Written for a person: every action and both scale modes are explained.
  const std::string text = umain::SettingsText(Settings{});
  // Collected apart from the rest of the text, because action names also appear as keys under
  // [keys] and would be found there without any help being written.
  std::string actionHelp;  // the comment lines that list the actions
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("#   ")) actionHelp += line + "\n";
  }
  // Walks all bindable actions by number, so a new action fails here until the help lists it.
  for (int i = 0; i < plat::kBindableCount; ++i) {
    const std::string name = plat::ActionName(static_cast<Action>(i));
    // The blank before and the comma or blank after make this a whole-word match: "music" is not
    // found inside "music_volume". A name that ends its line would not match either.
    EXPECT_TRUE(actionHelp.find(" " + name + ",") != std::string::npos ||
                actionHelp.find(" " + name + " ") != std::string::npos)
        << name;
  }
  EXPECT_NE(text.find("\"sharp\" ("), std::string::npos);
  // A key list is written on one line, with the names in the order of the bindings.
  EXPECT_NE(text.find("up = [\"Up\", \"Keypad 8\"]\n"), std::string::npos);
}

TEST_F(SettingsTest, SaveCreatesTheFolderAndReportsFailures) {
  Settings s;
  s.display.fullscreen = true;
  // Two folder levels are missing here, so saving has to create both.
  const std::string nested = dir + "/config/skylance/settings.toml";
  ASSERT_EQ(umain::SaveSettings(nested, s), std::nullopt);
  struct stat st {};
  ASSERT_EQ(::stat((dir + "/config/skylance").c_str(), &st), 0);
  // The folder holding the file is open to its owner alone. The mask drops the file type bits that
  // st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(LoadSettings(nested).settings, s);

  // A plain file now stands where the next call needs a folder, so creating that folder must fail,
  // and the check after it shows that the file was not replaced.
  Put("not a folder");
  EXPECT_EQ(umain::SaveSettings(path + "/settings.toml", s), "cannot create folder " + path + ": Not a directory");
  EXPECT_EQ(Slurp(path), "not a folder");
}

// The table pairs a changed and an unchanged state with no file, a good file and a faulty one.
// Only the change without errors is written; whether the file existed makes no difference in these
// rows.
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
    // Its settings stay at the defaults, and those are what "changed" is measured against.
    SettingsLoad l;
    l.existed = c.existed;
    l.hadErrors = c.hadErrors;
    EXPECT_EQ(umain::ShouldWriteSettings(l, c.now), c.write) << c.name;
  }
}

// A player's words in a warning read as written on a UTF-8 terminal; what
// a terminal would act on stays escaped whatever the terminal.
TEST_F(SettingsTest, WarningsShowThePlayersWordsAsTheTerminalCan) {
  // The file holds three names: one in raw UTF-8 bytes, and two written as TOML escapes that the
  // parser turns into control characters. U+0085 becomes the bytes c2 85, which is what the
  // warning shows in escaped form.
  Put("[keys]\nfire = [\"\xc3\x84pfel\", \"\\u0085\", \"\\u001b[2J\"]\n");
  const std::string c1 = path + ":2: unknown key name \"\\xc2\\x85\" for fire";
  const std::string escape = path + ":2: unknown key name \"\\x1b[2J\" for fire";
  struct Case {
    plat::Charset charset;
    std::string word;
  } cases[] = {
      {plat::Charset::Utf8, path + ":2: unknown key name \"\xc3\x84pfel\" for fire"},
      {plat::Charset::Ascii, path + ":2: unknown key name \"\\xc3\\x84pfel\" for fire"},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that one charset holds for one load and is gone before the next
    // row.
    const ShownCharsetFor shown(c.charset);
    // Only the first warning differs between the charsets; the two control characters stay escaped
    // even on a UTF-8 terminal.
    EXPECT_EQ(LoadSettings(path).warnings, (std::vector<std::string>{c.word, c1, escape}));
  }
}

// A file with a mistake in every entry (generated, say) gives the first few
// warnings in the file's order, then one line counting the rest, and still
// loads what it can.
TEST_F(SettingsTest, AFloodOfWarningsIsCutToTheFirstFewInLineOrder) {
  // Enough names for a flood, yet the file stays below the limit of 1048576 bytes: 140000 lines of
  // 6 bytes are 840000. Raising this much further would test the size limit instead.
  constexpr int kNames = 140000;
  std::string text = "# made by a script\n[keys]\nfire = [\n";
  for (int i = 0; i < kNames; ++i) text += "\"xx\",\n";
  // Read before [keys] (tables are walked by name), written after it.
  text += "]\n[display]\nfullscreen = 1\nwindow_width = 1000\n";
  ASSERT_GT(text.size(), 700000u);
  const SettingsLoad l = Read(text);
  std::vector<std::string> want;
  for (int line = 4; line < 14; ++line) {
    want.push_back(path + ":" + std::to_string(line) + ": unknown key name \"xx\" for fire");
  }
  // There are 140000 bad names plus the bad fullscreen value, 140001 warnings in all; ten are
  // shown and 139991 counted. The fullscreen one is found early but stands last in the file, so it
  // must be among the counted.
  want.push_back(path + ": " + std::to_string(kNames + 1 - 10) + " more warnings not shown");
  EXPECT_EQ(l.warnings, want);
  EXPECT_TRUE(l.hadErrors);
  // This value comes after the whole flood, so reading must go on once the limit on warnings is
  // reached.
  EXPECT_EQ(l.settings.display.windowWidth, 1000);

  // At the cap, nothing is counted.
  const SettingsLoad ten =
      Read("[audio]\nmusic = 1\n[keys]\n"
           "fire = [\"a1\", \"a2\", \"a3\", \"a4\", \"a5\", \"a6\", \"a7\", \"a8\", \"a9\"]\n");
  // One warning for music and nine for the key names make exactly ten, so the last line is a real
  // warning and not a count.
  EXPECT_EQ(ten.warnings.size(), 10u);
  EXPECT_EQ(ten.warnings.back(), path + ":4: unknown key name \"a9\" for fire");
}

// The game's change made in the player's own text: only the changed values
// differ, byte for byte, whatever way the text is written.
TEST_F(SettingsTest, EditedTextChangesOnlyTheChangedValues) {
  // Each row gives a text, the change the game makes to the settings loaded from it, and the exact
  // text wanted. `change` touches just the fields it names; any other difference in the result is
  // text the edit should have left alone.
  struct Case {
    const char* name;
    std::string text;
    std::function<void(Settings&)> change;
    std::string want;
  } cases[] = {
      {"comments, odd spacing and order stay",
       "# My settings \xe2\x80\x94 tuned for the laptop.\n"
       "[audio]  # sound first\n"
       "music = true\n"
       "\n"
       "[display]\n"
       "   fullscreen=false        # never!\n"
       "window_width   =  800   # wide\n"
       "\twindow_height = 640\n",
       [](Settings& s) {
         // Only the digits 800 are replaced: the blanks around them and the comment after them
         // stay, and the oddly spaced fullscreen line is not touched at all.
         s.display.windowWidth = 1280;
         s.audio.music = false;
       },
       "# My settings \xe2\x80\x94 tuned for the laptop.\n"
       "[audio]  # sound first\n"
       "music = false\n"
       "\n"
       "[display]\n"
       "   fullscreen=false        # never!\n"
       "window_width   =  1280   # wide\n"
       "\twindow_height = 640\n"},
      {"a key the table lacks goes under its last entry, indented alike",
       "[display]\n  fullscreen = true  # yes\n  # the rest as it comes\n\n[keys]\n",
       [](Settings& s) {
         // Height is changed before scale, but the new lines come out as scale, then height: their
         // order is that of the settings, not of the changes.
         s.display.windowHeight = 700;
         s.display.scale = ScaleMode::Sharp;
       },
       "[display]\n  fullscreen = true  # yes\n  scale = \"sharp\"\n  window_height = 700\n  # the rest as it comes\n"
       "\n[keys]\n"},
      {"a table with no entry gets it under its header",
       "[audio] # nothing yet\n\n# more later\n",
       [](Settings& s) { s.audio.music = false; },
       "[audio] # nothing yet\nmusic = false\n\n# more later\n"},
      {"tables the text lacks are appended, after the line break it lacked",
       "# only a comment",
       [](Settings& s) {
         // Effects is set first, yet [display] is appended before [audio]. The comment line gets
         // the line break it lacked, then a blank line sets each new table apart.
         s.audio.effects = false;
         s.display.windowWidth = 1000;
       },
       "# only a comment\n\n[display]\nwindow_width = 1000\n\n[audio]\neffects = false\n"},
      {"an empty text", "", [](Settings& s) { s.audio.music = false; }, "[audio]\nmusic = false\n"},
      {"the last entry has no line break",
       "[display]\nfullscreen = false",
       [](Settings& s) { s.display.windowWidth = 1000; },
       "[display]\nfullscreen = false\nwindow_width = 1000\n"},
      {"Windows line ends",
       "[display]\r\nfullscreen = false\r\n",
       [](Settings& s) {
         // One value is replaced and one line is added, and the added line must end in "\r\n" like
         // its neighbours.
         s.display.fullscreen = true;
         s.display.windowWidth = 1000;
       },
       "[display]\r\nfullscreen = true\r\nwindow_width = 1000\r\n"},
      {"dotted keys at the top",
       "display.window_width = 800 # mine\n display . fullscreen = false\n[audio]\nmusic = true\n",
       [](Settings& s) {
         // The new key copies the dotted form and spacing of the entry above it. It has to stand
         // before [audio], since in TOML a dotted key below that header would belong to the audio
         // table.
         s.display.windowWidth = 1024;
         s.display.scale = ScaleMode::Sharp;
       },
       "display.window_width = 1024 # mine\n display . fullscreen = false\n display . scale = \"sharp\"\n[audio]\n"
       "music = true\n"},
      {"inline tables",
       "display = { fullscreen = false }\naudio = {}\n",
       [](Settings& s) {
         // An inline table takes new entries inside its braces: after a comma where it already has
         // one, and without a leading comma in the empty audio table, which gains two at once.
         s.display.windowWidth = 1000;
         s.audio.music = false;
         s.audio.effects = false;
       },
       "display = { fullscreen = false, window_width = 1000 }\naudio = { music = false, effects = false }\n"},
      {"a value inside an inline table",
       "display = { window_width = 800, fullscreen = false } # one line\n",
       [](Settings& s) { s.display.windowWidth = 1000; },
       "display = { window_width = 1000, fullscreen = false } # one line\n"},
      {"a list over several lines becomes one line",
       "[keys]\nfire = [\n  \"Space\",\n  \"Z\",\n]\nup = [\"W\"]  # climb\n",
       [](Settings& s) { KeysOf(s, Action::Fire) = {Code("Z")}; },
       "[keys]\nfire = [\"Z\"]\nup = [\"W\"]  # climb\n"},
      {"a '#' in a key name is no comment",
       "[keys]\nfire = [\"Keypad #\", \"Z\"]\n",
       [](Settings& s) { KeysOf(s, Action::Fire) = {Code("Space")}; },
       "[keys]\nfire = [\"Space\"]\n"},
      {"comments in a list the game leaves alone",
       "[keys]\nfire = [\n  \"Space\", # main\n]\n[audio]\nmusic = true\n",
       [](Settings& s) { s.audio.music = false; },
       "[keys]\nfire = [\n  \"Space\", # main\n]\n[audio]\nmusic = false\n"},
      {"strings written other ways",
       "[display]\nscale = '''\nsmooth'''  # literal\n",
       [](Settings& s) { s.display.scale = ScaleMode::Sharp; },
       "[display]\nscale = \"sharp\"  # literal\n"},
      {"a byte order mark",
       "\xEF\xBB\xBF"
       "display.window_width = 800\n",
       [](Settings& s) { s.display.windowWidth = 1000; },
       "\xEF\xBB\xBF"
       "display.window_width = 1000\n"},
      {"characters wider than a byte on the lines",
       "[keys] # \xc3\xa9\xc3\xa9\nfire = [\"Z\"] # \xe2\x86\x91\xe2\x86\x91\nup = [\"W\"]\n",
       [](Settings& s) { KeysOf(s, Action::Up) = {Code("Up")}; },
       "[keys] # \xc3\xa9\xc3\xa9\nfire = [\"Z\"] # \xe2\x86\x91\xe2\x86\x91\nup = [\"Up\"]\n"},
      {"nothing changed: nothing to do", "[audio]\nmusic = 1\n", [](Settings&) {}, "[audio]\nmusic = 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The settings the text really holds are the starting point, so the edit sees exactly what
    // `change` altered as the difference.
    const SettingsLoad before = Read(c.text);
    Settings now = before.settings;
    c.change(now);
    const umain::SettingsEdit e = umain::EditedSettingsText(c.text, before.settings, now);
    // The last row holds a mistake and still counts as edited, because with no change to make the
    // text is handed back as it is.
    EXPECT_EQ(e.status, umain::SettingsEdit::Status::Edited) << e.why;
    EXPECT_EQ(e.text, c.want);
    // That faulty row is skipped here; its unchanged text would give the same warning again. For
    // the others, reading the edited text must give the wanted settings exactly.
    if (!before.hadErrors) {
      const SettingsLoad after = Read(e.text);
      EXPECT_EQ(Joined(after.warnings), "");
      EXPECT_EQ(after.settings, now);
    }
  }
}

// Only what the game changed is made in a text the player edited while the
// game ran: the player's other edits stand, and a value already where the
// game wants it is left as written.
TEST(SettingsEditing, AppliesTheGamesChangesToANewerText) {
  // These stand for what the game last knew, not for what the texts below hold. In the first row
  // the width goes from 800 to 1000 in the game while the text says 900, and 1000 wins; the volume
  // 5 differs from the known 70 but was not changed by the game, so it stays.
  Settings before;
  Settings now = before;
  now.display.windowWidth = 1000;
  struct Case {
    const char* name;
    // In the second row 1_000 is TOML for 1000, already the wanted value, so its spelling is kept.
    std::string text;
    std::string want;
  } cases[] = {
      {"the player changed something else", "[display]\nwindow_width = 900\n[audio]\nmusic_volume = 5\n",
       "[display]\nwindow_width = 1000\n[audio]\nmusic_volume = 5\n"},
      {"the player chose the same size", "[display]\nwindow_width = 1_000\n", "[display]\nwindow_width = 1_000\n"},
      {"the player took the size out", "[audio]\nmusic = false\n",
       "[audio]\nmusic = false\n\n[display]\nwindow_width = 1000\n"},
  };
  for (const Case& c : cases) {
    const umain::SettingsEdit e = umain::EditedSettingsText(c.text, before, now);
    EXPECT_EQ(e.status, umain::SettingsEdit::Status::Edited) << c.name << ": " << e.why;
    EXPECT_EQ(e.text, c.want) << c.name;
  }
}

// Where the change cannot be made without losing the player's text, or the
// text is not understood, there is no text to write, and one line says why.
TEST(SettingsEditing, RefusesWhereTextWouldBeLost) {
  using Status = umain::SettingsEdit::Status;
  // Differs from the defaults in the keys for fire alone, so that list is the one entry an edit
  // would have to rewrite.
  Settings fireZ;
  KeysOf(fireZ, Action::Fire) = {Code("Z")};
  struct Case {
    const char* name;
    std::string text;
    Status status;
    std::string why;  // a trailing '*' checks only the start
  } cases[] = {
      {"a comment in the list to change", "[keys]\nfire = [\n  \"Space\", # the big one\n  \"Z\",\n]\n",
       Status::WouldLoseText, "keys.fire has comments inside its list, which a new list would lose; change it by hand"},
      {"a comment after the list's last name", "[keys]\nfire = [\"Space\"  # the big one\n]\n", Status::WouldLoseText,
       "keys.fire has comments inside its list*"},
      {"a mistake", "[display]\nfullscreen = 1\n", Status::NotUnderstood,
       "settings:2: display.fullscreen must be true or false, not an integer"},
      {"no TOML", "[display\n", Status::NotUnderstood, "settings:1: *"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A mistake elsewhere in the text also blocks the edit: in the third row the fault is in
    // [display] while the change is to fire. With no path passed in, the reason names the text
    // "settings".
    const umain::SettingsEdit e = umain::EditedSettingsText(c.text, Settings{}, fireZ);
    EXPECT_EQ(e.status, c.status);
    // A refusal leaves the text empty, so the caller must look at the status before writing
    // anything.
    EXPECT_EQ(e.text, "");
    if (c.why.back() == '*') {
      EXPECT_EQ(e.why.substr(0, c.why.size() - 1), c.why.substr(0, c.why.size() - 1));
    } else {
      EXPECT_EQ(e.why, c.why);
    }
    EXPECT_EQ(e.why.find('\n'), std::string::npos);
  }
}

// The whole way from the file read at start to the write on quit, with the
// player at the file in between.
TEST_F(SettingsTest, WriteBackKeepsThePlayersTextAndTheirEditsMeanwhile) {
  const std::string mine =
      "# Mine. Leave it be.\n"
      "[display]\n"
      "window_width = 800   # my laptop\n"
      "[audio]\n"
      "music_volume = 40\n";
  Settings now;
  now.display.windowWidth = 1000;
  // Matches the 40 in `mine`, so the width is the one change. Left at its default of 70, the
  // volume would count as changed by the game and overwrite the player's value.
  now.audio.musicVolume = 40;
  const std::string edited =
      "# Mine. Leave it be.\n"
      "[display]\n"
      "window_width = 800   # my laptop\n"
      "[audio]\n"
      "music_volume = 60  # louder\n"
      "music = false\n";
  const std::string broken = "[display]\nwindow_width = \"big\"\n";
  struct Case {
    const char* name;
    // Runs between reading the file and writing it back, in the place of a player editing during
    // the game.
    std::function<void()> meanwhile;
    std::string want;     // the file afterwards
    std::string warning;  // on standard error, after "skylance: "
  } cases[] = {
      {"untouched: only the changed value", [] {},
       "# Mine. Leave it be.\n"
       "[display]\n"
       "window_width = 1000   # my laptop\n"
       "[audio]\n"
       "music_volume = 40\n",
       ""},
      {"edited: the edit stays and the change is made in it", [&] { Put(edited); },
       "# Mine. Leave it be.\n"
       "[display]\n"
       "window_width = 1000   # my laptop\n"
       "[audio]\n"
       "music_volume = 60  # louder\n"
       "music = false\n",
       ""},
      {"edited into a mistake: left as it is", [&] { Put(broken); }, broken,
       path + ":2: display.window_width must be a whole number from 160 to 16384, not a string (the file changed "
              "while the game ran; the changed settings are not saved)"},
      {"removed: the game's own text", [&] { fs::remove(path); }, umain::SettingsText(now), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Opened afresh for each row, because the row before may have changed or removed the file.
    umain::SettingsFile file = Open(mine);
    ASSERT_EQ(Joined(file.loaded.warnings), "");
    c.meanwhile();
    testing::internal::CaptureStderr();
    umain::WriteBackSettings(file, now);
    const std::string err = testing::internal::GetCapturedStderr();
    // The removed file comes back as the full settings text, not just the changed width, as there
    // is no player's text left to edit.
    EXPECT_EQ(Slurp(path), c.want);
    EXPECT_EQ(err, c.warning.empty() ? "" : plat::kLinePrefix + c.warning + "\n");
  }
}

// The options write each time they close: a value changed on one visit
// and changed back on the next must be written back, not left as the first
// visit wrote it.
TEST_F(SettingsTest, WriteBackAfterAnEarlierWriteStartsFromThatWrite) {
  const std::string mine = "[audio]\nmusic_volume = 40   # mine\n";
  umain::SettingsFile file = Open(mine);
  Settings louder = file.loaded.settings;
  louder.audio.musicVolume = 90;
  umain::WriteBackSettings(file, louder);
  EXPECT_EQ(Slurp(path), "[audio]\nmusic_volume = 90   # mine\n");
  // The volume goes 40, 90, 40. Measured against the first load the second change would look like
  // none and leave 90 in the file, so a successful write has to move the starting point held in
  // `file`.
  Settings back = louder;
  back.audio.musicVolume = 40;
  umain::WriteBackSettings(file, back);
  EXPECT_EQ(Slurp(path), mine);
}

// A write the game cannot make in place is not made, and the player is told
// which entry stands in the way.
TEST_F(SettingsTest, WriteBackThatWouldLoseTextWritesNothing) {
  const std::string text = "[keys]\nfire = [\n  \"Space\", # the big one\n]\n";
  const SettingsLoad loaded = Read(text);
  Settings now = loaded.settings;
  KeysOf(now, Action::Fire) = {Code("Z")};
  // This call hands the reason back to its caller, so nothing is captured from standard error
  // here.
  EXPECT_EQ(umain::WriteSettingsChanges(path, loaded, now),
            "not saving the changed settings in " + path +
                ": keys.fire has comments inside its list, which a new list would lose; change it by hand");
  // The refusal must come before the file is opened for writing, or the text would already be
  // gone.
  EXPECT_EQ(Slurp(path), text);
}

// A key list naming a key that has no name (what a binding to an unnamed
// key once wrote) or one SDL does not know costs only that list: said once,
// at start, with the file's path and line, and the game's later changes to
// other settings are still written, around the list as the player left it.
TEST_F(SettingsTest, AKeyListWithoutNamesIsRefusedOnceAndWritesGoOn) {
  struct Case {
    const char* name;
    std::string list;
    std::string warning;
  } cases[] = {
      {"an empty name", R"(fire = [""])", ":2: unknown key name \"\" for fire"},
      {"a name SDL does not know", R"(fire = ["Z", "Spcae"])", ":2: unknown key name \"Spcae\" for fire"},
      // SDL reads a name up to its first NUL: "Z\0junk" would be Z.
      {"a name with a NUL in it", R"(fire = ["Z\u0000junk"])", ":2: unknown key name \"Z\\x00junk\" for fire"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = "[keys]\n" + c.list + "\n[audio]\nmusic_volume = 40\n";
    Put(text);
    umain::Options o;
    o.config = path;
    testing::internal::CaptureStderr();
    umain::SettingsFile file = umain::ReadSettings(o, "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), plat::kLinePrefix + path + c.warning + "\n");
    // In the second row "Z" is a good name, but it is not taken from a list that also holds a bad
    // one.
    EXPECT_EQ(file.loaded.settings.keys, plat::DefaultBindings()) << "fire keeps its default keys";

    // Two writes follow, 40 to 60 to 50, with the faulty list still in the file. An unknown key
    // name does not block editing the rest, unlike a value of the wrong type.
    Settings louder = file.loaded.settings;
    louder.audio.musicVolume = 60;
    testing::internal::CaptureStderr();
    umain::WriteBackSettings(file, louder);
    Settings quieter = louder;
    quieter.audio.musicVolume = 50;
    umain::WriteBackSettings(file, quieter);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "said once, at start";
    EXPECT_EQ(Slurp(path), "[keys]\n" + c.list + "\n[audio]\nmusic_volume = 50\n");

    // Rebound in the game, the list is the game's to replace.
    Settings rebound = quieter;
    // Once fire itself is changed, the whole faulty list is replaced, unknown names included.
    KeysOf(rebound, Action::Fire) = {Code("X")};
    umain::WriteBackSettings(file, rebound);
    EXPECT_EQ(Slurp(path), "[keys]\nfire = [\"X\"]\n[audio]\nmusic_volume = 50\n");
  }
  // A key the game cannot name is never written as a list it would refuse.
  Put("[audio]\nmusic_volume = 40\n");
  const SettingsLoad loaded = LoadSettings(path);
  Settings unnamed = loaded.settings;
  KeysOf(unnamed, Action::Fire) = {300};
  // Fatal, because the check below means something only while SDL has no name for this code.
  ASSERT_EQ(plat::ScancodeName(300), "");
  EXPECT_EQ(umain::WriteSettingsChanges(path, loaded, unnamed),
            "not saving the changed settings in " + path + ": keys.fire holds a key with no name (scancode 300)");
  // The refusal comes before anything is written, so the file keeps its old bytes.
  EXPECT_EQ(Slurp(path), "[audio]\nmusic_volume = 40\n");
}

// A hand edit made while the game runs stays through the game's later
// writes, however many, unless the player then changes that same setting
// in the game.
TEST_F(SettingsTest, AHandEditMadeWhileTheGameRunsOutlivesLaterWrites) {
  umain::SettingsFile file = Open("[display]\nscale = \"smooth\"\n[audio]\nmusic_volume = 40\n");
  // Holds the settings the running game uses. The hand edit below never reaches it: its scale
  // stays smooth while the file says pixel.
  Settings run = file.loaded.settings;
  run.audio.musicVolume = 60;
  umain::WriteBackSettings(file, run);
  Put("[display]\nscale = \"pixel\"   # by hand\n[audio]\nmusic_volume = 60\n");
  run.audio.effectsVolume = 10;
  // Writes the effects volume alone. Scale is smooth both in `run` and in what the game last knew,
  // so pixel in the file is not taken for something to undo.
  umain::WriteBackSettings(file, run);
  run.audio.music = false;
  // The second write after the hand edit is the telling one: had the previous write adopted pixel
  // as the known value, smooth in `run` would now look like a change and overwrite it.
  umain::WriteBackSettings(file, run);
  EXPECT_EQ(Slurp(path),
            "[display]\nscale = \"pixel\"   # by hand\n[audio]\nmusic_volume = 60\neffects_volume = 10\nmusic = false\n");
  // From smooth to sharp is a change made in the game, so it replaces the hand-written pixel; the
  // comment beside the value stays.
  run.display.scale = ScaleMode::Sharp;
  umain::WriteBackSettings(file, run);
  EXPECT_EQ(Slurp(path),
            "[display]\nscale = \"sharp\"   # by hand\n[audio]\nmusic_volume = 60\neffects_volume = 10\nmusic = false\n");
}

// A write that cannot be made is said once per cause, not at every later
// attempt (the options write each time they close).
TEST_F(SettingsTest, AWriteThatCannotBeMadeIsSaidOncePerCause) {
  const std::string commented = "[keys]\nfire = [\n  \"Space\", # the big one\n]\n";
  umain::SettingsFile file = Open(commented);
  Settings now = file.loaded.settings;
  KeysOf(now, Action::Fire) = {Code("Z")};
  testing::internal::CaptureStderr();
  // The volume differs at each attempt, so there is something new to save every time, but the
  // obstacle is the same list and must be reported once.
  for (int volume : {10, 20, 30}) {
    now.audio.musicVolume = volume;
    umain::WriteBackSettings(file, now);
  }
  Put("[audio]\nmusic_volume = \"loud\"\n");  // a hand edit with a mistake: a second cause
  for (int volume : {40, 50}) {
    now.audio.musicVolume = volume;
    umain::WriteBackSettings(file, now);
  }
  const std::vector<std::string> said = testsupport::Lines(testing::internal::GetCapturedStderr());
  // Five attempts, two causes, two lines. Fatal, since both entries are read below.
  ASSERT_EQ(said.size(), 2u) << Joined(said);
  EXPECT_TRUE(said[0].find("keys.fire has comments inside its list") != std::string::npos) << said[0];
  EXPECT_TRUE(said[1].find(path + ":2: audio.music_volume") != std::string::npos) << said[1];
}

// Playing a recording (--verify, --replay) reads the settings file and
// never writes it, whatever the recording's menus changed.
TEST_F(SettingsTest, PlayingARecordingNeverWritesTheSettings) {
  // Either way of playing a recording must leave exactly this text behind.
  const std::string mine = "[audio]\nmusic_volume = 40\n";
  for (const bool verify : {true, false}) {
    SCOPED_TRACE(verify ? "--verify" : "--replay");
    Put(mine);
    umain::Options o;
    o.config = path;
    if (verify) {
      o.headless = o.verify = true;
      // The recording is never created: the test calls just the reading and writing of settings,
      // and the options alone decide whether a write takes place.
      o.input = dir + "/rec.txt";
    } else {
      o.replay = dir + "/rec.txt";
    }
    umain::SettingsFile file = umain::ReadSettings(o, "");
    // The player's settings are still loaded during playback, so it is the write and not the read
    // that is held back.
    EXPECT_EQ(file.loaded.settings.audio.musicVolume, 40);
    Settings changed = file.loaded.settings;
    changed.audio.musicVolume = 90;
    umain::WriteBackSettings(file, changed);
    EXPECT_EQ(Slurp(path), mine);
  }
}

}  // namespace
