#pragma once
// The command line: what one run of the program is asked to do.
#include <map>
#include <optional>
#include <string>

#include "UMain/files/settings.h"
#include "UMain/shell/host.h"
#include "platform/window/sdl_window.h"

namespace umain {

struct Options {
  bool headless = false;
  std::optional<std::string> input;
  std::optional<long long> frames;
  std::optional<std::string> trace;
  std::multimap<long long, std::string> screenshots;  // pass -> file
  bool fullscreen = false;
  std::optional<ScaleMode> scale;  // nothing: as the settings say
  plat::Presenter presenter = plat::Presenter::Software;
  std::optional<std::string> config;  // settings file
  std::optional<std::string> scores;  // score table file
  bool drawEveryFrame = false;        // headless: pixels even when no screenshot is due
  std::optional<std::string> audio;   // headless: the mix of the run as a WAV file
  bool mute = false;                  // start with music and effects off
  std::optional<std::string> record;  // write every pass that ran as an input script
  bool verify = false;                // headless: --input checked, a summary printed
  bool attract = false;               // headless: an idle title plays the demo
  std::optional<std::string> replay;  // window: watch a recording first
  int practice = 0;                   // a practice of this stage starts at once; 0: the title
};

// Reads the command line. Throws RunError: status 0 with the text to print
// for --help and --version, status 2 with the usage for a bad command line.
Options ParseOptions(int argc, char** argv);

}  // namespace umain
