#pragma once
// The player's settings: window, keys and sound, kept in a TOML file the
// player may edit by hand. A mistake in that file costs only the entry it is
// in (that entry keeps its default) and is reported with the file and line;
// the game never overwrites a file it could not fully understand. A key
// list naming a key that has no name is the one exception: refused, its
// action keeps its default keys, and the game still writes its changes to
// the other settings around it (such a list is what a bad binding leaves,
// and would otherwise stop every later write). When the
// game changes a setting it rewrites only that value in the player's text:
// comments, order and spacing stay as the player left them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/keys.h"

namespace umain {

// How the 640 x 640 window picture is stretched to fill the window:
// filtered, crisp pixels that fill it, or whole multiples only.
enum class ScaleMode { Smooth, Sharp, Pixel };
// Its name in the settings file and on the command line: "smooth", ...
const char* ScaleName(ScaleMode m);
// The mode of a name; nothing for a name that is none.
std::optional<ScaleMode> ScaleNamed(std::string_view name);

struct DisplaySettings {
  bool fullscreen = false;
  ScaleMode scale = ScaleMode::Smooth;
  int windowWidth = 800;                // client pixels, kMinWindowSize..kMaxWindowSize
  int windowHeight = 640;               // client pixels, likewise
  bool screenShake = true;              // the view shakes briefly when the ship is hit
  bool operator==(const DisplaySettings&) const = default;
};

// The sound: volumes, and music and effects on or off (M and N in the game).
struct AudioSettings {
  int musicVolume = 70;    // percent, 0..100
  int effectsVolume = 80;  // percent, 0..100
  bool music = true;
  bool effects = true;
  bool operator==(const AudioSettings&) const = default;
};

inline constexpr int kMinWindowSize = 160;    // pixels
inline constexpr int kMaxWindowSize = 16384;  // pixels

struct Settings {
  DisplaySettings display;
  plat::KeyBindings keys = plat::DefaultBindings();
  AudioSettings audio;
  bool operator==(const Settings&) const = default;
};

// What reading the settings file gave.
struct SettingsLoad {
  Settings settings;                  // the file's values, defaults where it had none or a bad one
  std::vector<std::string> warnings;  // one line per problem: "PATH:LINE: what is wrong"
  bool hadErrors = false;             // the file exists but was not fully understood (or not readable)
  bool existed = false;               // there was something at the path, readable or not
  std::string bytes;                  // the file as it was read, to tell whether it changed since
};

// Reads the settings at `path`. Never throws: a missing file gives the
// defaults and no warning; a file that does not parse, or cannot be read,
// gives the defaults and one warning; a bad entry gives one warning and
// keeps its default while the rest of the file still counts (a bad key list
// falls back to that action's default keys).
SettingsLoad LoadSettings(const std::string& path);

// The settings as a commented TOML text that a person can edit; it reads
// back to equal settings.
std::string SettingsText(const Settings& settings);

// Writes SettingsText to `path` with plat::SaveFile: atomically, its folder
// created (0700) if needed. Returns the error (naming the file and the
// reason) or nothing.
[[nodiscard]] std::optional<std::string> SaveSettings(const std::string& path, const Settings& settings);

// Whether to write the settings on exit: only when they differ from what was
// loaded, and never while the file had errors, so that a player's text, typo
// included, is not replaced by the game's.
bool ShouldWriteSettings(const SettingsLoad& loaded, const Settings& now);

// A settings text with the game's changes made in it, or why they were not.
struct SettingsEdit {
  enum class Status {
    Edited,         // `text` holds the result
    NotUnderstood,  // the text does not parse or has a mistake: nothing may be written over it
    WouldLoseText,  // a value cannot be changed without losing some of the player's text
    Unsafe,         // the result would not read back as it should: a key with no name, or a fault of the editor
  };
  Status status = Status::Edited;
  std::string text;  // when Edited
  std::string why;   // otherwise: one line, naming the entry
};

// `original`, a settings text, with each setting that differs between
// `before` and `now` set to its value in `now`, and every other byte kept.
// A value the text holds is replaced where it stands (a key list by a
// one-line list, which must hold no comments); a key the text lacks is added
// to its table below the table's last entry, written as its neighbours are
// (under a [table] header, with a dotted key, or inside an inline table),
// and a table the text lacks is appended at its end. Settings that are the
// same in `before` and `now` are left as the text has them, as are those the
// text already holds at their new value. The result is read back before it
// is handed over: it must give the text's own settings with the changes
// made, and no warning.
SettingsEdit EditedSettingsText(std::string_view original, const Settings& before, const Settings& now);

// Writes the settings the game changed since `loaded` was read from `path`
// into the file as it is now: only the changed values, with
// EditedSettingsText. The file is read again first: when the player edited
// it while the game ran, the game's changes are made in the new text, and
// nothing is written if that text has a mistake; a file that is gone gets
// SettingsText(now). Nothing is written when ShouldWriteSettings says no.
// Returns one line saying why the file was not written, or nothing.
[[nodiscard]] std::optional<std::string> WriteSettingsChanges(const std::string& path, const SettingsLoad& loaded,
                                                              const Settings& now);

}  // namespace umain
