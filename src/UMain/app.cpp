#include "UMain/app.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UMain/form1.h"
#include "UMain/input_script.h"
#include "UMain/keep.h"
#include "UMain/settings.h"
#include "UMain/overlay.h"
#include "UMain/trace.h"
#include "platform/files.h"
#include "platform/sdl_window.h"
#include "platform/text_layout.h"
#include "stg/form_img.h"

namespace umain {

namespace {

constexpr const char* kUsage =
    "usage: skylance [--fullscreen] [--scale smooth|sharp] [--renderer software|gpu]\n"
    "                [--config FILE] [--scores FILE] [--trace FILE|-]\n"
    "       skylance --headless [--input FILE|-] [--frames N] [--trace FILE|-]\n"
    "                [--screenshot N:FILE.png]... [--config FILE] [--scores FILE]\n"
    "\n"
    "In a window:\n"
    "  --fullscreen          start in borderless desktop fullscreen (F11 or Alt+Enter toggles)\n"
    "  --scale smooth|sharp  smooth: fill the screen, filtered; sharp: whole multiples, crisp pixels\n"
    "  --renderer software|gpu\n"
    "                        who scales the picture: the CPU with Cairo (the default: quick\n"
    "                        to start, light everywhere) or SDL's GPU renderer (OpenGL)\n"
    "  --config FILE         the settings file (default $XDG_CONFIG_HOME/skylance/settings.toml)\n"
    "  --scores FILE         the high-score table (default $XDG_DATA_HOME/skylance/scores.toml)\n"
    "\n"
    "Headless:\n"
    "  --headless            run without a window on a clock that advances 20 ms per pass;\n"
    "                        no settings or score file is read or written unless named with\n"
    "                        --config or --scores\n"
    "  --input FILE|-        inputs held in each pass, one line per pass (- for standard input):\n"
    "                        keys up down left right kp8 kp2 kp4 kp6 space return pause quit,\n"
    "                        joy=X,Y,B, a leading N* repeats the line, # starts a comment\n"
    "  --frames N            stop after N passes (default: when the input ends)\n"
    "  --trace FILE|-        write one JSON line per pass (- for standard output)\n"
    "  --screenshot N:FILE   after pass N (0 = before the first) save the window picture as PNG\n"
    "  --draw-every-frame    draw every frame in pixels; otherwise only frames a screenshot\n"
    "                        shows are (the game plays the same either way)\n"
    "\n"
    "  --help                show this text\n"
    "  --version             print the version and exit\n";

struct Options {
  bool headless = false;
  std::optional<std::string> input;
  std::optional<long long> frames;
  std::optional<std::string> trace;
  std::multimap<long long, std::string> screenshots;  // pass -> file
  bool fullscreen = false;
  std::optional<plat::ScaleMode> scale;  // nothing: as the settings say
  plat::Presenter presenter = plat::Presenter::Software;
  std::optional<std::string> config;  // settings file
  std::optional<std::string> scores;  // score table file
  bool drawEveryFrame = false;        // headless: pixels even when no screenshot is due
};

// A failure that ends the run with a one-line message and a status.
struct RunError {
  int status;
  std::string message;
};

std::optional<long long> WholeNumber(const std::string& s) {
  long long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size() || v < 0) return std::nullopt;
  return v;
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  auto bad = [](const std::string& why) { return RunError{2, why + "\n" + kUsage}; };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw bad("option " + a + " needs a value");
      return argv[++i];
    };
    if (a == "--help") {
      throw RunError{0, kUsage};
    } else if (a == "--version") {
      throw RunError{0, std::string("skylance ") + SKYLANCE_VERSION + "\n"};
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--scale") {
      const std::string v = value();
      if (v == "smooth") o.scale = plat::ScaleMode::Smooth;
      else if (v == "sharp") o.scale = plat::ScaleMode::Sharp;
      else throw bad("bad value for --scale: \"" + v + "\" (want smooth or sharp)");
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
      else throw bad("bad value for --renderer: \"" + v + "\" (want software or gpu)");
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--input") {
      o.input = value();
    } else if (a == "--frames") {
      const std::string v = value();
      o.frames = WholeNumber(v);
      if (!o.frames) throw bad("bad value for --frames: \"" + v + "\"");
    } else if (a == "--trace") {
      o.trace = value();
    } else if (a == "--screenshot") {
      const std::string v = value();
      const auto colon = v.find(':');
      const auto n = colon == std::string::npos ? std::nullopt : WholeNumber(v.substr(0, colon));
      if (!n || colon + 1 >= v.size()) throw bad("bad value for --screenshot: \"" + v + "\" (want N:FILE.png)");
      o.screenshots.emplace(*n, v.substr(colon + 1));
    } else {
      throw bad("unknown option \"" + a + "\"");
    }
  }
  if (!o.headless && o.input) throw bad("--input needs --headless");
  if (!o.headless && o.frames) throw bad("--frames needs --headless");
  return o;
}

// Files and streams the run reads and writes, opened before anything runs.
struct Io {
  std::ifstream inputFile;
  std::ofstream traceFile;
  std::unique_ptr<InputScript> script;
  std::unique_ptr<TraceWriter> trace;
};

void OpenIo(const Options& o, Io& io) {
  if (o.input) {
    std::istream* in = &std::cin;
    std::string name = "-";
    if (*o.input != "-") {
      io.inputFile.open(*o.input);
      if (!io.inputFile) throw RunError{1, "cannot read " + *o.input + ": " + std::strerror(errno)};
      in = &io.inputFile;
      name = *o.input;
    }
    io.script = std::make_unique<InputScript>(*in, name);
    // A file is checked whole before the first pass; standard input is read
    // as the passes need it.
    if (*o.input != "-") {
      try {
        io.script->ValidateAll();
      } catch (const InputScriptError& e) {
        throw RunError{2, e.what()};
      }
    }
  }
  if (o.trace) {
    std::ostream* out = &std::cout;
    if (*o.trace != "-") {
      io.traceFile.open(*o.trace);
      if (!io.traceFile) throw RunError{1, "cannot write " + *o.trace + ": " + std::strerror(errno)};
      out = &io.traceFile;
    }
    io.trace = std::make_unique<TraceWriter>(*out, *o.trace);
  }
}

void SaveShots(const Options& o, long long pass, const plat::TBitmap& picture) {
  auto [from, to] = o.screenshots.equal_range(pass);
  for (auto it = from; it != to; ++it) {
    try {
      picture.SavePng(it->second);
    } catch (const plat::PictureError& e) {
      throw RunError{1, e.what()};
    }
  }
}

void Hook(TForm1& form, Io& io, ScoreKeeper& scores) {
  if (io.trace) {
    form.AfterFrame = [&form, t = io.trace.get()](const stg::TEngine& e) { t->CaptureFrame(form, e); };
  }
  form.OnGameEnd = [&scores](const GameResult& g) { scores.GameEnded(g); };
}

// The settings file the run reads: the one --config names, else the
// player's own in the window; headless runs read none unless asked.
struct SettingsFile {
  std::optional<std::string> path;
  SettingsLoad loaded;
};

SettingsFile ReadSettings(const Options& o, const std::string& configDir) {
  SettingsFile f;
  if (o.config) f.path = *o.config;
  else if (!o.headless && !configDir.empty()) f.path = configDir + "/settings.toml";
  if (f.path) {
    f.loaded = LoadSettings(*f.path);
    for (const std::string& w : f.loaded.warnings) Warn(w);
  }
  return f;
}

// A folder of the player's, or nothing (after a warning) when there is none.
std::string PlayerFolder(std::string (*which)(const plat::Environment&)) {
  try {
    return which(plat::ProcessEnvironment());
  } catch (const plat::FileError& e) {
    Warn(e.what());
    return {};
  }
}

int RunHeadless(const Options& o, Io& io) {
  if (o.config) ReadSettings(o, {});  // only its warnings matter here
  ScoreKeeper scores(o.scores);
  std::int64_t now = 0;
  TForm1 form(now);
  Hook(form, io, scores);
  TDisplay display(&scores.Table(), &scores.Version());
  form.TimerOnCreateTimer();
  SaveShots(o, 0, display.Shown(form));
  const bool mayPause = io.script && io.script->MayPause();
  const long long lastShot = o.screenshots.empty() ? 0 : o.screenshots.rbegin()->first;
  for (long long pass = 1; !o.frames || pass <= *o.frames; ++pass) {
    plat::InputSnapshot in;
    if (io.script) {
      std::optional<plat::InputSnapshot> next;
      try {
        next = io.script->Next();
      } catch (const InputScriptError& e) {
        throw RunError{2, e.what()};
      }
      if (next) {
        in = *next;
      } else if (!o.frames) {
        break;
      }
    } else if (!o.frames) {
      break;
    }
    now += kFrameIntervalMs;
    // Pixels only where a picture is looked at; the game is the same. A
    // screenshot during a pause shows the frame before it, so where a pause
    // can come every frame up to the last screenshot is drawn.
    const bool looked = o.screenshots.count(pass) > 0 || (mayPause && pass <= lastShot);
    form.SetDrawPixels(o.drawEveryFrame || looked);
    const PassResult r = form.idle(now, in);
    if (io.trace) io.trace->WritePass(pass, r);
    if (!o.screenshots.empty()) SaveShots(o, pass, display.Shown(form));
  }
  return 0;
}

plat::ScaleMode ScaleOf(ScaleMode m) { return m == ScaleMode::Sharp ? plat::ScaleMode::Sharp : plat::ScaleMode::Smooth; }

// `loading` decodes the pictures meanwhile; the window opens, and the title
// shows, once it is done.
int RunWindow(const Options& o, Io& io, std::future<void>& loading) {
  const std::string configDir = PlayerFolder(plat::ConfigDir);
  SettingsFile settingsFile = ReadSettings(o, configDir);
  Settings settings = settingsFile.loaded.settings;

  plat::WindowSetup setup;
  setup.fullscreen = o.fullscreen || settings.display.fullscreen;
  setup.scale = o.scale ? *o.scale : ScaleOf(settings.display.scale);
  setup.width = settings.display.windowWidth;
  setup.height = settings.display.windowHeight;
  setup.keys = settings.keys;
  setup.presenter = o.presenter;
  plat::SdlWindow window(setup);
  if (!configDir.empty()) {
    std::string err;
    window.AddControllerMappings(configDir + "/gamecontrollerdb.txt", &err);
    if (!err.empty()) Warn(err);
  }
  std::optional<std::string> scoresPath = o.scores;
  if (!scoresPath) {
    const std::string dataDir = PlayerFolder(plat::DataDir);
    if (!dataDir.empty()) scoresPath = dataDir + "/scores.toml";
  }
  ScoreKeeper scores(scoresPath);
  loading.get();  // a broken picture stops here, before the window shows

  TForm1 form(plat::SdlWindow::NowMs());
  Hook(form, io, scores);
  TDisplay display(&scores.Table(), &scores.Version());
  bool titlePending = true;  // the one-shot title timer
  long long pass = 0;
  for (;;) {
    const plat::WindowRequests req = window.ProcessMessages();
    // Escape pauses a game; on the title it closes the game like the
    // window's close button.
    if (req.close || (req.escape && !form.engine())) break;
    // A game the player cannot see or steer must not play on.
    if (req.focusLost) form.Pause();
    if (titlePending) {
      titlePending = false;
      form.TimerOnCreateTimer();
      SaveShots(o, 0, display.Shown(form));
      window.Present(display.Shown(form));
    }
    const PassResult r = form.idle(plat::SdlWindow::NowMs(), window.Input());
    if (r.done) {
      ++pass;
      if (io.trace) io.trace->WritePass(pass, r);
      if (!o.screenshots.empty()) SaveShots(o, pass, display.Shown(form));
    }
    if (req.screenshot) {
      const std::string folder = PlayerFolder(plat::PicturesDir);
      if (!folder.empty()) {
        if (auto path = SaveScreenshot(display.Clean(form), folder)) {
          // Standard output may be carrying the trace.
          std::fprintf(o.trace == "-" ? stderr : stdout, "screenshot saved: %s\n", path->c_str());
          std::fflush(stdout);
        }
      }
    }
    window.SetPlaying(form.engine() != nullptr && !form.Paused());
    if (r.pictureChanged || display.Changed(form) || window.NeedsRepaint()) window.Present(display.Shown(form));
    // Sleep until the next pass is due instead of spinning; any event (a key,
    // a resize, closing) wakes the loop early. On the title and in a pause
    // this checks the inputs every 20 ms, so a joystick button alone starts
    // or resumes a game.
    const std::int64_t wait = form.tick() + kFrameIntervalMs - plat::SdlWindow::NowMs();
    if (wait > 0) window.WaitMessage(static_cast<int>(std::min<std::int64_t>(wait, kFrameIntervalMs)));
  }

  // The window is remembered as the player left it; a fullscreen asked for
  // on the command line only if the player changed it since.
  settings.display.windowWidth = window.WindowedWidth();
  settings.display.windowHeight = window.WindowedHeight();
  if (window.Fullscreen() != setup.fullscreen) settings.display.fullscreen = window.Fullscreen();
  if (settingsFile.path && ShouldWriteSettings(settingsFile.loaded, settings)) {
    if (auto err = SaveSettings(*settingsFile.path, settings)) Warn(*err);
  }
  return 0;
}

}  // namespace

int Main(int argc, char** argv) {
  try {
    const Options o = ParseOptions(argc, argv);
    Io io;
    OpenIo(o, io);
    // A broken picture is a broken installation and stops the program with
    // one message. The window decodes them on a second thread while SDL and
    // its renderer start, which is most of the wait for the title.
    if (o.headless) {
      stg::FormImg();
      return RunHeadless(o, io);
    }
    std::future<void> loading = std::async(std::launch::async, [] {
      stg::FormImg();
      plat::TTextLayout::PreloadFonts();
    });
    return RunWindow(o, io, loading);
  } catch (const RunError& e) {
    if (e.status == 0) {
      std::fputs(e.message.c_str(), stdout);
    } else {
      std::fprintf(stderr, "skylance: %s\n", e.message.c_str());
    }
    return e.status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "skylance: %s\n", e.what());
    return 1;
  }
}

}  // namespace umain
