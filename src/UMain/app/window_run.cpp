#include "UMain/app/window_run.h"

#include <cstdio>
#include <future>

#include "UMain/app/loop.h"
#include "platform/audio.h"
#include "platform/browser.h"
#include "platform/sdl_window.h"
#include "platform/threads.h"
#include "platform/warn.h"
#include "stg/form_img.h"

namespace umain {

namespace {

plat::ScaleMode ScaleOf(ScaleMode m) {
  switch (m) {
    case ScaleMode::Sharp: return plat::ScaleMode::Sharp;
    case ScaleMode::Pixel: return plat::ScaleMode::Pixel;
    case ScaleMode::Smooth: break;
  }
  return plat::ScaleMode::Smooth;
}

// The window: SDL's clock, keyboard and joystick, the picture on screen and
// the sound card.
class TSdlHost : public THost {
 public:
  // Called when the window loses focus or is hidden: a page may be closed
  // next, with no end of the run to write the player's files at.
  std::function<void()> onFocusLost;

  TSdlHost(const Options& o, plat::SdlWindow& window, const Settings& settings, bool startedFullscreen)
      : o_(o), window_(window), settings_(settings), startedFullscreen_(startedFullscreen),
        inPage_(plat::InWebPage()) {}
  // A window closed at once waits for no picture to decode.
  ~TSdlHost() override {
    if (rest_.valid()) stg::FormImg().Abandon();
  }

  HostRequests Poll() override {
    DecodeTheRestOnceShown();
    const plat::WindowRequests w = window_.ProcessMessages();
    HostRequests req;
    req.close = w.close;
    // SDL turns SIGINT and SIGTERM into the same close.
    req.endGame = w.close;
    req.back = w.back;
    req.screenshot = w.screenshot;
    req.focusLost = w.focusLost;
    req.toggleMusic = w.toggleMusic;
    req.toggleEffects = w.toggleEffects;
    req.anyPress = w.anyPress;
    req.note = w.note;
    req.watch = plat::TakeReplayToWatch();
    if (w.focusLost && onFocusLost) onFocusLost();
    return req;
  }
  std::int64_t NowMs() const override {
    const std::int64_t now = plat::SdlWindow::NowMs();
    // A page's frames come at the display's pace (every 16.7 ms at 60 Hz),
    // not when a pass is due, and a pass runs once 20 ms have passed since
    // the last one's clock: on a clock that ticks in whole passes, each runs
    // at the first frame after it is due, fifty a second as on the desktop,
    // not at every other frame.
    return inPage_ ? now - now % kFrameIntervalMs : now;
  }
  plat::InputSnapshot Input() override { return window_.Input(); }
  bool Held(plat::Action a) const override { return window_.Held(a); }
  void InputTaken() override { window_.InputTaken(); }

  bool Shows() const override { return true; }
  void Present(const plat::TBitmap& picture) override {
    window_.Present(picture);
    shown_ = true;
  }
  bool NeedsRepaint() const override { return window_.NeedsRepaint(); }
  void SetPlaying(bool playing) override { window_.SetPlaying(playing); }
  void WaitUntil(std::int64_t dueMs) override { window_.WaitUntil(dueMs); }

  void AfterPass(long long pass, const std::function<const plat::TBitmap&()>& shown) override {
    SaveShots(o_, pass, shown);
  }
  // The window is remembered as the player left it; a fullscreen asked for
  // on the command line only if the player changed it since.
  void KeepDisplay(DisplaySettings& display) const override {
    display.windowWidth = window_.WindowedWidth();
    display.windowHeight = window_.WindowedHeight();
    if (window_.Fullscreen() != startedFullscreen_) display.fullscreen = window_.Fullscreen();
  }
  void ApplySettings(const Settings& before, const Settings& now) override {
    if (now.display.fullscreen != before.display.fullscreen) window_.SetFullscreen(now.display.fullscreen);
    if (now.display.scale != before.display.scale) window_.SetScale(ScaleOf(now.display.scale));
    if (now.keys != before.keys) window_.SetKeys(now.keys);
  }
  bool SoundReady() const override { return plat::PageFilesArrived(); }
  // The sound card, or silence (after one warning) when there is none.
  std::unique_ptr<TSoundBoard> OpenSound() override {
    std::string warning;
    plat::TAudio audio = plat::TAudio::OpenDevice(plat::DeviceOptions{}, &warning);
    if (!warning.empty()) plat::Warn(warning);
    return std::make_unique<TSoundBoard>(std::move(audio), settings_.audio, o_.mute);
  }

 private:
  // The title decoded only its own picture before it showed; play's
  // pictures decode now, beside the loop, long before a game can start (a
  // game started at once waits for what it draws). Without threads they
  // decode in the pass after the title's, which the player already sees.
  void DecodeTheRestOnceShown() {
    if (!shown_ || rest_.valid()) return;
    rest_ = std::async(plat::kBesideLaunch, [] { stg::FormImg().DecodeAll(); });
    if (plat::kBesideLaunch == std::launch::deferred) rest_.wait();
  }

  const Options& o_;
  plat::SdlWindow& window_;
  const Settings& settings_;
  bool startedFullscreen_;
  bool inPage_;
  bool shown_ = false;       // a picture was presented
  std::future<void> rest_;  // the pictures the title does not show, decoding
};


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
  std::optional<TSdlHost> host;
  std::optional<TShellLoop> loop;

  TWindowRun(const Options& options, std::unique_ptr<Io> runIo) : o(options), io(std::move(runIo)) {}

  // Writes what the player's files hold of the run so far: scores still
  // waiting and the settings as the run leaves them. Returns false when
  // something could not be written (and was said).
  bool KeepFiles() {
    bool kept = !loop->LostOutput();
    if (auto err = scores->Save()) {
      plat::Warn(*err);
      kept = false;
    }
    if (auto err = practiceScores->Save()) {
      plat::Warn(*err);
      kept = false;
    }
    WriteBackSettings(settingsFile, loop->SettingsAfter(settings, o.mute));
    return kept;
  }

  // The run's status once its loop is over; what could not be written was
  // said as it happened, and the status says it too.
  int Finish() {
    bool kept = true;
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
  run->host->onFocusLost = [run] { run->KeepFiles(); };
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
  loopSetup.keepSettings = [r = run.get()](const Settings& now) { WriteBackSettings(r->settingsFile, now); };
  loopSetup.practice = o.practice;
  loopSetup.practiceScores = &*run->practiceScores;
  loopSetup.traceOnStdout = o.trace == "-" || o.record == "-";
  // A page is left by closing it, not by Back on the title.
  loopSetup.backCloses = !inPage;
  run->host.emplace(o, *run->window, settings, setup.fullscreen);
  run->loop.emplace(*run->host, io, *run->scores, std::move(loopSetup));
  if (inPage) return RunInPage(std::move(run));
  run->loop->Run();
  return run->Finish();
}

}  // namespace umain
