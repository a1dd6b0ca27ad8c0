#include "UMain/app/page_host.h"

#include "UMain/shell/form1.h"
#include "platform/page/browser.h"

namespace umain {

void TPageHost::Heard(const plat::WindowRequests& w, HostRequests& req) {
  req.watch = plat::TakeReplayToWatch();
  if (w.focusLost && onFocusLost) onFocusLost();
}

std::int64_t TPageHost::NowMs() const {
  // A page's frames come at the display's pace (every 16.7 ms at 60 Hz),
  // not when a pass is due, and a pass runs once 20 ms have passed since
  // the last one's clock: on a clock that ticks in whole passes, each runs
  // at the first frame after it is due, fifty a second as on the desktop,
  // not at every other frame.
  const std::int64_t now = TSdlHost::NowMs();
  return now - now % kFrameIntervalMs;
}

// The page's fullscreen is its own, and only it knows whether it is on.
bool TPageHost::ToggleFullscreen() {
  plat::TellPage("toggle-fullscreen");
  return true;
}

bool TPageHost::SoundReady() const { return plat::PageFilesArrived(); }

}  // namespace umain
