/*
 * Carries the loop's calls to the SDL window and the settings' values into the window's own types.
 * Present sets shown_, the next Poll then starts decoding the remaining pictures, and the
 * destructor deals with that work through rest_.
 */
#include "UMain/app/sdl_host.h"

#include <string>

#include "UMain/app/run.h"
#include "UMain/app/sound_board.h"
#include "platform/sound/audio.h"
#include "platform/system/threads.h"
#include "platform/system/warn.h"
#include "stg/form_img.h"

namespace umain {

plat::ScaleMode ScaleOf(ScaleMode m) {
  switch (m) {
    case ScaleMode::Sharp: return plat::ScaleMode::Sharp;
    case ScaleMode::Pixel: return plat::ScaleMode::Pixel;
    // Leaves the switch for the shared return, so a value outside the enum also gives Smooth.
    case ScaleMode::Smooth: break;
  }
  return plat::ScaleMode::Smooth;
}

TSdlHost::~TSdlHost() {
  // A future from std::async blocks in its destructor until its task ends, so Abandon has to come
  // before rest_ is destroyed.
  if (rest_.valid()) stg::FormImg().Abandon();
}

void TSdlHost::DecodeTheRestOnceShown() {
  // wait() leaves rest_ valid, unlike get(), so decoding starts only once.
  if (!shown_ || rest_.valid()) return;
  rest_ = std::async(plat::kBesideLaunch, [] { stg::FormImg().DecodeAll(); });
  // A deferred task runs only when waited for, here on the calling thread.
  if (plat::kBesideLaunch == std::launch::deferred) rest_.wait();
}

HostRequests TSdlHost::Poll() {
  DecodeTheRestOnceShown();
  const plat::WindowRequests w = window_.ProcessMessages();
  HostRequests req;
  req.anyPress = w.anyPress;
  req.note = w.note;
  // Comes last, so an override sees the request already filled and can change it.
  Heard(w, req);
  return req;
}

std::int64_t TSdlHost::NowMs() const { return plat::SdlWindow::NowMs(); }

void TSdlHost::AfterPass(long long pass, const std::function<const plat::TBitmap&()>& shown) {
  SaveShots(o_, pass, shown);
}

void TSdlHost::KeepDisplay(DisplaySettings& display) const {
  display.windowWidth = window_.WindowedWidth();
  display.windowHeight = window_.WindowedHeight();
}

void TSdlHost::ApplySettings(const Settings& before, const Settings& now) {
  if (now.display.fullscreen != before.display.fullscreen) window_.SetFullscreen(now.display.fullscreen);
  if (now.display.scale != before.display.scale) window_.SetScale(ScaleOf(now.display.scale));
  if (now.keys != before.keys) window_.SetKeys(now.keys);
}

std::unique_ptr<TSoundBoard> TSdlHost::OpenSound(const AudioSettings& audio) {
  std::string warning;
  plat::TAudio device = plat::TAudio::OpenDevice(plat::DeviceOptions{}, &warning);
  if (!warning.empty()) plat::Warn(warning);
  return std::make_unique<TSoundBoard>(std::move(device), audio, o_.mute);
}

}  // namespace umain
