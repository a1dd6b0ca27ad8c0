#pragma once
// The game's window on SDL2: one resizable window (or borderless desktop
// fullscreen) that shows a square picture as the largest centred square that
// fits, black around it; the keyboard, joystick 0 and the millisecond clock.
// Nothing else in the game sees SDL.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/pictures/bitmap.h"
#include "platform/window/input.h"
#include "platform/window/keys.h"

struct SDL_WindowEvent;
struct SDL_KeyboardEvent;
union SDL_Event;

namespace plat {

// The window system or the renderer could not be set up.
class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How the square picture is scaled into the window. `Smooth` fills the
// largest square with linear filtering. `Sharp` fills it too, with crisp
// pixels: up by the whole multiple just above with nearest pixels, then down
// smoothly (TSharpScaler). `Pixel` uses the largest whole multiple of the
// picture's size with nearest pixels only, black bands around it (smooth
// when the window is smaller than the picture).
enum class ScaleMode : std::uint8_t { Smooth, Sharp, Pixel };

// Who scales the picture onto the screen. `Software` draws it into the
// window's own pixels with Cairo (about 1.5 ms a frame for a 1080-pixel
// square) and starts at once; `Accelerated` uses SDL's renderer (OpenGL where
// there is one), which scales for free on a real GPU but costs a slow start
// and much CPU where OpenGL itself runs in software.
enum class Presenter : std::uint8_t { Software, Accelerated };

struct WindowSetup {
  std::string caption = "Skylance";
  int width = 800, height = 640;  // client size when windowed
  bool fullscreen = false;
  // A window the player may resize; a web page's canvas keeps the picture's
  // size and the page scales it.
  bool resizable = true;
  ScaleMode scale = ScaleMode::Smooth;
  Presenter presenter = Presenter::Software;
  int pictureSize = 640;
  KeyBindings keys = DefaultBindings();
};

// What the window saw since the last ProcessMessages that is no action of
// the player's: actions (closing, focus lost, every key and button) reach
// the game through Input().
struct WindowRequests {
  bool focusLost = false;  // keyboard focus went away, or the window was hidden
  bool anyPress = false;   // any key or game controller button went down (ends the demo)
  std::string note;        // what the window did by itself, worth a word on screen
};

// Readies the process for a window; call it before the program starts a
// thread of its own, so that threads may decode while the window is made.
// With no session bus to join, the D-Bus library that SDL starts would fork
// a helper to launch one: a fork while another thread holds a lock (the
// allocator's, fontconfig's) can leave that helper stuck on it for good, and
// a bus launched for one game serves nobody. Such a process is told there is
// no bus; a bus the desktop gives is used as before. Xlib's input method is
// given an empty table of compose sequences, which the game never uses,
// unless the player names one.
void PrepareWindowProcess();

class SdlWindow {
 public:
  // Throws PlatformError (one line) when the display, window or renderer
  // cannot be had, with everything taken so far given back. Joysticks that
  // will not start are one warning line on standard error, not an error.
  explicit SdlWindow(const WindowSetup& setup);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Dispatches every pending event.
  WindowRequests ProcessMessages();
  // Every action as of the events processed so far, through the bindings,
  // and a fresh joystick-0 read. The game's own actions are the keys held
  // now; the shell's are not lost when tapped between two passes (TKeyTaps),
  // nor are the window closing and losing focus, each seen by one pass. The
  // key that went down (pressedKey) is one key alone: a modifier once let
  // go with nothing pressed meanwhile, never a combination.
  InputSnapshot Input();
  // A pass ran on the last Input: the taps it carried are used up.
  void InputTaken();
  // Uploads the picture once and shows it; no wait for the display refresh.
  // The window itself appears with the first picture. A picture of another
  // size than WindowSetup::pictureSize is not shown; that, or SDL failing to
  // show one twice in a row, is one line on standard error for the run. A
  // window with no inside shows nothing until it has one again.
  void Present(const TBitmap& picture);
  // True when the window was exposed or resized since the last Present.
  bool NeedsRepaint() const { return needsRepaint_; }
  // Sleeps until an event arrives or the clock (NowMs) reaches `dueMs`, and
  // never longer than a quarter of a second, whatever `dueMs` is.
  void WaitUntil(std::int64_t dueMs);

  void SetFullscreen(bool on);
  // How the picture fills the window from now on.
  void SetScale(ScaleMode scale);
  // The keys of every action from now on.
  void SetKeys(const KeyBindings& keys);
  bool Fullscreen() const { return fullscreen_; }
  // The client size the window has (or will have again) when not fullscreen.
  int WindowedWidth() const { return windowedW_; }
  int WindowedHeight() const { return windowedH_; }
  // Adds the game-controller mappings in `file` (SDL's gamecontrollerdb.txt
  // format); a missing file is fine. Returns how many were taken; a file
  // that cannot be read or has bad lines sets `error` to one line.
  int AddControllerMappings(const std::string& file, std::string* error);
  // The pointer is hidden in fullscreen, and in a window while `playing`.
  void SetPlaying(bool playing);

  // Another program destroyed the window: the run is closing (the next
  // Input holds Close) and must end with an error.
  bool Lost() const { return lost_; }

  // High-resolution clock in whole milliseconds (truncated).
  static std::int64_t NowMs();

 private:
  void UpdateCursor();
  void RememberWindowedSize();
  void OnWindowEvent(const SDL_WindowEvent& e, WindowRequests& req);
  void OnKey(const SDL_KeyboardEvent& e, WindowRequests& req);
  void OnDevice(const SDL_Event& ev, WindowRequests& req);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool needsRepaint_ = true;
  bool shown_ = false;
  bool fullscreen_ = false;
  bool playing_ = false;
  bool lost_ = false;
  int windowedW_ = 0, windowedH_ = 0;
};

}  // namespace plat
