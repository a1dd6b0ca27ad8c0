#include "UMain/app/options.h"

#include <charconv>

#include "platform/printable.h"

namespace umain {

namespace {

using plat::Quoted;

constexpr const char* kUsage =
    "usage: skylance [--fullscreen] [--scale smooth|sharp|pixel] [--renderer software|gpu]\n"
    "                [--mute] [--config FILE] [--scores FILE] [--trace FILE|-] [--record FILE|-]\n"
    "                [--practice N]\n"
    "       skylance --replay FILE [window options]\n"
    "       skylance --verify FILE\n"
    "       skylance --headless [--input FILE|-] [--frames N] [--trace FILE|-] [--record FILE|-]\n"
    "                [--screenshot N:FILE.png]... [--audio FILE.wav] [--mute] [--attract]\n"
    "                [--draw-every-frame] [--config FILE] [--scores FILE] [--practice N]\n"
    "       skylance --help | --version\n"
    "\n"
    "In a window:\n"
    "  --fullscreen          start in borderless desktop fullscreen (F11 or Alt+Enter toggles)\n"
    "  --scale smooth|sharp|pixel\n"
    "                        smooth: fill the screen, filtered; sharp: fill it with crisp\n"
    "                        pixels; pixel: whole multiples only, black bands around\n"
    "  --renderer software|gpu\n"
    "                        who scales the picture: the CPU with Cairo (the default: quick\n"
    "                        to start, light everywhere) or SDL's GPU renderer (OpenGL)\n"
    "  --mute                start with music and effects off (M and N switch them)\n"
    "  --record FILE|-       write every pass as an input script that replays the run, with\n"
    "                        \"# check FRAME HASH\" state checks (headless too; - for\n"
    "                        standard output)\n"
    "  --replay FILE         watch a recording file (one --record made, or a kept replay) with\n"
    "                        \"Replay\" over it: Tab held plays it 4 times as fast, Escape\n"
    "                        ends it; then the title shows\n"
    "  --config FILE         the settings file (default $XDG_CONFIG_HOME/skylance/settings.toml)\n"
    "  --scores FILE         the high-score table (default $XDG_DATA_HOME/skylance/scores.toml);\n"
    "                        practice scores go beside it, one table per stage\n"
    "                        (scores-practice-N.toml)\n"
    "  --practice N          play stage N (1, 2 or 3) from its start at once, as a practice\n"
    "                        (S on the title chooses one); headless too. A recording of a\n"
    "                        practice says \"# practice N\" and plays back as one\n"
    "\n"
    "Headless:\n"
    "  --headless            run without a window on a clock that advances 20 ms per pass;\n"
    "                        no settings or score file is read or written unless named with\n"
    "                        --config or --scores\n"
    "  --input FILE|-        what the player does in each pass, one line per pass (- for\n"
    "                        standard input): the game's up down left right kp8 kp2 kp4 kp6\n"
    "                        space return; pause quit; the menus' menu_up menu_down menu_left\n"
    "                        menu_right confirm back menu_back options practice, key=SCANCODE\n"
    "                        (a key pressed to bind); music effects screenshot fullscreen, fast\n"
    "                        (held: a replay plays faster); the window's focus_lost (a game\n"
    "                        pauses) and close (a game ends as quit ends it, then the run);\n"
    "                        joy=X,Y,B, a leading N* repeats the line, a line whose first\n"
    "                        word starts with # is a comment; \"# check FRAME HASH\" lines,\n"
    "                        in frame order, are verified: the first that fails ends the\n"
    "                        run with status 3\n"
    "  --verify FILE         the same as --headless --input FILE, and says how many frames its\n"
    "                        checks covered (status 3 when none held); a kept replay's\n"
    "                        \"# score N\" is held to its replayed game\n"
    "  --frames N            stop after N passes (default: when the input ends)\n"
    "  --trace FILE|-        write one JSON line per pass (- for standard output)\n"
    "  --screenshot N:FILE   after pass N (0 = before the first) save the window picture as PNG\n"
    "  --audio FILE.wav      write what a player would hear, 20 ms a pass, as 16-bit PCM WAV\n"
    "  --attract             after 1500 idle title passes play the demo, as the window does\n"
    "                        after 30 s (trace \"state\":\"demo\"); any input ends it\n"
    "  --draw-every-frame    draw every frame in pixels; otherwise only frames a screenshot\n"
    "                        shows are (the game plays the same either way)\n"
    "\n"
    "  --help                show this text\n"
    "  --version             print the version and exit\n";

std::optional<long long> WholeNumber(const std::string& s) {
  long long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size() || v < 0) return std::nullopt;
  return v;
}

}  // namespace

Options ParseOptions(int argc, char** argv) {
  Options o;
  // One line says what is wrong; the whole text is a --help away.
  auto bad = [](const std::string& why) { return RunError{2, why + " (see skylance --help)"}; };
  // Which option set each setting, so that a second one is refused rather
  // than silently taking its place.
  std::map<std::string, std::string> given;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw bad("option " + plat::Printable(a) + " needs a value");
      std::string v = argv[++i];
      if (v.empty()) throw bad("option " + a + " needs a value, not an empty one");
      return v;
    };
    if (a.starts_with("--") && a != "--screenshot") {
      // --verify FILE is --headless --input FILE with a summary.
      const std::string setting = a == "--verify" ? "--input" : a;
      const auto [it, fresh] = given.emplace(setting, a);
      if (!fresh) {
        throw bad(it->second == a ? "option " + a + " is given twice"
                                  : "options " + it->second + " and " + a + " both name the input");
      }
    }
    if (a == "--help") {
      throw RunError{0, kUsage};
    } else if (a == "--version") {
      throw RunError{0, std::string("skylance ") + SKYLANCE_VERSION + "\n"};
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--scale") {
      const std::string v = value();
      o.scale = ScaleNamed(v);
      if (!o.scale) throw bad("bad value for --scale: " + Quoted(v) + " (want smooth, sharp or pixel)");
    } else if (a == "--record") {
      o.record = value();
    } else if (a == "--verify") {
      o.headless = true;
      o.verify = true;
      o.input = value();
    } else if (a == "--replay") {
      o.replay = value();
    } else if (a == "--practice") {
      const std::string v = value();
      if (v != "1" && v != "2" && v != "3") throw bad("bad value for --practice: " + Quoted(v) + " (want 1, 2 or 3)");
      o.practice = v[0] - '0';
    } else if (a == "--attract") {
      o.attract = true;
    } else if (a == "--audio") {
      o.audio = value();
    } else if (a == "--mute") {
      o.mute = true;
    } else if (a == "--draw-every-frame") {
      o.drawEveryFrame = true;
    } else if (a == "--config") {
      o.config = value();
    } else if (a == "--scores") {
      o.scores = value();
    } else if (a == "--renderer") {
      const std::string v = value();
      if (v == "software") o.presenter = plat::Presenter::Software;
      else if (v == "gpu") o.presenter = plat::Presenter::Accelerated;
      else throw bad("bad value for --renderer: " + Quoted(v) + " (want software or gpu)");
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--input") {
      o.input = value();
    } else if (a == "--frames") {
      const std::string v = value();
      o.frames = WholeNumber(v);
      if (!o.frames) throw bad("bad value for --frames: " + Quoted(v));
    } else if (a == "--trace") {
      o.trace = value();
    } else if (a == "--screenshot") {
      const std::string v = value();
      const auto colon = v.find(':');
      const auto n = colon == std::string::npos ? std::nullopt : WholeNumber(v.substr(0, colon));
      if (!n || colon + 1 >= v.size()) throw bad("bad value for --screenshot: " + Quoted(v) + " (want N:FILE.png)");
      o.screenshots.emplace(*n, v.substr(colon + 1));
    } else {
      throw bad("unknown option " + Quoted(a));
    }
  }
  // Standard output carries at most one stream; the sound's header is
  // finished last, which a pipe cannot take.
  if (o.trace == "-" && o.record == "-") throw bad("--trace - and --record - cannot both write to standard output");
  if (o.audio == "-") throw bad("--audio needs a file (a WAV's sizes are written last), not -");
  for (const auto& [option, path] : {std::pair{"--config", o.config}, std::pair{"--scores", o.scores},
                                     std::pair{"--replay", o.replay}}) {
    if (path == "-") throw bad(std::string(option) + " needs a file, not -");
  }
  for (const auto& [pass, path] : o.screenshots) {
    if (path == "-") throw bad("--screenshot needs a file, not -");
  }
  if (!o.headless && o.input) throw bad("--input needs --headless");
  if (!o.headless && o.frames) throw bad("--frames needs --headless");
  if (!o.headless && o.audio) throw bad("--audio needs --headless");
  if (o.practice && o.replay) throw bad("--practice and --replay cannot both start the run");
  if (o.headless && o.replay) throw bad("--replay is for the window; headless, --verify FILE plays a recording");
  return o;
}

}  // namespace umain
