#include <algorithm>
#include <cstdio>

#include "UMain/attract.h"
#include "UMain/overlay.h"
#include "UMain/replay_view.h"
#include "UMain/run.h"
#include "UMain/sound_board.h"
#include "platform/audio.h"
#include "platform/sdl_window.h"

namespace umain {

namespace {

constexpr std::int64_t kPausedIntervalMs = 200;

// The sound card, or silence (after one warning) when there is none.
std::unique_ptr<TSoundBoard> OpenSound(const Options& o, const Settings& settings) {
  std::string warning;
  plat::TAudio audio = plat::TAudio::OpenDevice(plat::DeviceOptions{}, &warning);
  if (!warning.empty()) Warn(warning);
  return std::make_unique<TSoundBoard>(std::move(audio), settings.audio, o.mute);
}

plat::ScaleMode ScaleOf(ScaleMode m) { return m == ScaleMode::Sharp ? plat::ScaleMode::Sharp : plat::ScaleMode::Smooth; }

}  // namespace

int RunWindow(const Options& o, Io& io, const std::function<std::future<void>()>& startLoading) {
  // A recording to watch is opened and checked before any window shows: a
  // file that is not one is a message, not a window that closes again.
  std::unique_ptr<TReplayView> replay;
  if (o.replay) replay = std::make_unique<TReplayView>(*o.replay);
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
  std::future<void> loading = startLoading();
  if (!configDir.empty()) {
    std::string err;
    window.AddControllerMappings(configDir + "/gamecontrollerdb.txt", &err);
    if (!err.empty()) Warn(err);
  }
  const std::string dataDir = PlayerFolder(plat::DataDir);
  std::optional<std::string> scoresPath = o.scores;
  if (!scoresPath && !dataDir.empty()) scoresPath = dataDir + "/scores.toml";
  ScoreKeeper scores(scoresPath);
  loading.get();  // a broken picture stops here, before the window shows

  // Every game is recorded, so the last and the best can be kept as replays.
  if (!io.recorder) io.recorder = std::make_unique<TRecorder>();
  TForm1 form(plat::SdlWindow::NowMs());
  Hook(form, io, scores);
  int lastScore = 0;
  form.OnGameEnd = [&lastScore, keep = form.OnGameEnd](const GameResult& g) {
    keep(g);
    lastScore = g.score;
  };
  TDisplay display(&scores.Table(), &scores.Version());
  bool titlePending = true;  // the one-shot title timer
  long long pass = 0;
  std::unique_ptr<TSoundBoard> sound;
  TAttract attract;  // the demo an idle title plays
  std::int64_t attractTick = 0;
  plat::TBitmap demoShown;
  std::int64_t replayTick = plat::SdlWindow::NowMs() - kFrameIntervalMs;  // its first pass is due
  for (;;) {
    const plat::WindowRequests req = window.ProcessMessages();
    if (req.close) break;
    if (replay) {
      // The recording plays on its own 20 ms beat; the player's keys do not
      // steer it, Tab speeds it up and Escape ends it, and what ended it
      // starts nothing on the title that follows.
      const std::int64_t now = plat::SdlWindow::NowMs();
      if (req.escape || (now - replayTick >= kFrameIntervalMs &&
                         !replay->Step(window.Held(plat::Action::FastForward), io.trace.get(), &pass))) {
        if (!req.escape) replayTick = now;
        replay.reset();
        form.ForgetHeld(window.Input());
        window.InputTaken();
        continue;
      }
      if (now - replayTick >= kFrameIntervalMs) {
        replayTick = now;
        if (auto failure = replay->TakeFailure()) Warn(*failure);
        if (!sound) sound = OpenSound(o, settings);
        if (auto warning = sound->AfterPass(replay->LastPass(), replay->Shell())) Warn(*warning);
        ComposeBanner(replay->Shell().Picture(), "Replay", demoShown);
        window.Present(demoShown);
      } else if (window.NeedsRepaint() && demoShown.Width() > 0) {
        window.Present(demoShown);
      }
      window.WaitUntil(replayTick + kFrameIntervalMs);
      continue;
    }
    // Escape pauses a game; on the title it closes the game like the
    // window's close button.
    if (req.escape && !form.engine() && !attract.Playing()) break;
    // A game the player cannot see or steer must not play on.
    if (req.focusLost) form.Pause();
    if (titlePending) {
      titlePending = false;
      form.TimerOnCreateTimer();
      SaveShots(o, 0, [&]() -> const plat::TBitmap& { return display.Shown(form); });
      window.Present(display.Shown(form));
      // Sound starts once the title shows: opening the device and reading
      // the sounds is no reason to keep the player waiting.
      if (!sound) sound = OpenSound(o, settings);
    }
    if (sound && req.toggleMusic) sound->ToggleMusic();
    if (sound && req.toggleEffects) sound->ToggleEffects();
    const plat::InputSnapshot input = window.Input();
    // The attract demo runs on its own 20 ms beat while it plays; before,
    // it counts the title's idle passes.
    const std::int64_t now = plat::SdlWindow::NowMs();
    if (attract.Playing() ? now - attractTick >= kFrameIntervalMs : now - form.tick() >= kFrameIntervalMs) {
      attractTick = now;
      const TAttract::Step step = attract.Pass(now, input, form);
      if (step == TAttract::Step::Played || step == TAttract::Step::Ended) {
        window.InputTaken();
        if (attract.Playing()) {
          ComposeBanner(attract.Demo()->Picture(), "Demo", demoShown);
          window.Present(demoShown);
        } else {
          window.Present(display.Shown(form));
        }
        window.WaitUntil(attractTick + kFrameIntervalMs);
        continue;
      }
      if (step == TAttract::Step::Interrupted) window.Present(display.Shown(form));
    } else if (attract.Playing()) {
      window.WaitUntil(attractTick + kFrameIntervalMs);
      continue;  // between the demo's passes the player's shell rests
    }
    const PassResult r = form.idle(now, input);
    if (r.done) {
      window.InputTaken();
      ++pass;
      if (io.trace) io.trace->WritePass(pass, r);
      io.recorder->Record(input, r);
      if ((r.gameOver || r.quit) && !dataDir.empty()) {
        if (auto err = KeepReplay(dataDir, io.recorder->GameText(), lastScore)) Warn(*err);
      }
      SaveShots(o, pass, [&]() -> const plat::TBitmap& { return display.Shown(form); });
      if (sound) {
        if (auto warning = sound->AfterPass(r, form)) Warn(*warning);
      }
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
    // a resize, closing) wakes the loop early. The title checks the inputs
    // every 20 ms, so a joystick button alone starts a game; a pause looks
    // at the joystick five times a second rather than fifty, since keys and
    // the window's events wake it at once anyway.
    const std::int64_t interval = form.Paused() ? kPausedIntervalMs : kFrameIntervalMs;
    window.WaitUntil(std::min(form.tick() + interval, plat::SdlWindow::NowMs() + interval));
  }

  if (auto err = io.recorder->Flush()) Warn(*err);

  // The window is remembered as the player left it; a fullscreen asked for
  // on the command line only if the player changed it since.
  settings.display.windowWidth = window.WindowedWidth();
  settings.display.windowHeight = window.WindowedHeight();
  if (window.Fullscreen() != setup.fullscreen) settings.display.fullscreen = window.Fullscreen();
  // M and N are remembered too; a --mute run leaves them as they were.
  if (sound && !o.mute) {
    settings.audio.music = sound->MusicOn();
    settings.audio.effects = sound->EffectsOn();
  }
  if (settingsFile.path && ShouldWriteSettings(settingsFile.loaded, settings)) {
    if (auto err = SaveSettings(*settingsFile.path, settings)) Warn(*err);
  }
  return 0;
}

}  // namespace umain
