#pragma once
// The shell's one loop, the same for the window, headless runs and tests:
// each beat it takes what the host raised, runs a pass of whatever is on
// (a watched replay, the attract demo, the title, the game or the pause),
// writes it down (trace, recording, state checks, kept replays, score
// table), moves the sound on and shows the picture, then rests until the
// next pass is due.
#include <memory>
#include <optional>
#include <string>

#include "UMain/attract.h"
#include "UMain/host.h"
#include "UMain/overlay.h"
#include "UMain/replay_view.h"
#include "UMain/run.h"
#include "UMain/sound_board.h"

namespace umain {

struct LoopSetup {
  bool attract = true;                        // an idle title plays the demo
  std::unique_ptr<TReplayView> replay;        // watched first, then the title
  std::optional<std::string> keepReplaysIn;   // the data folder of last.txt and best.txt
  bool drawEveryFrame = false;                // compose every pass's picture, shown or not
  bool traceOnStdout = false;                 // messages then go to standard error
};

class TShellLoop {
 public:
  // `io` (trace, recording, state checks) and `scores` must outlive the loop.
  TShellLoop(THost& host, Io& io, ScoreKeeper& scores, LoopSetup setup);
  ~TShellLoop();

  // Shows the title, then runs beats until the host asks to close or
  // Escape is pressed on the title. Throws RunError when a state check
  // fails or the host's input cannot be read.
  void Run();

  long long Passes() const { return pass_; }
  long long Frames() const { return frames_; }  // game frames of the player's shell
  // The sound, once opened (its M and N state is the player's choice).
  const TSoundBoard* Sound() const { return sound_.get(); }
  const TForm1& Form() const { return form_; }

  // The settings as the run leaves them, from those it began with: the
  // window as the host says the player left it, and M and N as last set (a
  // `mute` run leaves them as they were).
  Settings SettingsAfter(Settings settings, bool mute) const;

 private:
  void Title();
  // A beat of a watched replay; the last one lets it go.
  void ReplayBeat(const HostRequests& req);
  // A beat of the attract demo: true when it was the demo's.
  bool AttractBeat(const plat::InputSnapshot& input, std::int64_t now);
  void PlayerPass(const PassResult& r, const plat::InputSnapshot& input);
  void SaveScreenshotKey();
  void Sounded(const PassResult& r, const TForm1& form);

  THost& host_;
  Io& io_;
  ScoreKeeper& scores_;
  LoopSetup setup_;
  TForm1 form_;
  TDisplay display_;
  std::unique_ptr<TAttract> attract_;
  std::unique_ptr<TSoundBoard> sound_;
  long long pass_ = 0;
  long long frames_ = 0;
  int lastScore_ = 0;
  std::int64_t attractTick_ = 0;
  std::int64_t replayTick_ = 0;
  plat::TBitmap banner_;  // the demo's or the replay's picture with its word over it
};

}  // namespace umain
