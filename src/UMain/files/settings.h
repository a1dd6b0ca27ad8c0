#pragma once
// The player's settings: window, keys and sound, kept in a TOML file the
// player may edit by hand. A mistake in that file costs only the entry it is
// in (that entry keeps its default) and is reported with the file and line;
// the game never overwrites a file it could not fully understand.
#include <optional>
#include <string>
#include <vector>

#include "platform/keys.h"

namespace umain {

// How the 640 x 640 window picture is stretched to fill the window.
enum class ScaleMode { Smooth, Sharp };

struct DisplaySettings {
  bool fullscreen = false;
  ScaleMode scale = ScaleMode::Smooth;  // Sharp: whole-pixel steps, no blur
  int windowWidth = 800;                // client pixels, kMinWindowSize..kMaxWindowSize
  int windowHeight = 640;               // client pixels, likewise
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

}  // namespace umain
