#include "UMain/files/settings.h"

#include <toml++/toml.h>

#include "UMain/files/toml_words.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string_view>
#include <utility>

#include "platform/system/files.h"
#include "platform/system/printable.h"

namespace umain {

const char* ScaleName(ScaleMode m) {
  switch (m) {
    case ScaleMode::Sharp: return "sharp";
    case ScaleMode::Pixel: return "pixel";
    case ScaleMode::Smooth: break;
  }
  return "smooth";
}

std::optional<ScaleMode> ScaleNamed(std::string_view name) {
  for (ScaleMode m : {ScaleMode::Smooth, ScaleMode::Sharp, ScaleMode::Pixel}) {
    if (name == ScaleName(m)) return m;
  }
  return std::nullopt;
}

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
  for (int i = 0; i < plat::kBindableCount; ++i) {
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
  // A problem that costs its entry but leaves the file the game's to edit:
  // the entry stays as the player wrote it, and the game's changes to the
  // other settings are still written around it.
  void Refuse(const toml::source_region& at, const std::string& what) { found_.Add(at, OneLine(what)); }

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
        if (const std::optional<ScaleMode> m = s ? ScaleNamed(*s) : std::nullopt) {
          d.scale = *m;
        } else {
          Warn(k.source(),
               "display.scale must be \"smooth\", \"sharp\" or \"pixel\", not " + (s ? Quoted(*s) : TypeName(v)));
        }
      } else if (name == "window_width") {
        Int(k, v, "display", kMinWindowSize, kMaxWindowSize, d.windowWidth);
      } else if (name == "window_height") {
        Int(k, v, "display", kMinWindowSize, kMaxWindowSize, d.windowHeight);
      } else if (name == "screen_shake") {
        Bool(k, v, "display", d.screenShake);
      } else {
        Warn(k.source(), "unknown key " + Quoted(name) +
                             " in [display] (the keys are fullscreen, scale, window_width, window_height and "
                             "screen_shake)");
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
      // No key at all would leave the action out of reach: the game could
      // not be started, or a menu not left.
      if (list->empty()) {
        Warn(k.source(), "keys." + std::string(name) +
                             " needs at least one key name, like [\"Space\"]; it keeps its default keys");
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
          // A key with no name (a list a bad binding wrote, say) or a name
          // SDL does not know: the list is refused, but it is no reason to
          // stop keeping the player's other settings.
          Refuse(e.source(), "unknown key name " + Quoted(*keyName) + " for " + std::string(name));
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

// A settings text as the parser gave it, and the settings it holds.
struct Parsed {
  std::optional<toml::table> root;  // when it parses
  SettingsLoad load;                // existed and bytes are left to the caller
};

// Reads a settings text; `path` names it in the warnings.
Parsed ParseText(std::string_view text, const std::string& path) {
  Parsed p;
  Reader reader(path, p.load);
  try {
    p.root = toml::parse(text, path);
  } catch (const toml::parse_error& e) {
    reader.Warn(e.source(), std::string(e.description()));
    reader.Finish();
    return p;
  }
  reader.Read(*p.root);
  reader.Finish();
  return p;
}

// One setting as the file holds it: its table, its key and its value
// written as TOML.
struct Field {
  std::string_view table;
  std::string_view key;
  std::string value;
};

// Every setting, in the order SettingsText writes them. Two settings are
// equal when their values are written alike.
std::vector<Field> Fields(const Settings& s) {
  auto b = [](bool v) { return std::string(v ? "true" : "false"); };
  std::vector<Field> f;
  f.reserve(9 + plat::kBindableCount);
  f.push_back({"display", "fullscreen", b(s.display.fullscreen)});
  f.push_back({"display", "scale", std::string("\"").append(ScaleName(s.display.scale)).append("\"")});
  f.push_back({"display", "window_width", std::to_string(s.display.windowWidth)});
  f.push_back({"display", "window_height", std::to_string(s.display.windowHeight)});
  f.push_back({"display", "screen_shake", b(s.display.screenShake)});
  for (int i = 0; i < plat::kBindableCount; ++i) {
    f.push_back({"keys", plat::ActionName(static_cast<plat::Action>(i)), KeyList(s.keys[static_cast<std::size_t>(i)])});
  }
  f.push_back({"audio", "music_volume", std::to_string(s.audio.musicVolume)});
  f.push_back({"audio", "effects_volume", std::to_string(s.audio.effectsVolume)});
  f.push_back({"audio", "music", b(s.audio.music)});
  f.push_back({"audio", "effects", b(s.audio.effects)});
  return f;
}

constexpr std::string_view kTables[] = {"display", "keys", "audio"};

// Where the parser's lines and columns fall in the text's bytes. Columns
// count characters, not bytes, and a byte order mark is skipped before the
// first line is counted.
class Positions {
 public:
  explicit Positions(std::string_view text) : text_(text) {
    starts_.push_back(text.starts_with("\xEF\xBB\xBF") ? 3 : 0);
    for (std::size_t i = starts_.front(); i < text.size(); ++i) {
      if (text[i] == '\n') starts_.push_back(i + 1);
    }
  }

  std::size_t Offset(const toml::source_position& p) const {
    if (p.line == 0 || p.line > starts_.size()) return text_.size();
    std::size_t i = starts_[p.line - 1];
    for (toml::source_index c = 1; c < p.column && i < text_.size(); ++c) {
      ++i;
      while (i < text_.size() && (static_cast<unsigned char>(text_[i]) & 0xc0) == 0x80) ++i;
    }
    return i;
  }

  // Where the line holding `offset` starts.
  std::size_t LineStart(std::size_t offset) const {
    const auto next = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return next == starts_.begin() ? 0 : *(next - 1);
  }

  // Where the line after the one holding `offset` starts: the text's size
  // when that line is the last.
  std::size_t AfterLine(std::size_t offset) const {
    const auto next = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return next == starts_.end() ? text_.size() : *next;
  }

 private:
  std::string_view text_;
  std::vector<std::size_t> starts_;  // the offset of each line's first byte
};

// Whether a list holds a comment between (or around) its entries, which
// must be key names: a list written anew would lose it.
bool HoldsComment(std::string_view text, const Positions& at, const toml::array& list) {
  std::size_t from = at.Offset(list.source().begin) + 1;  // past the '['
  auto gapHasComment = [&](std::size_t to) {
    return to > from && text.substr(from, to - from).find('#') != std::string_view::npos;
  };
  for (const toml::node& e : list) {
    if (gapHasComment(at.Offset(e.source().begin))) return true;
    from = at.Offset(e.source().end);
  }
  return gapHasComment(at.Offset(list.source().end) - 1);  // up to the ']'
}

// The entry of a table that ends last in the text, or nothing.
std::optional<std::pair<const toml::key*, const toml::node*>> LastEntry(const toml::table& t) {
  std::optional<std::pair<const toml::key*, const toml::node*>> last;
  for (auto&& [k, v] : t) {
    if (!last || last->second->source().end < v.source().end) last = std::make_pair(&k, &v);
  }
  return last;
}

// One change to a text: `erase` bytes at `at` replaced by `text`.
struct Edit {
  std::size_t at;
  std::size_t erase;
  std::string text;
  int order;  // among edits at one place, the lower comes first
};

}  // namespace

SettingsLoad LoadSettings(const std::string& path) {
  SettingsLoad out;
  try {
    plat::SmallFile f = plat::ReadSmallFile(path);
    if (f.status == plat::SmallFile::Status::Missing) return out;
    out.existed = true;
    if (f.status == plat::SmallFile::Status::Failed) {
      out.warnings.push_back(f.error);
      out.hadErrors = true;
      return out;
    }
    out = ParseText(f.bytes, path).load;
    out.existed = true;
    out.bytes = std::move(f.bytes);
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
       "# The game reads this file when it starts. When a setting is changed in the\n"
       "# game, it changes that value here when it quits and keeps the rest of your\n"
       "# text as it is, comments included. While this file holds a mistake the\n"
       "# game reports it at start, uses the default for that entry and never\n"
       "# writes the file, so your text is not lost.\n"
       "\n"
       "[display]\n"
       "# Start in fullscreen: true or false. The fullscreen key (see [keys])\n"
       "# switches while playing.\n";
  t += std::string("fullscreen = ") + b(d.fullscreen) + "\n";
  t += "# How the picture is stretched to fill the window: \"smooth\" (filtered,\n"
       "# soft edges), \"sharp\" (crisp square pixels, filling it) or \"pixel\"\n"
       "# (whole multiples of each pixel only, black bands around).\n";
  t += std::string("scale = \"").append(ScaleName(d.scale)).append("\"\n");
  t += "# The window's inside size in pixels when not fullscreen, " + std::to_string(kMinWindowSize) + " to " +
       std::to_string(kMaxWindowSize) + ".\n";
  t += "window_width = " + std::to_string(d.windowWidth) + "\n";
  t += "window_height = " + std::to_string(d.windowHeight) + "\n";
  t += "# Shake the view briefly when the ship is hit: true or false.\n";
  t += std::string("screen_shake = ") + b(d.screenShake) + "\n";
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
       "#   back                    end a replay, leave a menu; on the title, close the game\n"
       "#   music, effects          switch the music or the sound effects off and on\n"
       "#   confirm                 take what a menu offers\n"
       "#   options, practice       open the options or the stage practice from the title\n"
       "# Keys are named as SDL 2 names them (SDL_GetScancodeName), in any case:\n"
       "# \"A\" to \"Z\", \"0\" to \"9\", \"Space\", \"Return\", \"Escape\", \"Tab\", \"Backspace\",\n"
       "# \"Left Shift\", \"Right Shift\", \"Left Ctrl\", \"Left Alt\", \"Up\", \"Down\", \"Left\",\n"
       "# \"Right\", \"Keypad 0\" to \"Keypad 9\", \"Keypad Enter\", \"F1\" to \"F12\", \"Pause\".\n"
       "# The full list: https://wiki.libsdl.org/SDL2/SDLScancodeLookup\n"
       "# Keys are physical keys: \"Z\" is the key where US keyboards have Z.\n";
  for (int i = 0; i < plat::kBindableCount; ++i) {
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

namespace {

using Status = SettingsEdit::Status;

// Why an edit was not made.
struct EditFailure {
  Status status;
  std::string why;
};

// The changes to one settings text, gathered table by table and then made
// in one pass over it.
class TextEditor {
 public:
  // `has` are the text's own settings, `will` the settings wanted, `changed`
  // the indices of the fields the game changed.
  TextEditor(std::string_view original, const std::vector<Field>& has, const std::vector<Field>& will,
             const std::vector<std::size_t>& changed)
      : original_(original), at_(original), has_(has), will_(will), changed_(changed) {
    const std::size_t firstBreak = original.find('\n');
    if (firstBreak != std::string_view::npos && firstBreak > 0 && original[firstBreak - 1] == '\r') nl_ = "\r\n";
  }

  // Gathers the changes to `table` (`t`, or nothing when the text lacks it).
  std::optional<EditFailure> Table(std::string_view table, const toml::table* t) {
    std::vector<std::size_t> missing;
    for (std::size_t i : changed_) {
      if (will_[i].table != table || has_[i].value == will_[i].value) continue;
      const toml::node* v = t ? t->get(will_[i].key) : nullptr;
      if (!v) {
        missing.push_back(i);
      } else if (auto failed = Replace(table, i, *v)) {
        return failed;
      }
    }
    if (missing.empty()) return std::nullopt;
    if (!t) {
      appended_.append(nl_).append("[").append(table).append("]").append(nl_);
      for (std::size_t i : missing) appended_.append(Entry(i)).append(nl_);
      return std::nullopt;
    }
    if (t->is_inline()) return AddInline(table, *t, missing);
    AddBelow(*t, missing);
    return std::nullopt;
  }

  // The text with every change made; nothing when two changes overlap.
  std::optional<std::string> Result() {
    if (!appended_.empty()) {
      if (!original_.empty() && original_.back() != '\n') breakAtEnd_ = true;
      // The blank line before a new table's header, unless it would be first.
      if (original_.empty()) appended_.erase(0, nl_.size());
      edits_.push_back({original_.size(), 0, appended_, order_++});
    }
    if (breakAtEnd_) edits_.push_back({original_.size(), 0, nl_, -1});
    std::sort(edits_.begin(), edits_.end(),
              [](const Edit& a, const Edit& b) { return a.at != b.at ? a.at < b.at : a.order < b.order; });
    std::string text;
    std::size_t from = 0;
    for (const Edit& e : edits_) {
      if (e.at < from || e.at > original_.size()) return std::nullopt;
      text.append(original_.substr(from, e.at - from)).append(e.text);
      from = e.at + e.erase;
    }
    text.append(original_.substr(std::min(from, original_.size())));
    return text;
  }

 private:
  std::string Entry(std::size_t i) const { return std::string(will_[i].key).append(" = ").append(will_[i].value); }

  // A value the text holds, replaced where it stands.
  std::optional<EditFailure> Replace(std::string_view table, std::size_t i, const toml::node& v) {
    const std::string dotted = std::string(table).append(".").append(will_[i].key);
    if (const toml::array* list = v.as_array(); list && HoldsComment(original_, at_, *list)) {
      return EditFailure{Status::WouldLoseText,
                         dotted + " has comments inside its list, which a new list would lose; change it by hand"};
    }
    const std::size_t from = at_.Offset(v.source().begin);
    const std::size_t to = at_.Offset(v.source().end);
    if (to <= from) return EditFailure{Status::Unsafe, "cannot tell where the value of " + dotted + " ends"};
    edits_.push_back({from, to - from, will_[i].value, order_++});
    return std::nullopt;
  }

  // Keys an inline table lacks, written on its one line before the brace.
  std::optional<EditFailure> AddInline(std::string_view table, const toml::table& t,
                                       const std::vector<std::size_t>& missing) {
    const auto last = LastEntry(t);
    std::string entries;
    for (std::size_t i : missing) {
      if (last || !entries.empty()) entries += ", ";
      entries += Entry(i);
    }
    if (last) {
      edits_.push_back({at_.Offset(last->second->source().end), 0, entries, order_++});
      return std::nullopt;
    }
    const std::size_t from = at_.Offset(t.source().begin);
    const std::size_t to = at_.Offset(t.source().end);
    if (to <= from) return EditFailure{Status::Unsafe, std::string("cannot tell where ").append(table).append(" ends")};
    edits_.push_back({from, to - from, "{ " + entries + " }", order_++});
    return std::nullopt;
  }

  // Keys a table lacks, under its last entry, begun as that entry's line
  // begins (its indent, and "keys." where the table is written with dotted
  // keys), or under the [table] header of a table with no entry.
  void AddBelow(const toml::table& t, const std::vector<std::size_t>& missing) {
    const auto last = LastEntry(t);
    std::size_t where = at_.Offset(t.source().begin);
    std::string lead;
    if (last) {
      const std::size_t keyAt = at_.Offset(last->first->source().begin);
      const std::size_t lineAt = at_.LineStart(keyAt);
      lead = original_.substr(lineAt, keyAt - lineAt);
      where = at_.Offset(last->second->source().end);
    }
    where = at_.AfterLine(where);
    if (where == original_.size() && !original_.empty() && original_.back() != '\n') breakAtEnd_ = true;
    std::string lines;
    for (std::size_t i : missing) lines.append(lead).append(Entry(i)).append(nl_);
    edits_.push_back({where, 0, lines, order_++});
  }

  std::string_view original_;
  const Positions at_;
  const std::vector<Field>& has_;
  const std::vector<Field>& will_;
  const std::vector<std::size_t>& changed_;
  std::string nl_ = "\n";
  std::vector<Edit> edits_;
  int order_ = 0;
  bool breakAtEnd_ = false;  // something follows the text's last line, which has no line break
  std::string appended_;     // the tables the text lacks
};

// A key the game cannot name would be written as "" and refused when read
// back: said as what it is.
std::optional<std::string> UnnamedKey(const Settings& now, const std::vector<std::size_t>& changed,
                                      const std::vector<Field>& will) {
  for (std::size_t i : changed) {
    if (will[i].table != "keys") continue;
    const std::optional<plat::Action> action = plat::ActionNamed(will[i].key);
    if (!action) continue;
    for (int code : now.keys[static_cast<int>(*action)]) {
      if (plat::ScancodeName(code).empty()) {
        return "keys." + std::string(will[i].key) + " holds a key with no name (scancode " + std::to_string(code) + ")";
      }
    }
  }
  return std::nullopt;
}

}  // namespace

SettingsEdit EditedSettingsText(std::string_view original, const Settings& before, const Settings& now) {
  SettingsEdit out;
  auto fail = [&out](Status status, const std::string& why) {
    out.status = status;
    out.text.clear();
    out.why = OneLine(why);
    return out;
  };
  const std::vector<Field> was = Fields(before);
  const std::vector<Field> will = Fields(now);
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < was.size(); ++i) {
    if (was[i].value != will[i].value) changed.push_back(i);
  }
  if (changed.empty()) {
    out.text = original;
    return out;
  }

  const std::string name = "settings";  // only in warnings that stay inside
  const Parsed parsed = ParseText(original, name);
  if (!parsed.root || parsed.load.hadErrors) {
    return fail(Status::NotUnderstood,
                parsed.load.warnings.empty() ? "it has a mistake" : parsed.load.warnings.front());
  }
  if (auto unnamed = UnnamedKey(now, changed, will)) return fail(Status::Unsafe, *unnamed);
  const std::vector<Field> has = Fields(parsed.load.settings);
  TextEditor editor(original, has, will, changed);
  for (std::string_view table : kTables) {
    if (auto failed = editor.Table(table, parsed.root->get_as<toml::table>(table))) {
      return fail(failed->status, failed->why);
    }
  }
  std::optional<std::string> text = editor.Result();
  if (!text) return fail(Status::Unsafe, "two changes would overlap");

  // What is handed over must read back to what was meant.
  const Parsed back = ParseText(*text, name);
  std::vector<Field> want = has;
  for (std::size_t i : changed) want[i].value = will[i].value;
  const std::vector<Field> got = Fields(back.load.settings);
  bool same = back.root && !back.load.hadErrors;
  for (std::size_t i = 0; same && i < want.size(); ++i) same = got[i].value == want[i].value;
  if (!same) {
    return fail(Status::Unsafe, back.load.warnings.empty()
                                    ? "the changed text would not read back as it should"
                                    : "the changed text would not read back: " + back.load.warnings.front());
  }
  out.text = std::move(*text);
  return out;
}

std::optional<std::string> WriteSettingsChanges(const std::string& path, const SettingsLoad& loaded,
                                                const Settings& now) {
  if (!ShouldWriteSettings(loaded, now)) return std::nullopt;
  try {
    const plat::SmallFile f = plat::ReadSmallFile(path);
    if (f.status == plat::SmallFile::Status::Missing) return SaveSettings(path, now);
    if (f.status == plat::SmallFile::Status::Failed) return f.error + " (the changed settings are not saved)";
    // The player's edit made while the game ran is read as the game reads
    // any: a mistake in it keeps the file as it is.
    if (!loaded.existed || f.bytes != loaded.bytes) {
      const Parsed fresh = ParseText(f.bytes, path);
      if (fresh.load.hadErrors) {
        return (fresh.load.warnings.empty() ? path : fresh.load.warnings.front()) +
               " (the file changed while the game ran; the changed settings are not saved)";
      }
    }
    const SettingsEdit edit = EditedSettingsText(f.bytes, loaded.settings, now);
    if (edit.status != SettingsEdit::Status::Edited) {
      return "not saving the changed settings in " + path + ": " + edit.why;
    }
    if (edit.text == f.bytes) return std::nullopt;
    return plat::SaveFile(path, edit.text);
  } catch (const std::exception& e) {
    return "cannot write " + path + ": " + OneLine(e.what());
  }
}

}  // namespace umain
