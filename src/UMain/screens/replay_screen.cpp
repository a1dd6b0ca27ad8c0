#include "UMain/screens/replay_screen.h"

#include <optional>

#include "UMain/screens/overlay.h"
#include "platform/system/warn.h"

namespace umain {

namespace {

class TReplayScreen : public TScreen {
 public:
  TReplayScreen(std::unique_ptr<TReplayView> replay, std::int64_t nowMs, TPasses& passes)
      : replay_(std::move(replay)), tick_(nowMs - kFrameIntervalMs) {  // its first pass is due at once
    replay_->WatchFrames(passes.FrameWatcher());
  }

  PassResult Update(TShell& shell, const Beat& beat, TPasses& passes) override {
    PassResult r = NotDue();
    const bool due = beat.now - tick_ >= kFrameIntervalMs;
    // Back ends the replay when it goes down; held as the replay began, it
    // must be let go first.
    const bool back = beat.input.Held(plat::Action::Back);
    const bool backPressed = back && !backHeld_.value_or(true);
    backHeld_ = back;
    const bool fast = beat.input.Held(plat::Action::FastForward);
    if (backPressed || (due && !replay_->Step(fast, [&passes](const PassResult& p) { passes.ReplayPassed(p); }))) {
      shell.Form().ForgetHeld(beat.input);
      passes.InputTaken();
      shell.Pop();
      return r;
    }
    if (due) {
      tick_ = beat.now;
      if (auto failure = replay_->TakeFailure()) plat::Warn(*failure);
      passes.ReplayStepped(replay_->LastPass(), replay_->Shell());
      fresh_ = true;
    }
    return r;
  }

  const plat::TBitmap& Picture(const TShell&) override {
    if (fresh_ || banner_.Empty()) ComposeBanner(replay_->Shell().Form().Picture(), "Replay", banner_);
    fresh_ = false;
    return banner_;
  }
  bool Stale(const TShell&) const override { return fresh_; }
  std::int64_t NextDue(const TShell&, std::int64_t) const override { return tick_ + kFrameIntervalMs; }

 private:
  std::unique_ptr<TReplayView> replay_;
  std::int64_t tick_;   // the replay's last step, on the host's clock
  std::optional<bool> backHeld_;  // Back held at the last beat; nothing before the first
  bool fresh_ = false;  // a step ran since the banner was composed
  plat::TBitmap banner_;
};

}  // namespace

std::unique_ptr<TScreen> ReplayScreen(std::unique_ptr<TReplayView> replay, std::int64_t nowMs, TPasses& passes) {
  return std::make_unique<TReplayScreen>(std::move(replay), nowMs, passes);
}

}  // namespace umain
