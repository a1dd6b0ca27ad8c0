#include "UMain/app/window_run.h"

#include <cstdio>

#include "UMain/app/loop.h"
#include "platform/audio.h"
#include "platform/sdl_window.h"
#include "platform/warn.h"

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
  TSdlHost(const Options& o, plat::SdlWindow& window, const Settings& settings, bool startedFullscreen)
      : o_(o), window_(window), settings_(settings), startedFullscreen_(startedFullscreen) {}

  HostRequests Poll() override {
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
    return req;
  }
  std::int64_t NowMs() const override { return plat::SdlWindow::NowMs(); }
  plat::InputSnapshot Input() override { return window_.Input(); }
  bool Held(plat::Action a) const override { return window_.Held(a); }
  void InputTaken() override { window_.InputTaken(); }

  bool Shows() const override { return true; }
  void Present(const plat::TBitmap& picture) override { window_.Present(picture); }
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
  // The sound card, or silence (after one warning) when there is none.
  std::unique_ptr<TSoundBoard> OpenSound() override {
    std::string warning;
    plat::TAudio audio = plat::TAudio::OpenDevice(plat::DeviceOptions{}, &warning);
    if (!warning.empty()) plat::Warn(warning);
    return std::make_unique<TSoundBoard>(std::move(audio), settings_.audio, o_.mute);
  }

 private:
  const Options& o_;
  plat::SdlWindow& window_;
  const Settings& settings_;
  bool startedFullscreen_;
};


}  // namespace

int RunWindow(const Options& o, Io& io, const std::function<std::future<void>()>& startLoading) {
  LoopSetup loopSetup;
  // A recording to watch is opened and checked before any window shows: a
  // file that is not one is a message, not a window that closes again.
  if (o.replay) loopSetup.replay = std::make_unique<TReplayView>(*o.replay);
  const std::string configDir = PlayerFolder(plat::ConfigDir);
  SettingsFile settingsFile = ReadSettings(o, configDir);
  Settings settings = settingsFile.loaded.settings;

  plat::WindowSetup setup;
  setup.fullscreen = o.fullscreen || settings.display.fullscreen;
  setup.scale = ScaleOf(o.scale ? *o.scale : settings.display.scale);
  setup.width = settings.display.windowWidth;
  setup.height = settings.display.windowHeight;
  setup.keys = settings.keys;
  setup.presenter = o.presenter;
  // The pictures and fonts decode while SDL starts and makes the window.
  plat::PrepareWindowProcess();
  std::future<void> loading = startLoading();
  plat::SdlWindow window(setup);
  if (!configDir.empty()) {
    std::string err;
    window.AddControllerMappings(configDir + "/gamecontrollerdb.txt", &err);
    if (!err.empty()) plat::Warn(err);
  }
  const std::string dataDir = PlayerFolder(plat::DataDir);
  std::optional<std::string> scoresPath = o.scores;
  if (!scoresPath && !dataDir.empty()) scoresPath = dataDir + "/scores.toml";
  ScoreKeeper scores(scoresPath);
  PracticeScores practiceScores(scoresPath);
  loading.get();  // a broken picture stops here, before the window shows

  // Every game is recorded, so the last and the best can be kept as replays.
  if (!io.recorder) io.recorder = std::make_unique<TRecorder>();
  loopSetup.keepReplaysIn = dataDir;
  loopSetup.settings = settings;
  loopSetup.keepSettings = [&settingsFile](const Settings& now) { WriteBackSettings(settingsFile, now); };
  loopSetup.practice = o.practice;
  loopSetup.practiceScores = &practiceScores;
  loopSetup.traceOnStdout = o.trace == "-" || o.record == "-";
  TSdlHost host(o, window, settings, setup.fullscreen);
  TShellLoop loop(host, io, scores, std::move(loopSetup));
  loop.Run();

  // What could not be written was said as it happened; the run's status
  // says it too.
  int status = loop.LostOutput() ? 1 : 0;
  if (auto err = io.recorder->Flush()) {
    plat::Warn(*err);
    status = 1;
  }
  if (auto err = scores.Save()) {
    plat::Warn(*err);
    status = 1;
  }
  if (auto err = practiceScores.Save()) {
    plat::Warn(*err);
    status = 1;
  }
  WriteBackSettings(settingsFile, loop.SettingsAfter(settings, o.mute));
  return status;
}

}  // namespace umain
