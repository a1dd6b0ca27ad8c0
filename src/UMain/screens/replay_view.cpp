#include "UMain/screens/replay_view.h"

#include "UMain/shell/host.h"

namespace umain {

TReplayView::TReplayView(const std::string& path) : verifier_(path) {
  try {
    file_ = std::make_unique<plat::ReadStream>(path);
  } catch (const plat::FileError& e) {
    throw RunError{1, e.what()};
  }
  script_ = std::make_unique<InputScript>(file_->Stream(), path);
  script_->SetCheckHandler([this](const StateCheck& c) { verifier_.Expect(c); });
  try {
    if (file_->Rereadable()) script_->CheckAll();
  } catch (const InputScriptError& e) {
    throw RunError{2, e.what()};
  } catch (const InputReadError& e) {
    throw RunError{1, e.what()};
  }
  shell_ = std::make_unique<TShell>(now_, TShell::Setup{});
  shell_->Start();
  shell_->Form().AfterFrame = [this](const stg::TEngine& e) {
    if (watch_) watch_(shell_->Form(), e);
    verifier_.CaptureFrame(shell_->Form(), e);
  };
}

TReplayView::~TReplayView() = default;

bool TReplayView::Step(bool fast, const std::function<void(const PassResult&)>& onPass) {
  const int passes = fast ? kFastPasses : 1;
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
    now_ += kFrameIntervalMs;
    last_ = shell_->Pass(now_, *next);
    if (onPass) onPass(last_);
  }
  return !ended_;
}

std::optional<std::string> TReplayView::TakeFailure() {
  if (failureShown_ || !verifier_.Failure()) return std::nullopt;
  failureShown_ = true;
  return verifier_.Failure();
}

}  // namespace umain
