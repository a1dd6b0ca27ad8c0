#pragma once
// The shell's one loop, the same for the window, headless runs and tests:
// each beat it takes what the host raised, lets the screen on top of the
// player's shell run (a watched replay, the attract demo, the title, the
// game or the pause), writes each pass down (trace, recording, state checks,
// kept replays, score table), moves the sound on and shows the picture,
// then rests until the next pass is due.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "UMain/app/run.h"
#include "UMain/app/sound_board.h"
#include "UMain/screens/options_screen.h"
#include "UMain/screens/replay_view.h"
#include "UMain/screens/screen.h"
#include "UMain/screens/toast.h"
#include "UMain/shell/host.h"

namespace umain {

struct LoopSetup {
  bool attract = true;                        // an idle title plays the demo
  bool backCloses = true;                     // Back on the title ends the run
  int practice = 0;                           // a practice of this stage starts at the first pass
  PracticeScores* practiceScores = nullptr;   // where practice scores go; must outlive the loop
  std::unique_ptr<TReplayView> replay;        // watched first, then the title
  std::string keepReplaysIn;                  // the data folder of last.txt and best.txt; empty: none
  bool drawEveryFrame = false;                // compose every pass's picture, shown or not
  bool traceOnStdout = false;                 // messages then go to standard error
  // A recording or a kept replay that cannot be written ends the run at
  // once (status 1); otherwise it is a warning and the run goes on.
  bool stopOnLostOutput = false;
  // The settings the options show and change, the window's fullscreen as
  // the run begins it; nothing: the shell's own copy of the defaults.
  // `keepSettings` writes them when the options close.
  std::optional<Settings> settings;
  std::function<void(const Settings&)> keepSettings;
  // Watchers for tools and tests: each pass of the player's shell, and the
  // game's state after each of its frames.
  std::function<void(const PassResult&)> onPass;
  std::function<void(const TForm1&, const stg::TEngine&)> onFrame;
};

class TShellLoop : private TPasses, private TSettingsAccess {
 public:
  // `io` (trace, recording, state checks) and `scores` must outlive the loop.
  TShellLoop(THost& host, Io& io, ScoreKeeper& scores, LoopSetup setup);
  ~TShellLoop() override;

  // Shows the title, then runs beats until the host asks to close or
  // Back is pressed on the title, resting between them until the next is
  // due. A close the player or the system asked for ends a game under way
  // as the quit key would. Throws RunError when a state check fails or the
  // host's input cannot be read.
  void Run();
  // The same in steps, for a host that owns the loop and calls back when it
  // pleases (a browser's animation frames): Start once, then Step each time
  // until it returns false. A step looks at the host once and runs what is due.
  void Start();
  bool Step();
  // When the next pass is due, on the host's clock.
  std::int64_t NextDue() const;

  long long Passes() const { return pass_; }
  long long Frames() const { return frames_; }  // game frames of the player's shell
  // A recording or kept replay could not be written (and was warned about).
  bool LostOutput() const { return lostOutput_; }
  // The sound, once opened (its M and N state is the player's choice).
  const TSoundBoard* Sound() const { return sound_.get(); }
  const TShell& Shell() const { return player_; }
  const TToast& Toast() const { return toast_; }
  const TForm1& Form() const { return player_.Form(); }
  // The last game the player finished, as the title shows it.
  const LastGame& Last() const { return lastGame_; }

  // The settings as the run leaves them, from those it began with (as the
  // file has them): what the options and the fullscreen key changed, the
  // window's size as the host says the player left it, and M and N as last
  // set (a `mute` run leaves them as they were).
  Settings SettingsAfter(Settings settings, bool mute) const;

 private:
  // TPasses: what the demo and a replay hand back.
  void DemoPassed(const PassResult& r, const std::function<const plat::TBitmap&()>& shot) override;
  void ReplayPassed(const PassResult& r) override;
  void ReplayStepped(const PassResult& last, const TShell& replay) override;
  std::function<void(const TForm1&, const stg::TEngine&)> FrameWatcher() override;
  void InputTaken() override { passRan_ = true; }
  // TSettingsAccess: what the options change.
  const Settings& Current() const override { return *setup_.settings; }
  void Change(const Settings& now) override;
  void Keep() override;

  void Title();
  // Opens the sound once the host has it ready, the first time it is.
  void OpenSoundWhenReady();
  void PlayerPass(const PassResult& r, const plat::InputSnapshot& input);
  // What the player's comforts do (music, effects, fullscreen, a
  // screenshot), from the beat's input once a pass has seen it.
  void ShellActions(const plat::InputSnapshot& input, const PassResult& r);
  void SaveScreenshotKey();
  // Watches the recording at `path` over the title, when the player is not
  // in a game; a file that is no recording is a note.
  void Watch(const std::string& path);
  void LostOutput(const std::string& error);
  void Sounded(const PassResult& r, const TShell& shell);
  void Present();
  // A short note on screen (in a run that shows anything).
  void Note(std::string text);

  THost& host_;
  Io& io_;
  ScoreKeeper& scores_;
  LoopSetup setup_;
  bool startFullscreen_;  // the run began in fullscreen
  LastGame lastGame_;  // before player_, whose title reads it
  TShell player_;
  std::unique_ptr<TSoundBoard> sound_;
  long long pass_ = 0;
  long long frames_ = 0;
  bool settingsChanged_ = false;  // the options changed something this run
  bool lostOutput_ = false;
  bool soundOpened_ = false;      // OpenSound was asked (its board may be none)
  bool passRan_ = false;          // a pass (the player's, the demo's, a replay's) ran in this beat
  std::uint32_t lastActions_ = 0; // the actions of the last beat a pass ran in
  TToast toast_;                   // the note on screen, if any
  plat::TBitmap toastPicture_;     // the shown picture with the note over it
  bool toastShown_ = false;        // the last picture presented carried a note
};

}  // namespace umain
