// The least the game's window can cost: the same SdlWindow, the same 20 ms
// pacing and sleep between frames, the same upload and present of a 640 x 640
// picture 50 times a second, and no game at all. The window benchmark holds
// the game's CPU against this floor, so what it reports is what the game
// itself adds.
//
// usage: skylance_present_floor [--seconds N]   (default: until closed)
// On exit it prints how many pictures it presented and over how long.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/pictures/bitmap.h"
#include "platform/window/sdl_window.h"

namespace {

constexpr int kFrameMs = 20;

// Redraws a band that moves a row per frame, so every upload carries a
// picture that really changed, as the game's frames do.
void Animate(plat::TBitmap& pic, int frame) {
  const int band = frame % pic.Height();
  for (int y = 0; y < pic.Height(); ++y) {
    std::uint32_t* row = pic.Row(y);
    const std::uint32_t c = (y >= band && y < band + 16) ? 0xFF00FFFFu : 0xFF203050u;
    for (int x = 0; x < 8; ++x) row[x] = c;
  }
  pic.MarkDirty();
}

}  // namespace

int main(int argc, char** argv) {
  long long seconds = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atoll(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: skylance_present_floor [--seconds N]\n");
      return 2;
    }
  }
  try {
    plat::WindowSetup setup;
    setup.caption = "Skylance floor";
    plat::SdlWindow window(setup);
    plat::TBitmap pic(640, 640);
    pic.Clear(0xFF203050u);

    const std::int64_t start = plat::SdlWindow::NowMs();
    std::int64_t tick = start - kFrameMs;
    long long frames = 0;
    for (;;) {
      window.ProcessMessages();
      const std::int64_t now = plat::SdlWindow::NowMs();
      if (seconds >= 0 && now - start >= seconds * 1000) break;
      // The game reads the keys every pass; so does the floor.
      const bool closed = window.Input().Held(plat::Action::Close);
      window.InputTaken();
      if (closed) break;
      if (now - tick >= kFrameMs) {
        tick = now;
        Animate(pic, static_cast<int>(frames));
        window.Present(pic);
        ++frames;
      } else if (window.NeedsRepaint()) {
        window.Present(pic);
      }
      window.WaitUntil(tick + kFrameMs);
    }
    const std::int64_t ms = plat::SdlWindow::NowMs() - start;
    std::fprintf(stderr, "present_floor: %lld pictures in %lld ms (%.1f a second)\n", frames,
                 static_cast<long long>(ms), ms > 0 ? static_cast<double>(frames) * 1000.0 / static_cast<double>(ms) : 0.0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "present_floor: %s\n", e.what());
    return 1;
  }
  return 0;
}
