// Skylance: a vertically scrolling shoot-'em-up.
#include <cstdio>
#include <exception>

#include "platform/canvas.h"
#include "platform/sdl_window.h"
#include "stg/form_img.h"

int main() {
  try {
    stg::TFormImg& img = stg::FormImg();
    plat::SdlWindow window("Skylance", 800, 640, 640);
    plat::TBitmap picture(640, 640);
    {
      plat::TCanvas c(picture);
      c.FillRect({0, 0, 640, 640}, 0xFF000000, 1.0f);
      c.DrawBitmap(img.img_title, {0, 0, 639, 639}, {0, 0, 639, 639}, 1.0f, false);
    }
    while (window.ProcessMessages()) {
      if (window.NeedsRepaint()) window.Present(picture);
      window.WaitMessage(20);
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "skylance: %s\n", e.what());
    return 1;
  }
}
