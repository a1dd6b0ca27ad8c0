#pragma once
// The game in a web page as the loop's host: the window's canvas, keys and
// pads as on the desktop, but a clock that ticks in whole passes, a
// fullscreen that belongs to the page, sounds that arrive after the
// program, and recordings the player hands over to watch.
#include <functional>

#include "UMain/app/sdl_host.h"

namespace umain {

class TPageHost : public TSdlHost {
 public:
  using TSdlHost::TSdlHost;

  // Called when the page loses focus or is hidden: it may be closed next,
  // with no end of the run to write the player's files at.
  std::function<void()> onFocusLost;

  std::int64_t NowMs() const override;
  bool ToggleFullscreen() override;
  bool SoundReady() const override;

 protected:
  // Replays handed over to watch; the player's files kept as focus goes.
  void Heard(const plat::WindowRequests& w, HostRequests& req) override;
};

}  // namespace umain
