#pragma once
// The game's window on SDL2: one resizable window that shows a square picture
// as the largest centred square that fits, black around it; the keyboard,
// joystick 0 and the millisecond clock. Nothing else in the game sees SDL.
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "platform/bitmap.h"
#include "platform/input.h"

namespace plat {

// The window system or the renderer could not be set up.
class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SdlWindow {
 public:
  SdlWindow(const char* caption, int clientWidth, int clientHeight, int pictureSize);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Dispatches every pending event. Returns false once the window is closed.
  bool ProcessMessages();
  // Keys as of the events processed so far, and a fresh joystick-0 read.
  InputSnapshot Input();
  // Uploads the picture once and shows it; no wait for the display refresh.
  void Present(const TBitmap& picture);
  // True when the window was exposed or resized since the last Present.
  bool NeedsRepaint() const { return needsRepaint_; }
  // Sleeps until an event arrives or `timeoutMs` has passed.
  void WaitMessage(int timeoutMs);

  // High-resolution clock in whole milliseconds (truncated).
  static std::int64_t NowMs();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool needsRepaint_ = true;
};

}  // namespace plat
