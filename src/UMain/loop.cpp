#include "UMain/loop.h"

#include <algorithm>
#include <cstdio>

namespace umain {

namespace {

constexpr std::int64_t kPausedIntervalMs = 200;

}  // namespace

TShellLoop::TShellLoop(THost& host, Io& io, ScoreKeeper& scores, LoopSetup setup)
    : host_(host),
      io_(io),
      scores_(scores),
      setup_(std::move(setup)),
      form_(host.NowMs()),
      display_(&scores.Table(), &scores.Version()),
      replayTick_(host.NowMs() - kFrameIntervalMs) {  // a replay's first pass is due at once
  Hook(form_, io_, scores_);
  form_.OnGameEnd = [this, keep = form_.OnGameEnd](const GameResult& g) {
    keep(g);
    lastScore_ = g.score;
  };
  if (setup_.attract) {
    attract_ = std::make_unique<TAttract>();
    if (io_.trace) {
      attract_->AfterFrame = [t = io_.trace.get()](const TForm1& f, const stg::TEngine& e) { t->CaptureFrame(f, e); };
    }
  }
}

TShellLoop::~TShellLoop() = default;

void TShellLoop::Title() {
  form_.TimerOnCreateTimer();
  host_.AfterPass(0, [this]() -> const plat::TBitmap& { return display_.Shown(form_); });
  // A replay to watch shows itself first.
  if (host_.Shows() && !setup_.replay) host_.Present(display_.Shown(form_));
  // Sound starts once the title shows: opening the device and reading the
  // sounds is no reason to keep the player waiting.
  sound_ = host_.OpenSound();
}

void TShellLoop::Sounded(const PassResult& r, const TForm1& form) {
  if (!sound_) return;
  if (auto warning = sound_->AfterPass(r, form)) Warn(*warning);
  host_.SoundPassDone(*sound_);
}

void TShellLoop::ReplayBeat(const HostRequests& req) {
  TReplayView& replay = *setup_.replay;
  // The recording plays on its own 20 ms beat; the player's keys do not
  // steer it, fast forward speeds it up and Escape ends it, and what ended
  // it starts nothing on the title that follows.
  const std::int64_t now = host_.NowMs();
  const bool due = now - replayTick_ >= kFrameIntervalMs;
  if (req.escape || (due && !replay.Step(host_.Held(plat::Action::FastForward), io_.trace.get(), &pass_))) {
    if (!req.escape) replayTick_ = now;
    setup_.replay.reset();
    form_.ForgetHeld(host_.Input());
    host_.InputTaken();
    if (host_.Shows()) host_.Present(display_.Shown(form_));
    return;
  }
  if (due) {
    replayTick_ = now;
    if (auto failure = replay.TakeFailure()) Warn(*failure);
    Sounded(replay.LastPass(), replay.Shell());
    if (host_.Shows()) {
      ComposeBanner(replay.Shell().Picture(), "Replay", banner_);
      host_.Present(banner_);
    }
  } else if (host_.Shows() && host_.NeedsRepaint() && banner_.Width() > 0) {
    host_.Present(banner_);
  }
  host_.WaitUntil(replayTick_ + kFrameIntervalMs);
}

bool TShellLoop::AttractBeat(const plat::InputSnapshot& input, std::int64_t now) {
  TAttract& attract = *attract_;
  // The attract demo runs on its own 20 ms beat while it plays; before, it
  // counts the title's idle passes.
  if (attract.Playing() ? now - attractTick_ < kFrameIntervalMs : now - form_.tick() < kFrameIntervalMs) {
    if (!attract.Playing()) return false;
    host_.WaitUntil(attractTick_ + kFrameIntervalMs);
    return true;  // between the demo's passes the player's shell rests
  }
  attractTick_ = now;
  const TAttract::Step step = attract.Pass(now, input, form_);
  if (step == TAttract::Step::Interrupted && host_.Shows()) host_.Present(display_.Shown(form_));
  if (step != TAttract::Step::Played && step != TAttract::Step::Ended) return false;
  host_.InputTaken();
  ++pass_;
  if (io_.trace) io_.trace->WriteDemoPass(pass_, attract.LastPass());
  host_.AfterPass(pass_, [this]() -> const plat::TBitmap& {
    return attract_->Demo() ? attract_->Demo()->Picture() : form_.Picture();
  });
  if (setup_.drawEveryFrame && attract.Demo()) attract.Demo()->Picture();
  // The demo's own sounds are not heard; the title's music plays on.
  if (sound_) host_.SoundPassDone(*sound_);
  if (host_.Shows()) {
    if (attract.Playing()) {
      ComposeBanner(attract.Demo()->Picture(), "Demo", banner_);
      host_.Present(banner_);
    } else {
      host_.Present(display_.Shown(form_));
    }
  }
  host_.WaitUntil(attractTick_ + kFrameIntervalMs);
  return true;
}

void TShellLoop::PlayerPass(const PassResult& r, const plat::InputSnapshot& input) {
  host_.InputTaken();
  ++pass_;
  frames_ += r.frame;
  if (io_.trace) io_.trace->WritePass(pass_, r);
  if (io_.recorder) io_.recorder->Record(input, r);
  if (io_.verifier && io_.verifier->Failure()) throw RunError{3, *io_.verifier->Failure()};
  if ((r.gameOver || r.quit) && setup_.keepReplaysIn && io_.recorder) {
    if (auto err = KeepReplay(*setup_.keepReplaysIn, io_.recorder->GameText(), lastScore_)) Warn(*err);
  }
  if (setup_.drawEveryFrame) display_.Shown(form_);  // the window's pixel work, for tools that measure it
  host_.AfterPass(pass_, [this]() -> const plat::TBitmap& { return display_.Shown(form_); });
  Sounded(r, form_);
}

void TShellLoop::SaveScreenshotKey() {
  const std::string folder = PlayerFolder(plat::PicturesDir);
  if (folder.empty()) return;
  if (auto path = SaveScreenshot(display_.Clean(form_), folder)) {
    // Standard output may be carrying the trace.
    std::fprintf(setup_.traceOnStdout ? stderr : stdout, "screenshot saved: %s\n", path->c_str());
    std::fflush(stdout);
  }
}

Settings TShellLoop::SettingsAfter(Settings settings, bool mute) const {
  host_.KeepDisplay(settings.display);
  if (sound_ && !mute) {
    settings.audio.music = sound_->MusicOn();
    settings.audio.effects = sound_->EffectsOn();
  }
  return settings;
}

void TShellLoop::Run() {
  Title();
  for (;;) {
    const HostRequests req = host_.Poll();
    if (req.close) break;
    if (setup_.replay) {
      ReplayBeat(req);  // what ended it starts nothing: the title's beats follow
      continue;
    }
    // Escape pauses a game; on the title it closes the game like the
    // window's close button.
    if (req.escape && !form_.engine() && !(attract_ && attract_->Playing())) break;
    // A game the player cannot see or steer must not play on.
    if (req.focusLost) form_.Pause();
    if (sound_ && req.toggleMusic) sound_->ToggleMusic();
    if (sound_ && req.toggleEffects) sound_->ToggleEffects();
    const plat::InputSnapshot input = host_.Input();
    const std::int64_t now = host_.NowMs();
    if (attract_ && AttractBeat(input, now)) continue;
    const PassResult r = form_.idle(now, input);
    if (r.done) PlayerPass(r, input);
    if (req.screenshot) SaveScreenshotKey();
    host_.SetPlaying(form_.engine() != nullptr && !form_.Paused());
    if (host_.Shows() && (r.pictureChanged || display_.Changed(form_) || host_.NeedsRepaint())) {
      host_.Present(display_.Shown(form_));
    }
    // Rest until the next pass is due instead of spinning; any event (a key,
    // a resize, closing) wakes the loop early. The title checks the inputs
    // every 20 ms, so a joystick button alone starts a game; a pause looks
    // at the joystick five times a second rather than fifty, since keys and
    // the window's events wake it at once anyway.
    const std::int64_t interval = form_.Paused() ? kPausedIntervalMs : kFrameIntervalMs;
    host_.WaitUntil(std::min(form_.tick() + interval, host_.NowMs() + interval));
  }
}

}  // namespace umain
