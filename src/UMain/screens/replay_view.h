#pragma once
// A recording watched in the window: a shell of its own driven by the file's
// lines on a clock of its own, so the player's game, score table and kept
// replays never see it. The file's state checks are verified as it plays;
// the first that fails is reported once and the picture plays on, since a
// player watching wants to see where it went.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "UMain/record/input_script.h"
#include "UMain/record/replay.h"
#include "UMain/screens/screen.h"
#include "platform/system/files.h"

namespace umain {

class TReplayView {
 public:
  // Held down, the replay plays this many passes in each 20 ms.
  static constexpr int kFastPasses = 4;

  // Opens and checks `path` whole before anything plays; throws RunError
  // (status 1 unreadable or not a regular file, 2 a bad line) naming the
  // file and the line.
  explicit TReplayView(const std::string& path);
  ~TReplayView();

  // Plays one 20 ms step: one pass, or kFastPasses when `fast`. Each pass
  // that ran goes to `onPass`. Returns false once the recording has ended;
  // nothing plays after that.
  bool Step(bool fast, const std::function<void(const PassResult&)>& onPass = {});
  // Who else sees the replay's frames (the trace).
  void WatchFrames(std::function<void(const TForm1&, const stg::TEngine&)> watch) { watch_ = std::move(watch); }

  // The shell that plays it (its picture), and its last pass (for the sound).
  const TShell& Shell() const { return *shell_; }
  const PassResult& LastPass() const { return last_; }
  // A state check that failed (or a line that stopped the replay), once:
  // the caller shows it and clears it.
  std::optional<std::string> TakeFailure();

 private:
  std::unique_ptr<plat::ReadStream> file_;
  std::unique_ptr<InputScript> script_;
  TVerifier verifier_;
  std::unique_ptr<TShell> shell_;
  std::function<void(const TForm1&, const stg::TEngine&)> watch_;
  std::int64_t now_ = 0;          // the replay's own clock, 20 ms a pass
  PassResult last_;
  std::optional<std::string> error_;  // a line that could not be read as it played
  bool failureShown_ = false;
  bool ended_ = false;
};

}  // namespace umain
