#include "UMain/screens/replay_view.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "UMain/shell/host.h"
#include "platform/system/printable.h"

namespace umain {

TReplayView::TReplayView(const std::string& path) : verifier_(path) {
  // A pipe would be read as it plays, a bad line found only when it came
  // and a silent writer freezing the window: only a file is watched, and it
  // is checked whole first. Asked before opening, since opening a pipe
  // waits for its writer.
  struct stat st {};
  if (path != "-" && ::stat(path.c_str(), &st) != 0) {
    throw RunError{1, std::string("cannot read ").append(path).append(": ").append(std::strerror(errno))};
  }
  if (path == "-" || !S_ISREG(st.st_mode)) {
    throw RunError{1, std::string("cannot watch ")
                          .append(plat::Printable(path))
                          .append(": not a regular file (a pipe plays headless: --headless --input FILE)")};
  }
  try {
    file_ = std::make_unique<plat::ReadStream>(path);
  } catch (const plat::FileError& e) {
    throw RunError{1, e.what()};
  }
  script_ = std::make_unique<InputScript>(file_->Stream(), path);
  script_->SetCheckHandler([this](const StateCheck& c) { verifier_.Expect(c); });
  try {
    script_->CheckAll();
  } catch (const InputScriptError& e) {
    throw RunError{2, e.what()};
  } catch (const InputReadError& e) {
    throw RunError{1, e.what()};
  }
  TShell::Setup setup;
  setup.practice = script_->Practice();  // a practice recording plays back as one
  shell_ = std::make_unique<TShell>(now_, setup);
  shell_->Start();
  shell_->Form().AfterFrame = [this](const stg::TEngine& e) {
    if (watch_) watch_(shell_->Form(), e);
  };
  verifier_.Follow(shell_->Form());
}

TReplayView::~TReplayView() = default;

bool TReplayView::Step(bool fast, const std::function<void(const PassResult&)>& onPass) {
  const int passes = fast ? kFastPasses : 1;
  for (int i = 0; i < passes && !ended_; ++i) {
    std::optional<plat::InputSnapshot> next;
    try {
      next = script_->Next();
    } catch (const std::exception& e) {
      // Checked whole when it opened; a file changed under a running
      // replay ends it, saying so.
      if (!verifier_.Failure()) error_ = e.what();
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
  const std::optional<std::string>& failure = verifier_.Failure() ? verifier_.Failure() : error_;
  if (failureShown_ || !failure) return std::nullopt;
  failureShown_ = true;
  return failure;
}

}  // namespace umain
