#pragma once
// The desktop window as the loop's host: SDL's clock, keyboard and
// joystick, the picture on screen and the sound card.
#include <future>
#include <memory>
#include <optional>

#include "UMain/app/options.h"
#include "UMain/shell/host.h"
#include "platform/window/sdl_window.h"

namespace umain {

// The window's scale mode for a settings file's.
plat::ScaleMode ScaleOf(ScaleMode m);

class TSdlHost : public THost {
 public:
  TSdlHost(const Options& o, plat::SdlWindow& window) : o_(o), window_(window) {}
  // A window closed at once waits for no picture to decode.
  ~TSdlHost() override;

  HostRequests Poll() override;
  std::int64_t NowMs() const override;
  plat::InputSnapshot Input() override { return window_.Input(); }
  void InputTaken() override { window_.InputTaken(); }

  bool Shows() const override { return true; }
  void Present(const plat::TBitmap& picture) override {
    window_.Present(picture);
    shown_ = true;
  }
  bool NeedsRepaint() const override { return window_.NeedsRepaint(); }
  void SetPlaying(bool playing) override { window_.SetPlaying(playing); }
  void WaitUntil(std::int64_t dueMs) override { window_.WaitUntil(dueMs); }

  void AfterPass(long long pass, const std::function<const plat::TBitmap&()>& shown) override;
  // The window's size is remembered as the player left it.
  void KeepDisplay(DisplaySettings& display) const override;
  std::optional<bool> Fullscreen() const override { return window_.Fullscreen(); }
  void ApplySettings(const Settings& before, const Settings& now) override;
  // The sound card, or silence (after one warning) when there is none.
  std::unique_ptr<TSoundBoard> OpenSound(const AudioSettings& audio) override;

 protected:
  // What else a host makes of what the window saw besides the player's
  // actions, once Poll has taken it in.
  virtual void Heard(const plat::WindowRequests&, HostRequests&) {}

 private:
  // The title decoded only its own picture before it showed; play's
  // pictures decode now, beside the loop, long before a game can start (a
  // game started at once waits for what it draws). Without threads they
  // decode in the pass after the title's, which the player already sees.
  void DecodeTheRestOnceShown();

  const Options& o_;
  plat::SdlWindow& window_;
  bool shown_ = false;       // a picture was presented
  std::future<void> rest_;  // the pictures the title does not show, decoding
};

}  // namespace umain
