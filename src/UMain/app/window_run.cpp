#include "UMain/app/window_run.h"

#include <cstdio>
#include <future>

#include "UMain/app/loop.h"
#include "UMain/app/page_host.h"
#include "UMain/app/sdl_host.h"
#include "platform/sound/audio.h"
#include "platform/page/browser.h"
#include "platform/window/sdl_window.h"
#include "platform/system/warn.h"

namespace umain {

namespace {

// Everything a run in the window holds, from the settings read at start to
// the loop, in the order it is made.
struct TWindowRun {
  const Options o;
  const std::unique_ptr<Io> io;
  SettingsFile settingsFile;
  Settings settings;
  std::optional<plat::SdlWindow> window;
  std::optional<ScoreKeeper> scores;
  std::optional<PracticeScores> practiceScores;
  std::unique_ptr<TSdlHost> host;
  std::optional<TShellLoop> loop;

  TWindowRun(const Options& options, std::unique_ptr<Io> runIo) : o(options), io(std::move(runIo)) {}

  // Writes what the player's files hold of the run so far: scores still
  // waiting and the settings as the run leaves them. Returns false when
  // something could not be written (and was said).
  bool KeepFiles() {
    bool kept = !loop->LostOutput();
    if (auto err = scores->Save()) {
      if (!scores->Said(*err)) plat::Warn(*err);
      kept = false;
    }
    if (auto err = practiceScores->Save()) {
      if (!practiceScores->Said(*err)) plat::Warn(*err);
      kept = false;
    }
    WriteBackSettings(settingsFile, loop->SettingsAfter(settings, o.mute));
    return kept;
  }

  // The run's status once its loop is over; what could not be written was
  // said as it happened, and the status says it too.
  int Finish() {
    bool kept = true;
    if (window->Lost()) {
      plat::Warn("the game's window was destroyed by another program; the game ends");
      kept = false;
    }
    if (auto err = io->recorder->Flush()) {
      plat::Warn(*err);
      kept = false;
    }
    kept = KeepFiles() && kept;
    return kept ? 0 : 1;
  }
};

// Runs the loop on the page's animation frames: the page owns the loop, so
// the run lives on the heap until the loop is over, and a failure that
// would end the program is said instead.
int RunInPage(std::unique_ptr<TWindowRun> owned) {
  TWindowRun* run = owned.release();
  static_cast<TPageHost&>(*run->host).onFocusLost = [run] { run->KeepFiles(); };
  run->loop->Start();
  plat::RunEachAnimationFrame(
      [run] {
        try {
          return run->loop->Step();
        } catch (const RunError& e) {
          plat::Warn(e.message);
          return false;
        }
      },
      [run] {
        const std::unique_ptr<TWindowRun> gone(run);
        gone->Finish();
        plat::TellPage("ended");
      });
  return 0;
}

}  // namespace

int RunWindow(const Options& options, std::unique_ptr<Io> runIo,
              const std::function<std::future<void>()>& startLoading) {
  auto run = std::make_unique<TWindowRun>(options, std::move(runIo));
  const Options& o = run->o;
  Io& io = *run->io;
  LoopSetup loopSetup;
  // A recording to watch is opened and checked before any window shows: a
  // file that is not one is a message, not a window that closes again.
  if (o.replay) loopSetup.replay = std::make_unique<TReplayView>(*o.replay);
  const std::string configDir = PlayerFolder(plat::ConfigDir);
  run->settingsFile = ReadSettings(o, configDir);
  run->settings = run->settingsFile.loaded.settings;
  const Settings& settings = run->settings;

  plat::WindowSetup setup;
  setup.fullscreen = o.fullscreen || settings.display.fullscreen;
  setup.scale = ScaleOf(o.scale ? *o.scale : settings.display.scale);
  setup.width = settings.display.windowWidth;
  setup.height = settings.display.windowHeight;
  setup.keys = settings.keys;
  setup.presenter = o.presenter;
  const bool inPage = plat::InWebPage();
  if (inPage) {
    // The page scales the picture to fit and owns fullscreen: the window
    // is the picture, pixel for pixel.
    setup.fullscreen = false;
    setup.resizable = false;
    setup.width = setup.height = setup.pictureSize;
  }
  // The pictures and fonts decode while SDL starts and makes the window.
  plat::PrepareWindowProcess();
  std::future<void> loading = startLoading();
  run->window.emplace(setup);
  if (!configDir.empty()) {
    std::string err;
    run->window->AddControllerMappings(configDir + "/gamecontrollerdb.txt", &err);
    if (!err.empty()) plat::Warn(err);
  }
  const std::string dataDir = PlayerFolder(plat::DataDir);
  std::optional<std::string> scoresPath = o.scores;
  if (!scoresPath && !dataDir.empty()) scoresPath = dataDir + "/scores.toml";
  run->scores.emplace(scoresPath);
  run->practiceScores.emplace(scoresPath);
  loading.get();  // a broken picture stops here, before the window shows

  // Every game is recorded, so the last and the best can be kept as replays.
  if (!io.recorder) io.recorder = std::make_unique<TRecorder>();
  loopSetup.keepReplaysIn = dataDir;
  loopSetup.settings = settings;
  loopSetup.settings->display.fullscreen = setup.fullscreen;  // as the window begins
  loopSetup.keepSettings = [r = run.get()](const Settings& now) { WriteBackSettings(r->settingsFile, now); };
  loopSetup.practice = o.practice;
  loopSetup.practiceScores = &*run->practiceScores;
  loopSetup.traceOnStdout = o.trace == "-" || o.record == "-";
  // A page is left by closing it, not by Back on the title.
  loopSetup.backCloses = !inPage;
  run->host = inPage ? std::make_unique<TPageHost>(o, *run->window) : std::make_unique<TSdlHost>(o, *run->window);
  run->loop.emplace(*run->host, io, *run->scores, std::move(loopSetup));
  if (inPage) return RunInPage(std::move(run));
  run->loop->Run();
  return run->Finish();
}

}  // namespace umain
