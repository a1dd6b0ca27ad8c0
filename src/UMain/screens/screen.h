#pragma once
// The shell as a stack of screens. The screen on top takes each beat of the
// loop and shows its picture; the title lies at the bottom. Play, the pause,
// the attract demo and a watched replay are pushed over it and leave again.
// A new screen is a class of its own, pushed where the one that leads to it
// decides.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "UMain/shell/form1.h"
#include "UMain/shell/host.h"
#include "platform/pictures/bitmap.h"

namespace umain {

class TShell;
class ScoreTable;
class TSettingsAccess;

// The last game the player's shell finished, as the title shows it until
// the next one ends.
struct LastGame {
  GameResult game;
  std::optional<int> place;  // its row in the score table (0: the best); nothing: not in it
  int ended = 0;             // games finished so far; 0: none yet, nothing to show
};

// What a screen's beat gives back when no pass of the game was due.
inline PassResult NotDue() {
  PassResult r;
  r.done = false;
  return r;
}

// What a screen's beat gives back when it has left and the screen now on
// top is to take the same beat (PassResult::passOn).
inline PassResult HandedOn() {
  PassResult r = NotDue();
  r.passOn = true;
  return r;
}

// One beat of the loop, as a screen sees it.
struct Beat {
  std::int64_t now = 0;
  InputSnapshot input;    // what the player does: every action
  HostRequests requests;  // what else the host saw since the last beat
};

// Where screens that run passes of their own (the demo's, a replay's) hand
// them, for the trace, the screenshots and the sound. This base hears
// nothing: the shells that run no demo or replay use it as it is.
class TPasses {
 public:
  virtual ~TPasses() = default;
  // A pass of the attract demo; `shot` is the picture a screenshot of it shows.
  virtual void DemoPassed(const PassResult&, const std::function<const plat::TBitmap&()>&) {}
  // A pass of a watched replay.
  virtual void ReplayPassed(const PassResult&) {}
  // A replay's 20 ms step (one or more passes) is over: its sound moves on.
  virtual void ReplayStepped(const PassResult&, const TShell&) {}
  // Who watches the frames of shells the screens run (the trace); empty
  // for nobody.
  virtual std::function<void(const TForm1&, const stg::TEngine&)> FrameWatcher() { return {}; }
  // The input of this beat is used up (taps it carried count no more).
  virtual void InputTaken() {}
};

class TScreen {
 public:
  virtual ~TScreen() = default;

  // One beat while this screen is on top of `shell`. A pass of the shell's
  // own game comes back as its PassResult (done false: none was due);
  // passes of the screen's own go to `passes`. The screen may push screens
  // or leave.
  virtual PassResult Update(TShell& shell, const Beat& beat, TPasses& passes) = 0;
  // The picture the screen shows.
  virtual const plat::TBitmap& Picture(const TShell& shell) = 0;
  // The same for a screenshot: what the screen shows without what it lays
  // over the game (the pause's words, say).
  virtual const plat::TBitmap& Clean(const TShell& shell) { return Picture(shell); }
  // True when Picture would differ from what it gave last though no pass ran.
  virtual bool Stale(const TShell&) const { return false; }
  // When the screen next wants a beat, given that one came at `now`.
  virtual std::int64_t NextDue(const TShell& shell, std::int64_t now) const;

  // The game under way is paused while this screen is on top.
  virtual bool Pausing() const { return false; }
  // A game is being played on this screen.
  virtual bool Playing() const { return false; }
};

// A shell: its state (TForm1) and the stack of screens that run it.
class TShell {
 public:
  struct Setup {
    const ScoreTable* scores = nullptr;  // shown on the title; must outlive the shell
    const int* scoresVersion = nullptr;  // counts the table's changes
    const LastGame* lastGame = nullptr;  // shown on the title; null: never; must outlive the shell
    bool attract = false;                // an idle title plays the demo
    TSettingsAccess* settings = nullptr; // the options' settings; none: a copy of the shell's own
    int practice = 0;                    // a practice of this stage starts at the first pass
  };

  TShell(std::int64_t nowMs, Setup setup);
  ~TShell();
  TShell(const TShell&) = delete;
  TShell& operator=(const TShell&) = delete;

  // Draws the title: the shell is ready to run.
  void Start();
  // One beat: the top screen's, and the next one's when it leaves passing
  // the beat on.
  PassResult Update(const Beat& beat, TPasses& passes);
  // One pass with nothing but the time and the input, for shells that run
  // no demo or replay (a demo's own, a replay's, tests and tools).
  PassResult Pass(std::int64_t nowMs, const InputSnapshot& input);

  TForm1& Form() { return form_; }
  const TForm1& Form() const { return form_; }
  // The start of a pass of the shell's own game in `beat` (see
  // TForm1::BeginPass): what the game reads as held, or nothing when no
  // pass is due.
  std::optional<InputSnapshot> BeginPass(const Beat& beat);
  const Setup& Options() const { return setup_; }
  // The settings the options show and change: the run's, or the shell's own.
  TSettingsAccess& Settings() const { return *settings_; }

  // Ends the game under way as the quit key does (its score and replay
  // kept), with what is held unheard until let go, and leaves for the title.
  void QuitGame(const InputSnapshot& held, PassResult& r);

  void Push(std::unique_ptr<TScreen> screen);
  // Leaves the top screen; it is destroyed once the beat is over.
  void Pop();
  // Leaves every screen above the title.
  void PopToTitle();
  TScreen& Top() const { return *screens_.back(); }

  bool Paused() const { return Top().Pausing(); }

  // The picture to show now; whether it changed since NoteShown though no
  // pass said so.
  const plat::TBitmap& Picture();
  bool PictureChanged() const;
  void NoteShown() { shownPushes_ = pushes_; }
  // The picture for the screenshot key.
  const plat::TBitmap& Clean() { return Top().Clean(*this); }

  // What the play screen composes over the game (a hit's shake, "GAME
  // OVER"). The shell keeps it from one game to the next: every game after
  // the first draws into the memory the first one took.
  struct PlayPictures {
    plat::TBitmap shaken;    // the game as a hit shows it
    plat::TBitmap composed;  // shaken, with "GAME OVER" over it
  };
  PlayPictures& KeptPlayPictures() const { return playPictures_; }

 private:
  TForm1 form_;
  Setup setup_;
  std::unique_ptr<TSettingsAccess> ownSettings_;  // when the run gives none
  TSettingsAccess* settings_;
  mutable PlayPictures playPictures_;  // composed when a picture is asked for
  std::vector<std::unique_ptr<TScreen>> screens_;
  std::vector<std::unique_ptr<TScreen>> leaving_;  // popped during the beat
  long long pushes_ = 0;       // screens pushed or popped so far
  long long shownPushes_ = -1; // ...when the picture was last taken
};

}  // namespace umain
