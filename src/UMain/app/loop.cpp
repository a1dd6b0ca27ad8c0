#include "UMain/app/loop.h"

#include <algorithm>
#include <cstdio>

#include "UMain/app/kept_replays.h"
#include "UMain/screens/replay_screen.h"
#include "platform/page/browser.h"
#include "platform/system/printable.h"
#include "platform/system/warn.h"

namespace umain {

std::unique_ptr<TSoundBoard> THost::OpenSound(const AudioSettings&) { return nullptr; }

TShellLoop::TShellLoop(THost& host, Io& io, ScoreKeeper& scores, LoopSetup setup)
    : host_(host),
      io_(io),
      scores_(scores),
      setup_(std::move(setup)),
      startFullscreen_(setup_.settings && setup_.settings->display.fullscreen),
      player_(host.NowMs(), TShell::Setup{&scores.Table(), &scores.Version(), &lastGame_, setup_.attract,
                                          setup_.settings ? static_cast<TSettingsAccess*>(this) : nullptr,
                                          setup_.practice}) {
  TForm1& form = player_.Form();
  Hook(form, io_);
  if (setup_.onFrame) {
    form.AfterFrame = [&form, hooked = form.AfterFrame, watch = setup_.onFrame](const stg::TEngine& e) {
      hooked(e);
      watch(form, e);
    };
  }
  // The score goes to the main table or, for a practice, to its stage's;
  // the title shows the game either way.
  form.OnGameEnd = [this, hooked = form.OnGameEnd](const GameResult& g) {
    hooked(g);
    lastGame_.game = g;
    lastGame_.place.reset();
    if (g.practice == 0) {
      lastGame_.place = scores_.GameEnded(g.score, g.stage);
    } else if (setup_.practiceScores) {
      setup_.practiceScores->GameEnded(g.practice, g.score, g.stage);
    }
    ++lastGame_.ended;
  };
  if (setup_.replay) player_.Push(ReplayScreen(std::move(setup_.replay), host.NowMs(), *this));
}

TShellLoop::~TShellLoop() = default;

std::function<void(const TForm1&, const stg::TEngine&)> TShellLoop::FrameWatcher() {
  if (!io_.trace) return {};
  return [t = io_.trace.get()](const TForm1& f, const stg::TEngine& e) { t->CaptureFrame(f, e); };
}

void TShellLoop::Present() {
  player_.NoteShown();
  const std::int64_t now = host_.NowMs();
  toastShown_ = toast_.Visible(now);
  if (!toastShown_) {
    host_.Present(player_.Picture());
    return;
  }
  toast_.Compose(player_.Picture(), now, toastPicture_);
  host_.Present(toastPicture_);
}

void TShellLoop::Note(std::string text) {
  if (host_.Shows()) toast_.Show(std::move(text), host_.NowMs());
}

void TShellLoop::Title() {
  player_.Start();
  host_.AfterPass(0, [this]() -> const plat::TBitmap& { return player_.Picture(); });
  if (host_.Shows()) Present();
  // Sound starts once the title shows: opening the device and reading the
  // sounds is no reason to keep the player waiting.
  OpenSoundWhenReady();
}

void TShellLoop::OpenSoundWhenReady() {
  if (soundOpened_ || !host_.SoundReady()) return;
  soundOpened_ = true;
  // At the volumes the options may have changed meanwhile.
  sound_ = host_.OpenSound(player_.Settings().Current().audio);
}

void TShellLoop::Sounded(const PassResult& r, const TShell& shell) {
  if (!sound_) return;
  if (auto warning = sound_->AfterPass(r, shell)) plat::Warn(*warning);
  host_.SoundPassDone(*sound_);
}

void TShellLoop::DemoPassed(const PassResult& r, const std::function<const plat::TBitmap&()>& shot) {
  passRan_ = true;
  ++pass_;
  if (io_.trace) io_.trace->WriteDemoPass(pass_, r);
  host_.AfterPass(pass_, shot);
  if (setup_.drawEveryFrame) shot();
  // The demo's own sounds are not heard; the title's music plays on.
  if (sound_) host_.SoundPassDone(*sound_);
}

void TShellLoop::ReplayPassed(const PassResult& r) {
  passRan_ = true;
  ++pass_;
  if (io_.trace) io_.trace->WriteDemoPass(pass_, r, "replay");
}

void TShellLoop::ReplayStepped(const PassResult& last, const TShell& replay) { Sounded(last, replay); }

void TShellLoop::PlayerPass(const PassResult& r, const plat::InputSnapshot& input) {
  passRan_ = true;
  ++pass_;
  frames_ += r.frame;
  if (io_.trace) io_.trace->WritePass(pass_, r);
  if (io_.recorder) io_.recorder->Record(input, r);
  if (io_.verifier && io_.verifier->Failure()) throw RunError{3, *io_.verifier->Failure()};
  if ((r.gameOver || r.quit) && io_.recorder && io_.recorder->Error()) LostOutput(*io_.recorder->Error());
  if ((r.gameOver || r.quit) && !setup_.keepReplaysIn.empty() && io_.recorder) {
    // A practice is never the best game: it is kept apart, the last of each stage.
    const GameResult& g = lastGame_.game;
    if (auto err = g.practice ? KeepPracticeReplay(setup_.keepReplaysIn, io_.recorder->GameText(), g.score, g.practice)
                              : KeepReplay(setup_.keepReplaysIn, io_.recorder->GameText(), g.score)) {
      LostOutput(*err);
    }
  }
  if (setup_.drawEveryFrame) player_.Picture();  // the window's pixel work, for tools that measure it
  host_.AfterPass(pass_, [this]() -> const plat::TBitmap& { return player_.Picture(); });
  Sounded(r, player_);
  if (setup_.onPass) setup_.onPass(r);
}

void TShellLoop::LostOutput(const std::string& error) {
  if (setup_.stopOnLostOutput) throw RunError{1, error};
  // Said when it happens, not only when the player leaves.
  plat::Warn(error);
  lostOutput_ = true;
}

void TShellLoop::SaveScreenshotKey() {
  const std::string folder = PlayerFolder(plat::PicturesDir);
  if (folder.empty()) return;
  if (auto path = SaveScreenshot(player_.Clean(), folder)) {
    // Standard output may be carrying the trace.
    // The folder comes from the environment: shown inert, like any name.
    std::fprintf(setup_.traceOnStdout ? stderr : stdout, "screenshot saved: %s\n",
                 plat::PrintableName(*path).c_str());
    Note("Screenshot saved: " + plat::Printable(path->substr(path->rfind('/') + 1), 80));
    std::fflush(stdout);
    plat::OfferToPlayer(*path);  // a page's player gets it as a download
  }
}

void TShellLoop::Watch(const std::string& path) {
  if (player_.Top().Playing() || player_.Paused()) {
    Note("A replay can be watched once the game is over");
    return;
  }
  std::unique_ptr<TReplayView> view;
  try {
    view = std::make_unique<TReplayView>(path);
  } catch (const RunError& e) {
    plat::Warn(e.message);
    Note("Not a replay Skylance can play");
    return;
  }
  player_.PopToTitle();
  player_.Push(ReplayScreen(std::move(view), host_.NowMs(), *this));
}

void TShellLoop::Change(const Settings& now) {
  const Settings before = *setup_.settings;
  *setup_.settings = now;
  settingsChanged_ = true;
  host_.ApplySettings(before, now);
  if (sound_) sound_->SetVolumes(now.audio);
}

void TShellLoop::Keep() {
  if (settingsChanged_ && setup_.keepSettings) setup_.keepSettings(SettingsAfter(*setup_.settings, false));
}

Settings TShellLoop::SettingsAfter(Settings settings, bool mute) const {
  // What the options changed counts over what the run began with; a
  // fullscreen the run began with by request (--fullscreen) only when the
  // player left it otherwise.
  const bool fullscreen = settings.display.fullscreen;
  if (settingsChanged_) settings = *setup_.settings;
  if (settings.display.fullscreen == startFullscreen_) settings.display.fullscreen = fullscreen;
  host_.KeepDisplay(settings.display);
  if (sound_ && !mute) {
    settings.audio.music = sound_->MusicOn();
    settings.audio.effects = sound_->EffectsOn();
  }
  return settings;
}

void TShellLoop::ShellActions(const plat::InputSnapshot& input, const PassResult& r) {
  // Acted on once per press, in the beat of a pass that saw it (the
  // player's, the demo's or a replay's), so a tap between passes counts once.
  const std::uint32_t pressed = input.actions & ~lastActions_;
  lastActions_ = input.actions;
  // A key being bound is only bound.
  if (r.bindingKey) return;
  const auto went = [pressed](plat::Action a) { return (pressed & plat::ActionBit(a)) != 0; };
  if (sound_ && went(plat::Action::Music)) {
    sound_->ToggleMusic();
    Note(sound_->MusicOn() ? "Music on" : "Music off");
  }
  if (sound_ && went(plat::Action::Effects)) {
    sound_->ToggleEffects();
    Note(sound_->EffectsOn() ? "Sound effects on" : "Sound effects off");
  }
  if (went(plat::Action::Fullscreen) && !host_.ToggleFullscreen()) {
    TSettingsAccess& access = player_.Settings();
    Settings now = access.Current();
    now.display.fullscreen = !host_.Fullscreen().value_or(now.display.fullscreen);
    access.Change(now);
    Note(now.display.fullscreen ? "Fullscreen" : "Window");
  }
  // Only a picture someone sees is saved; a headless run has --screenshot.
  if (went(plat::Action::Screenshot) && host_.Shows()) SaveScreenshotKey();
}

void TShellLoop::Run() {
  Start();
  // Rest until the next pass is due instead of spinning; any event (a key,
  // a resize, closing) wakes the loop early.
  while (Step()) host_.WaitUntil(NextDue());
}

void TShellLoop::Start() { Title(); }

std::int64_t TShellLoop::NextDue() const { return player_.Top().NextDue(player_, host_.NowMs()); }

bool TShellLoop::Step() {
  Beat beat;
  beat.requests = host_.Poll();
  const HostRequests& req = beat.requests;
  if (req.close) return false;
  OpenSoundWhenReady();
  if (!req.watch.empty()) Watch(req.watch);
  if (!req.note.empty()) Note(req.note);
  // The options show the window's size as it is.
  if (setup_.settings) host_.KeepDisplay(setup_.settings->display);
  beat.input = host_.Input();
  beat.now = host_.NowMs();
  // Closing is heard by a pass of its own, due at once: the player is
  // going, nobody waits for the clock. A game under way ends in it.
  const bool closing = beat.input.Held(plat::Action::Close);
  if (closing) beat.now = std::max(beat.now, player_.Form().tick() + kFrameIntervalMs);
  passRan_ = false;
  const PassResult r = player_.Update(beat, *this);
  if (r.done) PlayerPass(r, beat.input);
  if (passRan_) {
    ShellActions(beat.input, r);
    host_.InputTaken();
  }
  if (closing || (r.leave && setup_.backCloses)) return false;
  host_.SetPlaying(player_.Top().Playing());
  // A note fading out is a picture that changes by itself.
  const bool noted = toastShown_ || toast_.Visible(host_.NowMs());
  if (host_.Shows() && (r.pictureChanged || player_.PictureChanged() || host_.NeedsRepaint() || noted)) Present();
  return true;
}

}  // namespace umain
