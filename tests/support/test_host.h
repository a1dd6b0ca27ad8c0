#pragma once
// A host for the shell's loop on a hand-driven clock: every beat is 20 ms,
// what is held and what is asked in each beat is the test's to say, and
// every picture shown is counted. Sound, when wanted, is the loopback
// renderer: silent, but the same board the window plays through.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "UMain/app/sound_board.h"
#include "UMain/shell/host.h"
#include "platform/sound/audio.h"

namespace testsupport {

class TTestHost : public umain::THost {
 public:
  // Beat `beat` (from 1): what the player does in it (every action), and
  // what else the host saw.
  struct Beat {
    plat::InputSnapshot input;
    umain::HostRequests requests;
  };
  using Script = std::function<Beat(long long beat)>;

  // Ends the run after `beats` beats unless something closes it first.
  TTestHost(long long beats, Script script, bool sound = false)
      : beats_(beats), script_(std::move(script)), sound_(sound) {}

  umain::HostRequests Poll() override {
    if (beat_ >= beats_) {
      umain::HostRequests end;
      end.close = true;
      return end;
    }
    ++beat_;
    now_ += 20;
    current_ = script_(beat_);
    return current_.requests;
  }
  std::int64_t NowMs() const override { return now_; }
  plat::InputSnapshot Input() override { return current_.input; }
  bool Shows() const override { return true; }
  void Present(const plat::TBitmap&) override { ++presents_; }
  bool SoundReady() const override { return beat_ >= soundReadyAt_; }
  std::unique_ptr<umain::TSoundBoard> OpenSound(const umain::AudioSettings& audio) override {
    ++soundOpens_;
    if (!sound_) return nullptr;
    return std::make_unique<umain::TSoundBoard>(plat::TAudio::OpenLoopback(nullptr), audio);
  }
  void KeepDisplay(umain::DisplaySettings& d) const override {
    if (windowWidth_) d.windowWidth = windowWidth_;
  }

  long long Beats() const { return beat_; }
  int Presents() const { return presents_; }
  // The window as the player leaves it (0: untouched).
  void ResizeTo(int width) { windowWidth_ = width; }
  // The sound can be opened from beat `beat` on (0: from the start).
  void SoundReadyAt(long long beat) { soundReadyAt_ = beat; }
  int SoundOpens() const { return soundOpens_; }

 private:
  long long beats_;
  Script script_;
  bool sound_;
  long long beat_ = 0;
  std::int64_t now_ = 0;
  Beat current_;
  int presents_ = 0;
  int windowWidth_ = 0;
  long long soundReadyAt_ = 0;
  int soundOpens_ = 0;
};

}  // namespace testsupport
