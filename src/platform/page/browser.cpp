#include "platform/page/browser.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/system/embedded.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
// EM_ASM's JavaScript names its arguments $0, $1, ...
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"
#endif

namespace plat {

#ifdef __EMSCRIPTEN__

namespace {

struct PageLoop {
  std::function<bool()> step;
  std::function<void()> finished;
};

std::string& ReplayToWatch() {
  static std::string path;
  return path;
}

bool& FilesArrived() {
  static bool arrived = false;
  return arrived;
}

void OnAnimationFrame(void* arg) {
  auto* loop = static_cast<PageLoop*>(arg);
  if (loop->step()) return;
  emscripten_cancel_main_loop();
  const std::unique_ptr<PageLoop> gone(loop);
  if (gone->finished) gone->finished();
}

}  // namespace

bool InWebPage() {
  return EM_ASM_INT({ return (typeof window !== 'undefined' && typeof document !== 'undefined') ? 1 : 0; }) != 0;
}

void RunEachAnimationFrame(std::function<bool()> step, std::function<void()> finished) {
  // 0 frames a second: the browser's animation frames drive it, which stop
  // while the page is hidden.
  emscripten_set_main_loop_arg(OnAnimationFrame, new PageLoop{std::move(step), std::move(finished)}, 0, 0);
}

void KeepFilesInStorage() {
  EM_ASM({
    if (Module['skylanceKeepFiles']) Module['skylanceKeepFiles']();
  });
}

std::string TakeReplayToWatch() { return std::exchange(ReplayToWatch(), std::string()); }

bool PageFilesArrived() { return !InWebPage() || FilesArrived(); }

void OfferToPlayer(const std::string& path) {
  EM_ASM({
    if (Module['skylanceOffer']) Module['skylanceOffer'](UTF8ToString($0));
  }, path.c_str());
}

void TellPage(const char* event) {
  EM_ASM({
    if (Module['skylanceEvent']) Module['skylanceEvent'](UTF8ToString($0));
  }, event);
}

bool PresentOnPage(const TBitmap& picture) {
  // The picture's bytes are already in the canvas's order (RGBA, opaque);
  // the page reads them where they lie. Rows wider than the picture, which
  // Cairo never makes for these, would need a copy first.
  static_assert(kRedBlueSwapped, "a page's pictures keep the canvas's byte order");
  const int w = picture.Width(), h = picture.Height();
  if (w <= 0 || h <= 0 || !picture.Row(0) || picture.Stride() != w * 4) return false;
  return EM_ASM_INT({
    var show = Module['skylanceShow'];
    return show && show(HEAPU8, $0, $1, $2) ? 1 : 0;
  }, picture.Row(0), w, h) != 0;
}

void ShowScaleOnPage(bool crisp) {
  EM_ASM({
    if (Module['skylanceScale']) Module['skylanceScale']($0 != 0);
  }, crisp ? 1 : 0);
}

// The page hands over a file it fetched (`size` bytes at `bytes`, which
// stay the page's), under the name the program looks it up by.
extern "C" EMSCRIPTEN_KEEPALIVE void skylance_add_asset(const char* name, const std::uint8_t* bytes, int size) {
  if (!name || !bytes || size < 0) return;
  AddAsset(name, std::vector<std::uint8_t>(bytes, bytes + size));
}

// Every file the page fetches is in.
extern "C" EMSCRIPTEN_KEEPALIVE void skylance_files_arrived() { FilesArrived() = true; }

// The page hands over a replay the player opened, already written into the
// program's file system at `path`; the next beat of the loop watches it.
extern "C" EMSCRIPTEN_KEEPALIVE void skylance_watch_replay(const char* path) {
  ReplayToWatch() = path ? path : "";
}

#else

bool InWebPage() { return false; }

void RunEachAnimationFrame(std::function<bool()> step, std::function<void()> finished) {
  while (step()) {
  }
  if (finished) finished();
}

void KeepFilesInStorage() {}

std::string TakeReplayToWatch() { return {}; }

bool PageFilesArrived() { return true; }

void OfferToPlayer(const std::string&) {}

void TellPage(const char*) {}

bool PresentOnPage(const TBitmap&) { return false; }

void ShowScaleOnPage(bool) {}

#endif

}  // namespace plat
