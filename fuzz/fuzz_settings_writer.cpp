// The game's write of the settings into the player's own text: the input is
// a few bytes saying which settings the game changed and to what, then the
// file's bytes. A file that loads without a warning is edited with
// EditedSettingsText, and the edit must read back to the file's settings
// with the changes made, keep every comment line of the file, and (for one
// change) differ from the file only where the value stood.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "UMain/files/settings.h"
#include "fuzz_support.h"

namespace {

using Status = umain::SettingsEdit::Status;

// The adapter: the one place this target reads a settings text. The reader
// takes a path, so the text goes through a temporary file.
umain::SettingsLoad ReadSettings(std::string_view text) {
  return umain::LoadSettings(fuzzsupport::TempFile("settings.toml", text));
}

// The scancodes a settings file can name, each the one its name gives back.
std::vector<int>& Nameable() {
  static std::vector<int> codes;
  return codes;
}

constexpr unsigned kFields = 8 + plat::kBindableCount;

// Sets setting `field` (in the settings file's order) to a value made from
// `v`.
void Change(umain::Settings& s, unsigned field, unsigned v) {
  umain::DisplaySettings& d = s.display;
  umain::AudioSettings& a = s.audio;
  const int span = umain::kMaxWindowSize - umain::kMinWindowSize + 1;
  field %= kFields;
  if (field == 0) {
    d.fullscreen = v & 1;
  } else if (field == 1) {
    d.scale = v & 1 ? umain::ScaleMode::Sharp : umain::ScaleMode::Smooth;
  } else if (field == 2) {
    d.windowWidth = umain::kMinWindowSize + static_cast<int>(v % span);
  } else if (field == 3) {
    d.windowHeight = umain::kMinWindowSize + static_cast<int>(v % span);
  } else if (field < 4 + plat::kBindableCount) {
    const std::vector<int>& codes = Nameable();
    std::vector<int> keys;
    for (unsigned k = 0; k < 1 + v % 3; ++k) keys.push_back(codes[(v / 3 + k * 97) % codes.size()]);
    s.keys[field - 4] = keys;
  } else if (field == 4 + plat::kBindableCount) {
    a.musicVolume = static_cast<int>(v % 101);
  } else if (field == 5 + plat::kBindableCount) {
    a.effectsVolume = static_cast<int>(v % 101);
  } else if (field == 6 + plat::kBindableCount) {
    a.music = v & 1;
  } else {
    a.effects = v & 1;
  }
}

// Each line of `text`, without its line break ("\n" or "\r\n"), and where
// it starts; the last needs no line break. A last line the edit gave a line
// break to is still the same line.
struct Line {
  std::size_t at;
  std::string_view text;
};
std::vector<Line> LinesOf(std::string_view text) {
  std::vector<Line> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t nl = text.find('\n', at);
    const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = text.substr(at, end - at);
    if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    out.push_back({at, line});
    at = end + 1;
  }
  return out;
}

bool IsComment(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first != std::string_view::npos && line[first] == '#';
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::Quiet();
  for (int c = 1; c < 512; ++c) {
    const std::string name = plat::ScancodeName(c);
    if (!name.empty() && plat::ScancodeNamed(name) == c) Nameable().push_back(c);
  }
  if (Nameable().empty()) fuzzsupport::Fail("no key has a name");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const unsigned changes = 1 + data[0] % 3;
  const std::size_t head = 1 + 3 * changes;
  if (size < head) return 0;
  const std::string_view original(reinterpret_cast<const char*>(data + head), size - head);

  const umain::SettingsLoad l = ReadSettings(original);
  umain::Settings now = l.settings;
  for (unsigned i = 0; i < changes; ++i) {
    const std::uint8_t* c = data + 1 + 3 * i;
    Change(now, c[0], static_cast<unsigned>(c[1] | c[2] << 8));
  }
  const umain::SettingsEdit e = umain::EditedSettingsText(original, l.settings, now);
  if (e.status != Status::Edited && (e.why.empty() || e.why.find('\n') != std::string::npos)) {
    fuzzsupport::Fail("a refusal that is not one line: \"" + e.why + "\"");
  }
  if (now == l.settings) {
    if (e.status != Status::Edited || e.text != original) fuzzsupport::Fail("no change, yet the text changed");
    return 0;
  }
  if (l.hadErrors) {
    if (e.status != Status::NotUnderstood) fuzzsupport::Fail("a text with a mistake was edited");
    return 0;
  }
  if (e.status == Status::NotUnderstood) fuzzsupport::Fail("a text without a mistake was not understood: " + e.why);
  if (e.status == Status::Unsafe) fuzzsupport::Fail("the edit did not read back: " + e.why);
  if (e.status == Status::WouldLoseText) {
    if (e.why.find("comments inside its list") == std::string::npos) fuzzsupport::Fail("refused: " + e.why);
    return 0;
  }

  // What the edit gives, read as the game would read it at its next start.
  const umain::SettingsLoad back = ReadSettings(e.text);
  // A refused key list (a key with no name) stays as the player wrote it,
  // unless the change replaced it: no warning is new.
  if (back.warnings.size() > l.warnings.size()) fuzzsupport::Fail("the edited text warns: " + back.warnings.front());
  if (!(back.settings == now)) fuzzsupport::Fail("the edited text does not give the changed settings");

  // Every comment line of the original, in order, among the edit's lines.
  const std::vector<Line> was = LinesOf(original);
  const std::vector<Line> is = LinesOf(e.text);
  std::size_t next = 0;
  for (const Line& line : was) {
    if (!IsComment(line.text)) continue;
    while (next < is.size() && is[next].text != line.text) ++next;
    if (next == is.size()) fuzzsupport::Fail("a comment line was lost: \"" + std::string(line.text) + "\"");
    ++next;
  }

  // One change: the original and the edit differ in one stretch, and no
  // comment line of the original is in it.
  if (changes == 1) {
    const std::string_view edited = e.text;
    std::size_t prefix = 0;
    while (prefix < original.size() && prefix < edited.size() && original[prefix] == edited[prefix]) ++prefix;
    std::size_t suffix = 0;
    while (suffix < original.size() - prefix && suffix < edited.size() - prefix &&
           original[original.size() - 1 - suffix] == edited[edited.size() - 1 - suffix]) {
      ++suffix;
    }
    const std::size_t removedEnd = original.size() - suffix;
    for (const Line& line : was) {
      if (IsComment(line.text) && line.at < removedEnd && prefix < line.at + line.text.size()) {
        fuzzsupport::Fail("the edit changed a comment line: \"" + std::string(line.text) + "\"");
      }
    }
  }
  return 0;
}
