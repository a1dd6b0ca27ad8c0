// The settings file: the input as the file's bytes, read by LoadSettings
// (toml++ and our reader of its tables), and what it gives written out and
// read back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "UMain/files/settings.h"
#include "fuzz_support.h"

namespace {

// The adapter: the one place this target reads a settings text. The reader
// takes a path, so the text goes through a temporary file.
umain::SettingsLoad ReadSettings(std::string_view text) {
  return umain::LoadSettings(fuzzsupport::TempFile("settings.toml", text));
}

void CheckWarnings(const umain::SettingsLoad& l, const std::string& what) {
  for (const std::string& w : l.warnings) {
    if (w.empty() || w.find('\n') != std::string::npos || w.find('\r') != std::string::npos) {
      fuzzsupport::Fail(what + ": a warning that is not one line: \"" + w + "\"");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::Quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const umain::SettingsLoad l = ReadSettings(std::string_view(reinterpret_cast<const char*>(data), size));
  CheckWarnings(l, "the input");
  if (!l.existed) fuzzsupport::Fail("a file that is there counts as missing");
  // A refused key list warns without making the file the game's no more.
  if (l.hadErrors && l.warnings.empty()) fuzzsupport::Fail("errors and warnings disagree");
  const umain::DisplaySettings& d = l.settings.display;
  const umain::AudioSettings& a = l.settings.audio;
  if (d.windowWidth < umain::kMinWindowSize || d.windowWidth > umain::kMaxWindowSize ||
      d.windowHeight < umain::kMinWindowSize || d.windowHeight > umain::kMaxWindowSize) {
    fuzzsupport::Fail("a window size outside its range was taken");
  }
  if (a.musicVolume < 0 || a.musicVolume > 100 || a.effectsVolume < 0 || a.effectsVolume > 100) {
    fuzzsupport::Fail("a volume outside 0..100 was taken");
  }
  // What the game would write reads back to the same settings, silently.
  const umain::SettingsLoad back = ReadSettings(umain::SettingsText(l.settings));
  CheckWarnings(back, "the written settings");
  if (!back.warnings.empty()) fuzzsupport::Fail("the written settings warn: " + back.warnings.front());
  if (!(back.settings == l.settings)) fuzzsupport::Fail("the written settings read back differently");
  return 0;
}
