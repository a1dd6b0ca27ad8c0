/*
 * Owns the SDL window, renderer, streaming texture and joystick, from SDL_Init in the constructor
 * to SDL_Quit in the destructor. In a pass, ProcessMessages drains the event queue, which also
 * brings the key state up to date, and Input then takes the snapshot. Present scales the picture
 * through the texture and clears the repaint flag that window events set.
 */
#include "platform/sdl_window.h"

#include <SDL.h>

#include "platform/sdl_input.h"

#include <algorithm>
#include <string>

namespace plat {

struct SdlWindow::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  std::unique_ptr<SdlJoystick> joystick;
  int pictureSize = 0;
};

namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw PlatformError(what + ": " + SDL_GetError());
}

}  // namespace

SdlWindow::SdlWindow(const char* caption, int clientWidth, int clientHeight, int pictureSize)
    : impl_(std::make_unique<Impl>()) {
  impl_->pictureSize = pictureSize;
  // Frames are paced by the game's own 20 ms clock; a wait for the display
  // refresh would fight it.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  // SDL reads this hint when a texture is created, so it must be set before SDL_CreateTexture
  // below.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // Joysticks are read once per pass (Input updates them). Left to SDL, it
  // would poll them every millisecond while the loop sleeps, which turns a
  // quiet title screen into a busy one.
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) Fail("cannot start SDL video");
  // Hidden until the renderer exists: making the renderer can replace the
  // window, and the player should not see the first one flash.
  impl_->window = SDL_CreateWindow(caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, clientWidth,
                                   clientHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (!impl_->window) Fail("cannot open the window");
  impl_->renderer = SDL_CreateRenderer(impl_->window, -1, 0);
  if (!impl_->renderer) Fail("cannot create a renderer");
  impl_->texture = SDL_CreateTexture(impl_->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     pictureSize, pictureSize);
  if (!impl_->texture) Fail("cannot create the frame texture");
  SDL_ShowWindow(impl_->window);
  impl_->joystick = std::make_unique<SdlJoystick>();
}

SdlWindow::~SdlWindow() {
  // The joystick closes its SDL handle, so it must go while SDL still runs; left to impl_, it
  // would be destroyed after SDL_Quit.
  impl_->joystick.reset();
  if (impl_->texture) SDL_DestroyTexture(impl_->texture);
  if (impl_->renderer) SDL_DestroyRenderer(impl_->renderer);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  SDL_Quit();
}

bool SdlWindow::ProcessMessages() {
  bool open = true;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_QUIT:
        // The loop goes on after a close, so events queued behind it are still handled.
        open = false;
        break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
        if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            ev.window.event == SDL_WINDOWEVENT_RESIZED) {
          needsRepaint_ = true;
        }
        break;
      default:
        impl_->joystick->HandleEvent(ev);
        break;
    }
  }
  return open;
}

InputSnapshot SdlWindow::Input() {
  InputSnapshot in;
  const Uint8* keys = SDL_GetKeyboardState(nullptr);
  static constexpr struct {
    Key key;
    SDL_Scancode code;
  } kMap[] = {
      {Key::Up, SDL_SCANCODE_UP},         {Key::Down, SDL_SCANCODE_DOWN},   {Key::Left, SDL_SCANCODE_LEFT},
      {Key::Right, SDL_SCANCODE_RIGHT},   {Key::Numpad8, SDL_SCANCODE_KP_8}, {Key::Numpad2, SDL_SCANCODE_KP_2},
      {Key::Numpad4, SDL_SCANCODE_KP_4},  {Key::Numpad6, SDL_SCANCODE_KP_6}, {Key::Space, SDL_SCANCODE_SPACE},
      {Key::Return, SDL_SCANCODE_RETURN},
  };
  for (const auto& m : kMap) in.Set(m.key, keys[m.code] != 0);

  // With automatic updates off, this read polls the devices itself; plug events it raises wait for
  // the next ProcessMessages.
  impl_->joystick->Read(in);
  return in;
}

void SdlWindow::Present(const TBitmap& picture) {
  // A null rectangle updates the whole texture, so the picture must have at least pictureSize rows
  // and columns of 32-bit pixels.
  SDL_UpdateTexture(impl_->texture, nullptr, picture.Row(0), picture.Stride());
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(impl_->renderer, &w, &h);
  // The shorter side sets the square: a 1280 x 720 output gives side 720 at x 280, y 0.
  const int side = std::min(w, h);
  const SDL_Rect dst{(w - side) / 2, (h - side) / 2, side, side};
  SDL_SetRenderDrawColor(impl_->renderer, 0, 0, 0, 255);
  SDL_RenderClear(impl_->renderer);
  SDL_RenderCopy(impl_->renderer, impl_->texture, nullptr, &dst);
  SDL_RenderPresent(impl_->renderer);
  needsRepaint_ = false;
}

void SdlWindow::WaitMessage(int timeoutMs) {
  // The null event leaves what arrived in the queue for ProcessMessages. A timeout of zero or less
  // returns at once.
  if (timeoutMs > 0) SDL_WaitEventTimeout(nullptr, timeoutMs);
}

std::int64_t SdlWindow::NowMs() {
  static const Uint64 freq = SDL_GetPerformanceFrequency();
  const Uint64 c = SDL_GetPerformanceCounter();
  // Whole seconds and the remainder are scaled apart, since c * 1000 could overflow: at 1 GHz it
  // would wrap after about 213 days. There, a count of 2500700000 gives 2000 + 500 = 2500.
  return static_cast<std::int64_t>((c / freq) * 1000 + (c % freq) * 1000 / freq);
}

}  // namespace plat
