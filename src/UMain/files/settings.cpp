#include "UMain/files/settings.h"

#include <toml++/toml.h>

#include "UMain/files/toml_words.h"

#include <cstdint>
#include <exception>
#include <string_view>

#include "platform/files.h"
#include "platform/printable.h"

namespace umain {

namespace {

using plat::Quoted;

// A TOML basic string holding `s`.
std::string TomlString(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == 0x7f) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string ActionList() {
  std::string out;
  for (int i = 0; i < plat::kActionCount; ++i) {
    if (i > 0) out += ", ";
    out += plat::ActionName(static_cast<plat::Action>(i));
  }
  return out;
}

// Walks a parsed settings file into a Settings, one warning per problem.
class Reader {
 public:
  Reader(const std::string& path, SettingsLoad& out) : found_(path), out_(out) {}

  void Warn(const toml::source_region& at, const std::string& what) {
    found_.Add(at, OneLine(what));
    out_.hadErrors = true;
  }

  // Hands the warnings over in the file's order.
  void Finish() { found_.MoveTo(out_.warnings); }

  void Read(const toml::table& root) {
    for (auto&& [k, v] : root) {
      const std::string_view name = k.str();
      const bool known = name == "display" || name == "keys" || name == "audio";
      if (!known) {
        if (v.is_table()) {
          Warn(k.source(), "unknown table [" + std::string(name) + "] (the tables are [display], [keys] and [audio])");
        } else {
          Warn(k.source(),
               "unknown key " + Quoted(name) + " outside any table (settings belong in [display], [keys] or [audio])");
        }
        continue;
      }
      if (!v.is_table()) {
        // Appended rather than "[" + std::string: GCC 12 at -O3 sees a
        // memcpy overlap there that cannot happen (-Wrestrict).
        Warn(k.source(), std::string("[").append(name) + "] must be a table, not " + TypeName(v));
        continue;
      }
      const toml::table& t = *v.as_table();
      if (name == "display") {
        Display(t);
      } else if (name == "keys") {
        Keys(t);
      } else {
        Audio(t);
      }
    }
  }

 private:
  void Display(const toml::table& t) {
    DisplaySettings& d = out_.settings.display;
    for (auto&& [k, v] : t) {
      const std::string_view name = k.str();
      if (name == "fullscreen") {
        Bool(k, v, "display", d.fullscreen);
      } else if (name == "scale") {
        const std::optional<std::string_view> s = v.value<std::string_view>();
        if (s == "smooth") {
          d.scale = ScaleMode::Smooth;
        } else if (s == "sharp") {
          d.scale = ScaleMode::Sharp;
        } else {
          Warn(k.source(), "display.scale must be \"smooth\" or \"sharp\", not " + (s ? Quoted(*s) : TypeName(v)));
        }
      } else if (name == "window_width") {
        Int(k, v, "display", kMinWindowSize, kMaxWindowSize, d.windowWidth);
      } else if (name == "window_height") {
        Int(k, v, "display", kMinWindowSize, kMaxWindowSize, d.windowHeight);
      } else {
        Warn(k.source(), "unknown key " + Quoted(name) +
                             " in [display] (the keys are fullscreen, scale, window_width and window_height)");
      }
    }
  }

  void Audio(const toml::table& t) {
    AudioSettings& a = out_.settings.audio;
    for (auto&& [k, v] : t) {
      const std::string_view name = k.str();
      if (name == "music_volume") {
        Int(k, v, "audio", 0, 100, a.musicVolume);
      } else if (name == "effects_volume") {
        Int(k, v, "audio", 0, 100, a.effectsVolume);
      } else if (name == "music") {
        Bool(k, v, "audio", a.music);
      } else if (name == "effects") {
        Bool(k, v, "audio", a.effects);
      } else {
        Warn(k.source(), "unknown key " + Quoted(name) +
                             " in [audio] (the keys are music_volume, effects_volume, music and effects)");
      }
    }
  }

  // Each action's list is taken whole or not at all: a list with one bad
  // name leaves the action on its default keys, so no action is left with
  // fewer keys than the player meant to give it.
  void Keys(const toml::table& t) {
    for (auto&& [k, v] : t) {
      const std::string_view name = k.str();
      const std::optional<plat::Action> action = plat::ActionNamed(name);
      if (!action) {
        Warn(k.source(), "unknown action " + Quoted(name) + " in [keys] (the actions are " + ActionList() + ")");
        continue;
      }
      const toml::array* list = v.as_array();
      if (!list) {
        Warn(k.source(),
             "keys." + std::string(name) + " must be a list of key names like [\"Space\"], not " + TypeName(v));
        continue;
      }
      std::vector<int> codes;
      bool ok = true;
      for (const toml::node& e : *list) {
        const std::optional<std::string> keyName = e.value<std::string>();
        if (!keyName) {
          Warn(e.source(), "keys." + std::string(name) + " must hold key names in quotes, not " + TypeName(e));
          ok = false;
        } else if (const std::optional<int> code = plat::ScancodeNamed(*keyName)) {
          codes.push_back(*code);
        } else {
          Warn(e.source(), "unknown key name " + Quoted(*keyName) + " for " + std::string(name));
          ok = false;
        }
      }
      if (ok) out_.settings.keys[static_cast<int>(*action)] = std::move(codes);
    }
  }

  void Bool(const toml::key& k, const toml::node& v, const char* table, bool& into) {
    if (const std::optional<bool> b = v.value_exact<bool>()) {
      into = *b;
    } else {
      Warn(k.source(), std::string(table) + "." + std::string(k.str()) + " must be true or false, not " + TypeName(v));
    }
  }

  void Int(const toml::key& k, const toml::node& v, const char* table, int lo, int hi, int& into) {
    const std::string what = std::string(table) + "." + std::string(k.str()) + " must be ";
    const std::string range = "from " + std::to_string(lo) + " to " + std::to_string(hi);
    const std::optional<std::int64_t> n = v.value_exact<std::int64_t>();
    if (!n) {
      Warn(k.source(), what + "a whole number " + range + ", not " + TypeName(v));
    } else if (*n < lo || *n > hi) {
      Warn(k.source(), what + range + ", not " + std::to_string(*n));
    } else {
      into = static_cast<int>(*n);
    }
  }

  FileWarnings found_;
  SettingsLoad& out_;
};

std::string KeyList(const std::vector<int>& codes) {
  std::string out = "[";
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (i > 0) out += ", ";
    out += TomlString(plat::ScancodeName(codes[i]));
  }
  return out + "]";
}

}  // namespace

SettingsLoad LoadSettings(const std::string& path) {
  SettingsLoad out;
  try {
    const plat::SmallFile f = plat::ReadSmallFile(path);
    if (f.status == plat::SmallFile::Status::Missing) return out;
    out.existed = true;
    if (f.status == plat::SmallFile::Status::Failed) {
      out.warnings.push_back(f.error);
      out.hadErrors = true;
      return out;
    }
    Reader reader(path, out);
    toml::table root;
    try {
      root = toml::parse(f.bytes, path);
    } catch (const toml::parse_error& e) {
      reader.Warn(e.source(), std::string(e.description()));
      reader.Finish();
      return out;
    }
    reader.Read(root);
    reader.Finish();
  } catch (const std::exception& e) {
    // Out of memory, say: the defaults, and the file is left alone.
    out = SettingsLoad{};
    out.existed = true;
    out.hadErrors = true;
    out.warnings.push_back(path + ": " + OneLine(e.what()));
  }
  return out;
}

std::string SettingsText(const Settings& s) {
  const DisplaySettings& d = s.display;
  const AudioSettings& a = s.audio;
  auto b = [](bool v) { return v ? "true" : "false"; };
  std::string t;
  t += "# Skylance settings.\n"
       "#\n"
       "# The game reads this file when it starts and writes it back when it quits,\n"
       "# but only if a setting was changed in the game. While this file holds a\n"
       "# mistake the game reports it at start, uses the default for that entry and\n"
       "# never writes the file, so your text is not lost.\n"
       "\n"
       "[display]\n"
       "# Start in fullscreen: true or false. The fullscreen key (see [keys])\n"
       "# switches while playing.\n";
  t += std::string("fullscreen = ") + b(d.fullscreen) + "\n";
  t += "# How the picture is stretched to fill the window: \"smooth\" (filtered,\n"
       "# soft edges) or \"sharp\" (square pixels, crisp edges).\n";
  t += std::string("scale = ") + (d.scale == ScaleMode::Sharp ? "\"sharp\"" : "\"smooth\"") + "\n";
  t += "# The window's inside size in pixels when not fullscreen, " + std::to_string(kMinWindowSize) + " to " +
       std::to_string(kMaxWindowSize) + ".\n";
  t += "window_width = " + std::to_string(d.windowWidth) + "\n";
  t += "window_height = " + std::to_string(d.windowHeight) + "\n";
  t += "\n"
       "[keys]\n"
       "# Each action takes a list of keys, e.g. fire = [\"Space\", \"Z\"]; a key may\n"
       "# serve several actions, and an action left out keeps its default keys.\n"
       "#   up, down, left, right   steer the ship\n"
       "#   fire                    fire (hold it for a steady stream)\n"
       "#   start                   start a game from the title\n"
       "#   pause                   pause and resume a game\n"
       "#   quit_to_title           leave a paused game for the title\n"
       "#   fullscreen              switch between window and fullscreen\n"
       "#   screenshot              save a picture of the game in your pictures folder\n"
       "#   fast_forward            hold to watch a replay four times as fast\n"
       "#   back                    end a replay; on the title, close the game\n"
       "#   music, effects          switch the music or the sound effects off and on\n"
       "#   confirm                 take what a menu offers\n"
       "# Keys are named as SDL 2 names them (SDL_GetScancodeName), in any case:\n"
       "# \"A\" to \"Z\", \"0\" to \"9\", \"Space\", \"Return\", \"Escape\", \"Tab\", \"Backspace\",\n"
       "# \"Left Shift\", \"Right Shift\", \"Left Ctrl\", \"Left Alt\", \"Up\", \"Down\", \"Left\",\n"
       "# \"Right\", \"Keypad 0\" to \"Keypad 9\", \"Keypad Enter\", \"F1\" to \"F12\", \"Pause\".\n"
       "# The full list: https://wiki.libsdl.org/SDL2/SDLScancodeLookup\n"
       "# Keys are physical keys: \"Z\" is the key where US keyboards have Z.\n";
  for (int i = 0; i < plat::kActionCount; ++i) {
    t += std::string(plat::ActionName(static_cast<plat::Action>(i))) + " = " + KeyList(s.keys[static_cast<std::size_t>(i)]) + "\n";
  }
  t += "\n"
       "[audio]\n"
       "# How loud the music and the sound effects play, in percent, 0 to 100.\n";
  t += "music_volume = " + std::to_string(a.musicVolume) + "\n";
  t += "effects_volume = " + std::to_string(a.effectsVolume) + "\n";
  t += "# Music and sound effects on or off: true or false. M and N switch them\n"
       "# while playing, and the game writes where you left them back here\n"
       "# (a run started with --mute leaves them as they are).\n";
  t += std::string("music = ") + b(a.music) + "\n";
  t += std::string("effects = ") + b(a.effects) + "\n";
  return t;
}

std::optional<std::string> SaveSettings(const std::string& path, const Settings& settings) {
  return plat::SaveFile(path, SettingsText(settings));
}

bool ShouldWriteSettings(const SettingsLoad& loaded, const Settings& now) {
  return !loaded.hadErrors && now != loaded.settings;
}

}  // namespace umain
