/*
 * Plays a recorded input script through a shell of its own. The constructor opens the script,
 * checks it where it can and ties the shell's frames to the verifier; Step then feeds the shell
 * one snapshot per pass, and TakeFailure hands out the verifier's finding a single time.
 */
#include "UMain/replay_view.h"

#include "UMain/options.h"

namespace umain {

TReplayView::TReplayView(const std::string& path) : verifier_(path) {
  try {
    file_ = std::make_unique<plat::ReadStream>(path);
  } catch (const plat::FileError& e) {
    throw RunError{1, e.what()};
  }
  script_ = std::make_unique<InputScript>(file_->Stream(), path);
  // This handler and AfterFrame below capture `this`, so the view must stay at one address while
  // the script and shell live.
  script_->SetCheckHandler([this](const StateCheck& c) { verifier_.Expect(c); });
  try {
    if (file_->Rereadable()) script_->CheckAll();
  } catch (const InputScriptError& e) {
    throw RunError{2, e.what()};
  } catch (const InputReadError& e) {
    throw RunError{1, e.what()};
  }
  shell_ = std::make_unique<TForm1>(now_);
  shell_->TimerOnCreateTimer();
  shell_->AfterFrame = [this](const stg::TEngine& e) {
    if (trace_) trace_->CaptureFrame(*shell_, e);
    verifier_.CaptureFrame(*shell_, e);
  };
}

TReplayView::~TReplayView() = default;

bool TReplayView::Step(bool fast, TraceWriter* trace, long long* pass) {
  const int passes = fast ? kFastPasses : 1;
  // AfterFrame reads this while idle runs; it is cleared after the loop because the writer belongs
  // to the caller.
  trace_ = trace;
  for (int i = 0; i < passes && !ended_; ++i) {
    std::optional<plat::InputSnapshot> next;
    try {
      next = script_->Next();
    } catch (const std::exception&) {
      // Checked whole when it opened; a file changed under a running
      // replay just ends it.
      next.reset();
    }
    if (!next) {
      ended_ = true;
      break;
    }
    // Time advances by a fixed step per pass, fast or not, so speed never changes what idle is
    // told.
    now_ += kFrameIntervalMs;
    last_ = shell_->idle(now_, *next);
    ++*pass;
    if (trace) trace->WriteDemoPass(*pass, last_, "replay");
  }
  trace_ = nullptr;
  return !ended_;
}

std::optional<std::string> TReplayView::TakeFailure() {
  if (failureShown_ || !verifier_.Failure()) return std::nullopt;
  failureShown_ = true;
  return verifier_.Failure();
}

}  // namespace umain
