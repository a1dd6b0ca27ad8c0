#include "platform/window/sdl_window.h"

#include <SDL.h>
#include <cairo.h>
#include <dlfcn.h>
#include <unistd.h>

#include "platform/page/browser.h"
#include "platform/window/key_taps.h"
#include "platform/window/sdl_input.h"
#include "platform/pictures/sharp_scale.h"
#include "platform/window/stale_keys.h"
#include "platform/system/warn.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>

namespace plat {

namespace {

// The game's own X window, and whether another client destroyed it: a
// window gone from under the game ends the run (with a game under way ended
// as the quit key ends it), where it would otherwise draw into nothing with
// errors for ever. Written by the X error handler, read by the window.
std::atomic<unsigned long> g_ownXWindow{0};
std::atomic<bool> g_ownXWindowGone{false};

}  // namespace

// What the window holds of SDL. Released in the reverse order it was taken,
// by the destructor alone, so a constructor that fails halfway gives back
// what it had and leaves no SDL running.
struct SdlWindow::Impl {
  bool videoStarted = false;  // SDL_Init succeeded: SDL_Quit is ours to call
  SDL_Window* window = nullptr;
  // The accelerated presenter's; both null with the software presenter.
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  // The accelerated presenter's `Sharp`: the picture at the whole multiple
  // above the window's square, made as it is first needed.
  SDL_Texture* bigTexture = nullptr;
  int bigSide = 0;
  TSharpScaler sharp;  // the software presenter's `Sharp`
  std::unique_ptr<SdlJoystick> joystick;
  int pictureSize = 0;
  ScaleMode scale = ScaleMode::Smooth;
  KeyBindings keys;
  TKeyTaps taps;  // the shell's actions' presses and releases between passes
  std::uint16_t pressedKey = 0;  // the last key that went down since then
  SDL_Scancode pendingModifier = SDL_SCANCODE_UNKNOWN;  // a modifier down alone, bound if let go so
  int failedPresents = 0;     // presents that failed in a row
  bool presentWarned = false; // a failed present was said, once for the run
  StaleKeys stale;  // keys down for someone else since before the focus came

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    joystick.reset();
    // SDL would wait for a window another client destroyed to be unmapped,
    // for ever: the process is ending, and gives all of it back anyway.
    if (g_ownXWindowGone) return;
    if (bigTexture) SDL_DestroyTexture(bigTexture);
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    if (!videoStarted) return;
    SDL_ShowCursor(SDL_ENABLE);
    SDL_Quit();
  }

  // One line on standard error for the first trouble of a run, like the
  // shell's own warnings; the game plays on.
  void WarnOnce(const std::string& what) {
    if (presentWarned) return;
    presentWarned = true;
    Warn(what);
  }

  bool Bound(Action a, SDL_Scancode code) const {
    for (int c : keys[static_cast<std::size_t>(a)]) {
      if (c == code) return true;
    }
    return false;
  }
  // The bits of the shell's actions that `code` performs: every action bound
  // to it but the game's own, which are read as the game has always read
  // them, held or not at the pass; and the menus' moves of the steering
  // keys. With Alt, Return is the fullscreen key and neither starts nor
  // confirms.
  std::uint32_t ShellActions(SDL_Scancode code, bool alt) const {
    std::uint32_t bits = 0;
    for (int a = 0; a < kBindableCount; ++a) {
      if (Bound(static_cast<Action>(a), code)) bits |= ActionBit(static_cast<Action>(a));
    }
    bits |= MenuMovesOf(bits);
    if (alt && (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER)) {
      bits = (bits & ~(ActionBit(Action::Confirm) | ActionBit(Action::Start))) | ActionBit(Action::Fullscreen);
    }
    return bits & ~kGameActionMask;
  }
  // A key that went down, as the keys screen may bind it: one key alone. A
  // modifier counts once let go with no other key pressed meanwhile (so
  // Alt+F4 or Alt+Enter binds nothing); a key pressed with a modifier held
  // is a combination, and no key to bind.
  void KeyPressed(SDL_Scancode code, SDL_Keymod mods) {
    if (code <= SDL_SCANCODE_UNKNOWN || code >= SDL_NUM_SCANCODES) return;
    if (code >= SDL_SCANCODE_LCTRL && code <= SDL_SCANCODE_RGUI) {
      pendingModifier = code;
      return;
    }
    pendingModifier = SDL_SCANCODE_UNKNOWN;
    if (mods & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return;
    pressedKey = static_cast<std::uint16_t>(code);
  }
  void KeyReleased(SDL_Scancode code) {
    if (code != pendingModifier || code == SDL_SCANCODE_UNKNOWN) return;
    pressedKey = static_cast<std::uint16_t>(code);
    pendingModifier = SDL_SCANCODE_UNKNOWN;
  }
  bool AnyHeld(Action a, const Uint8* state) const {
    for (int c : keys[static_cast<int>(a)]) {
      if (c > SDL_SCANCODE_UNKNOWN && c < SDL_NUM_SCANCODES && state[c] && !stale.Stale(c)) {
        return true;
      }
    }
    return false;
  }
  bool toldShown = false;  // the first picture is on screen
  bool inPage = InWebPage();
};

namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw PlatformError(what + ": " + SDL_GetError());
}

// Starts SDL's video on a real display. When the display refuses the
// connection SDL quietly falls back to its offscreen or dummy driver, and
// the game would run on unseen, for ever; those count only when the player
// asked for them by name. A display that is merely busy (a server refusing
// a burst of connections) gets a few more tries.
// An X protocol error (a request naming a window the server has just let
// go, say) is reported on one line and play goes on; Xlib's own handler
// would end the program. An error that says the game's own window is gone
// is the window's end, said once by the window. Installed through the X
// library SDL loaded, so the game needs no X of its own to build.
int ReportXError(void*, void* event) {
  struct XErrorEventHead {  // Xlib's XErrorEvent, as far as it is read here
    int type;
    void* display;
    unsigned long resourceid;
    unsigned long serial;
    unsigned char error_code, request_code, minor_code;
  };
  constexpr unsigned char kBadWindow = 3, kBadDrawable = 9;
  const auto* e = static_cast<const XErrorEventHead*>(event);
  const unsigned long own = g_ownXWindow.load();
  if (own != 0 && e->resourceid == own && (e->error_code == kBadWindow || e->error_code == kBadDrawable)) {
    g_ownXWindowGone = true;
    return 0;
  }
  if (g_ownXWindowGone) return 0;  // what follows the window's end is no news
  char line[96];
  std::snprintf(line, sizeof line, "X error %d on request %d (resource 0x%lx) ignored", e->error_code,
                e->request_code, e->resourceid);
  Warn(line);
  return 0;
}

// kLinePrefix and `text` (with its NUL) as one array, joined by the compiler
// for a place where nothing but a raw write() may run.
template <std::size_t N>
constexpr std::array<char, sizeof kLinePrefix - 1 + N> PrefixedAtCompileTime(const char (&text)[N]) {
  std::array<char, sizeof kLinePrefix - 1 + N> out{};
  std::size_t at = 0;
  for (std::size_t i = 0; i + 1 < sizeof kLinePrefix; ++i) out[at++] = kLinePrefix[i];
  for (std::size_t i = 0; i < N; ++i) out[at++] = text[i];
  return out;
}

// The display went away (its server ended or the connection broke). Xlib's
// own handler prints several lines and calls exit(), which would run the
// program's destructors, on threads still playing sound and with a window
// and renderer that talk to the dead display. The game ends here instead,
// with one line and status 1, and runs nothing more: the scores and replays
// are written as games end, so what was kept stays kept; only this run's
// changed window size or fullscreen is not remembered.
int EndOnLostDisplay(void*) {
  static constexpr auto kLine = PrefixedAtCompileTime("lost the connection to the display; the game ends\n");
  if (::write(STDERR_FILENO, kLine.data(), kLine.size() - 1) < 0) {
    // Nowhere left to say it.
  }
  ::_exit(1);
}

// Installs both handlers through the X library SDL uses. `load` loads it
// first when SDL has not yet: SDL keeps the handler it finds when its video
// starts and puts it back as it quits, before it closes its second
// connection to the display, on which an error can still be waiting (its
// wake-up message to a window that the other connection has just
// destroyed). That handler must be ours too, or the game's end is Xlib's
// exit with status 1.
void KeepXErrorsFromEndingTheGame(bool load) {
  if (!load) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
  }
  // Loaded once for the process, as SDL's own handle is; never closed.
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | (load ? 0 : RTLD_NOLOAD));
  if (!x11) return;
  using Handler = int (*)(void*, void*);
  using SetHandler = Handler (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetErrorHandler"))) set(&ReportXError);
  using IoHandler = int (*)(void*);
  using SetIoHandler = IoHandler (*)(IoHandler);
  if (auto set = reinterpret_cast<SetIoHandler>(dlsym(x11, "XSetIOErrorHandler"))) set(&EndOnLostDisplay);
}

// `setHints` runs before every try: SDL forgets its hints when it quits.
void StartVideo(const std::function<void()>& setHints) {
  // A page's display is its canvas, always there.
  if (InWebPage()) {
    setHints();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw PlatformError(std::string("cannot draw on the page (") + SDL_GetError() + ")");
    return;
  }
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x11 = std::getenv("DISPLAY");
  const bool none = !(wayland && *wayland) && !(x11 && *x11);
  const std::string noDisplay =
      "no display to open the window on (is DISPLAY or WAYLAND_DISPLAY set?); use --headless to run without one";
  if (!(asked && *asked) && none) throw PlatformError(noDisplay);
  for (int attempt = 1;; ++attempt) {
    setHints();
    // Only X was named: probing for Wayland first would just print its
    // own complaints.
    if (!(asked && *asked) && !(wayland && *wayland)) {
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
      KeepXErrorsFromEndingTheGame(true);
    }
    std::string why = noDisplay;
    // Joysticks start apart (SdlJoystick): a machine whose joysticks will
    // not start still has a keyboard to play with.
    if (SDL_Init(SDL_INIT_VIDEO) == 0) {
      const char* driver = SDL_GetCurrentVideoDriver();
      const bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
      if (!invisible || (asked && *asked)) {
        KeepXErrorsFromEndingTheGame(false);
        return;
      }
    } else {
      why = std::string("cannot open the display (") + SDL_GetError() + "); use --headless to run without one";
    }
    SDL_Quit();
    if (attempt == 3) throw PlatformError(why);
    SDL_Delay(100);
  }
}

constexpr Uint32 kFullscreenFlag = SDL_WINDOW_FULLSCREEN_DESKTOP;

// Tells ReportXError which window is the game's.
void NoteOwnXWindow(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    g_ownXWindow = static_cast<unsigned long>(info.info.x11.window);
  }
#else
  (void)window;
#endif
}

}  // namespace

void PrepareWindowProcess() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus || !*bus) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  // Xlib's input method reads the locale's whole table of compose sequences
  // when SDL opens it: a third of the wait for the title, for dead keys
  // that a game steered by held keys never types with. A table the player
  // names is read as before.
  setenv("XCOMPOSEFILE", "/dev/null", 0);
}

SdlWindow::SdlWindow(const WindowSetup& setup) : impl_(std::make_unique<Impl>()) {
  impl_->pictureSize = setup.pictureSize;
  impl_->scale = setup.scale;
  ShowScaleOnPage(setup.scale != ScaleMode::Smooth);
  impl_->keys = setup.keys;
  windowedW_ = setup.width;
  windowedH_ = setup.height;
  fullscreen_ = setup.fullscreen;
  StartVideo([&] {
    // Frames are paced by the game's own 20 ms clock; a wait for the display
    // refresh would fight it.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Joysticks are read once per pass (Input updates them). Left to SDL, it
    // would poll them every millisecond while the loop sleeps, which turns a
    // quiet title screen into a busy one.
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    // A game that pauses when it loses focus must not also vanish from the
    // screen when the player looks at another window.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The software presenter writes into the window's own pixels. Left to
    // itself SDL backs those with an OpenGL texture, which where OpenGL runs
    // in software costs a fifth of a second to start and milliseconds a frame;
    // the window system's shared-memory picture costs neither.
    if (setup.presenter == Presenter::Software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  });
  impl_->videoStarted = true;
  // Hidden until the first picture: making the renderer can replace the
  // window, the player should not see the first one flash, and a program
  // that fails while it starts should not show a window at all.
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (setup.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (fullscreen_) flags |= kFullscreenFlag;
  // A size remembered from a larger screen (or typed into the settings)
  // would make a window nobody can see whole, at a cost in memory and time
  // for pixels nobody sees: it opens no larger than the screen can show. A
  // page's canvas keeps the picture's size whatever the page's.
  SDL_Rect usable{};
  if (setup.resizable && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    windowedW_ = std::min(windowedW_, usable.w);
    windowedH_ = std::min(windowedH_, usable.h);
  }
  impl_->window = SDL_CreateWindow(setup.caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   windowedW_, windowedH_, flags);
  if (!impl_->window) Fail("cannot open the window");
  if (setup.presenter == Presenter::Accelerated) {
    impl_->renderer = SDL_CreateRenderer(impl_->window, -1, 0);
    if (!impl_->renderer) Fail("cannot create a renderer");
    impl_->texture = SDL_CreateTexture(impl_->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                       setup.pictureSize, setup.pictureSize);
    if (!impl_->texture) Fail("cannot create the frame texture");
  }
  impl_->stale.Start();
  NoteOwnXWindow(impl_->window);
  impl_->joystick = std::make_unique<SdlJoystick>();
  if (!impl_->joystick->Warning().empty()) Warn(impl_->joystick->Warning());
  UpdateCursor();
}

SdlWindow::~SdlWindow() = default;

void SdlWindow::RememberWindowedSize() {
  if (fullscreen_ || (SDL_GetWindowFlags(impl_->window) & (kFullscreenFlag | SDL_WINDOW_MINIMIZED))) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(impl_->window, &w, &h);
  if (w > 0 && h > 0) {
    windowedW_ = w;
    windowedH_ = h;
  }
}

void SdlWindow::SetFullscreen(bool on) {
  // The page owns fullscreen, and only it knows whether it is on: the
  // window's own flag stays off there.
  if (impl_->inPage) {
    TellPage(on ? "fullscreen" : "window");
    return;
  }
  if (on == fullscreen_) return;
  if (on) RememberWindowedSize();
  if (SDL_SetWindowFullscreen(impl_->window, on ? kFullscreenFlag : 0) != 0) return;  // stays as it was
  fullscreen_ = on;
  if (!on) SDL_SetWindowSize(impl_->window, windowedW_, windowedH_);
  needsRepaint_ = true;
  UpdateCursor();
}

void SdlWindow::SetScale(ScaleMode scale) {
  if (scale == impl_->scale) return;
  impl_->scale = scale;
  ShowScaleOnPage(scale != ScaleMode::Smooth);
  needsRepaint_ = true;
}

void SdlWindow::InputTaken() {
  impl_->taps.Taken();
  impl_->pressedKey = 0;
}

void SdlWindow::SetKeys(const KeyBindings& keys) { impl_->keys = keys; }

int SdlWindow::AddControllerMappings(const std::string& file, std::string* error) {
  // Without joysticks the mappings have nothing to map; saying the file is
  // bad would be a second, wrong warning.
  if (!impl_->joystick->Running()) return 0;
  return plat::AddControllerMappings(file, error);
}

void SdlWindow::SetPlaying(bool playing) {
  if (playing == playing_) return;
  playing_ = playing;
  UpdateCursor();
}

void SdlWindow::UpdateCursor() { SDL_ShowCursor(fullscreen_ || playing_ ? SDL_DISABLE : SDL_ENABLE); }

void SdlWindow::OnWindowEvent(const SDL_WindowEvent& e, WindowRequests& req) {
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
      impl_->taps.Down(ActionBit(Action::Close));
      impl_->pendingModifier = SDL_SCANCODE_UNKNOWN;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      needsRepaint_ = true;
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      needsRepaint_ = true;
      RememberWindowedSize();
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      impl_->taps.Down(ActionBit(Action::FocusLost));
      impl_->pendingModifier = SDL_SCANCODE_UNKNOWN;
      req.focusLost = true;
      break;
    default:
      break;
  }
}

void SdlWindow::OnKey(const SDL_KeyboardEvent& e, WindowRequests& req) {
  const SDL_Scancode code = e.keysym.scancode;
  const bool alt = (e.keysym.mod & KMOD_ALT) != 0;
  if (e.type == SDL_KEYUP) {
    impl_->taps.Up(impl_->ShellActions(code, alt) | impl_->ShellActions(code, !alt));
    impl_->KeyReleased(code);
    return;
  }
  if (e.repeat) return;
  req.anyPress = true;
  impl_->taps.Down(impl_->ShellActions(code, alt));
  impl_->KeyPressed(code, static_cast<SDL_Keymod>(e.keysym.mod));
}

void SdlWindow::OnDevice(const SDL_Event& ev, WindowRequests& req) {
  if (ev.type == SDL_CONTROLLERBUTTONDOWN || ev.type == SDL_JOYBUTTONDOWN) req.anyPress = true;
  if (ev.type == SDL_JOYDEVICEADDED) {
    const char* name = SDL_JoystickNameForIndex(ev.jdevice.which);
    req.note = std::string("Controller connected: ") + (name ? name : "unnamed");
  }
  if (ev.type == SDL_JOYDEVICEREMOVED) req.note = "Controller disconnected";
  impl_->joystick->HandleEvent(ev);
}

WindowRequests SdlWindow::ProcessMessages() {
  WindowRequests req;
  if (g_ownXWindowGone && !lost_) {
    lost_ = true;
    impl_->taps.Down(ActionBit(Action::Close));
  }
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    if (impl_->stale.Ignore(ev)) continue;
    switch (ev.type) {
      case SDL_QUIT:  // SIGINT and SIGTERM too
        impl_->taps.Down(ActionBit(Action::Close));
        break;
      case SDL_WINDOWEVENT:
        OnWindowEvent(ev.window, req);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        OnKey(ev.key, req);
        break;
      default:
        OnDevice(ev, req);
        break;
    }
  }
  return req;
}

InputSnapshot SdlWindow::Input() {
  InputSnapshot in;
  const Uint8* state = SDL_GetKeyboardState(nullptr);
  const Impl& m = *impl_;
  const bool alt = (SDL_GetModState() & KMOD_ALT) != 0;
  for (int a = 0; a < kBindableCount; ++a) in.Set(static_cast<Action>(a), m.AnyHeld(static_cast<Action>(a), state));
  // Alt+Enter is the fullscreen key: it neither starts nor confirms.
  if (alt) {
    in.Set(Action::Start, false);
    in.Set(Action::Confirm, false);
  }
  // The menus' moves, beside the game's: an arrow moves a menu as it steers.
  in.actions |= MenuMovesOf(in.actions);
  in.actions = impl_->taps.Seen(in.actions);
  in.pressedKey = impl_->pressedKey;

  impl_->joystick->Read(in);
  return in;
}

namespace {

// The square the picture fills in a `w` x `h` output, and how it gets there.
struct Placement {
  SDL_Rect square;
  enum How { Linear, Nearest, Crisp } how;  // Crisp: TSharpScaler's way
};

Placement Place(int w, int h, int size, ScaleMode scale) {
  int side = std::min(w, h);
  Placement::How how = side == size ? Placement::Nearest : Placement::Linear;
  if (scale == ScaleMode::Pixel && side >= size) {
    side = side / size * size;
    how = Placement::Nearest;
  } else if (scale == ScaleMode::Sharp && side > 0) {
    // A whole multiple needs no seams: nearest pixels alone are the same.
    how = side % size == 0 ? Placement::Nearest : Placement::Crisp;
  }
  return {{(w - side) / 2, (h - side) / 2, side, side}, how};
}

// Scales `picture` into the window surface with Cairo (pixman's SIMD paths):
// only the square is drawn each time; the black around it when the window
// asks for a full repaint. False, with SDL's error set, when the picture
// did not reach the screen.
bool PresentToSurface(SDL_Window* window, const TBitmap& picture, ScaleMode scale, bool full, TSharpScaler& sharp) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return false;
  // A window with no inside (minimised, say, on some systems) has nothing to
  // show; the picture comes back with the size-change that restores it.
  if (surface->w <= 0 || surface->h <= 0) return true;
  const Placement p = Place(surface->w, surface->h, picture.Width(), scale);
  if (surface->format->BytesPerPixel != 4 || surface->format->Rmask != 0x00FF0000 ||
      surface->format->Gmask != 0x0000FF00 || surface->format->Bmask != 0x000000FF) {
    // A screen of another pixel layout: SDL converts, nearest-pixel only.
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(picture.Row(0)),
                                                          picture.Width(), picture.Height(), 32, picture.Stride(),
                                                          SDL_PIXELFORMAT_ARGB8888);
    if (!src) return false;
    SDL_Rect square = p.square;  // SDL_BlitScaled clips it in place
    const bool ok = SDL_FillRect(surface, nullptr, 0) == 0 && SDL_BlitScaled(src, nullptr, surface, &square) == 0;
    SDL_FreeSurface(src);
    return ok && SDL_UpdateWindowSurface(window) == 0;
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  cairo_surface_t* target = cairo_image_surface_create_for_data(static_cast<unsigned char*>(surface->pixels),
                                                                CAIRO_FORMAT_RGB24, surface->w, surface->h,
                                                                surface->pitch);
  cairo_t* cr = cairo_create(target);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  if (full) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
  }
  // One to one, the rows are copied as they are: Cairo's path for it costs
  // several times a copy.
  const bool rows = p.how == Placement::Nearest && p.square.w == picture.Width();
  if (p.how != Placement::Crisp && !rows) {
    cairo_rectangle(cr, p.square.x, p.square.y, p.square.w, p.square.h);
    cairo_clip(cr);
    cairo_translate(cr, p.square.x, p.square.y);
    const double k = static_cast<double>(p.square.w) / picture.Width();
    cairo_scale(cr, k, k);
    cairo_set_source_surface(cr, picture.Surface(), 0, 0);
    cairo_pattern_t* src = cairo_get_source(cr);
    // Pad keeps the edge pixels' filter taps inside the picture, which is
    // also what lets pixman take its fast scaling paths.
    cairo_pattern_set_extend(src, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(src, p.how == Placement::Nearest ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
  }
  const cairo_status_t drawn = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
  if ((p.how == Placement::Crisp || rows) && drawn == CAIRO_STATUS_SUCCESS) {
    auto* corner = static_cast<unsigned char*>(surface->pixels) +
                   static_cast<std::ptrdiff_t>(p.square.y) * surface->pitch + static_cast<std::ptrdiff_t>(p.square.x) * 4;
    if (rows) {
      for (int y = 0; y < p.square.h; ++y) {
        std::memcpy(corner + static_cast<std::ptrdiff_t>(y) * surface->pitch, picture.Row(y),
                    static_cast<std::size_t>(p.square.w) * 4);
      }
    } else {
      sharp.Scale(picture, reinterpret_cast<std::uint32_t*>(corner), surface->pitch, p.square.w);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (drawn != CAIRO_STATUS_SUCCESS) {
    SDL_SetError("%s", cairo_status_to_string(drawn));
    return false;
  }
  if (full) return SDL_UpdateWindowSurface(window) == 0;
  return SDL_UpdateWindowSurfaceRects(window, &p.square, 1) == 0;
}

// The accelerated presenter's upload and draw; false, with SDL's error set,
// when any step failed. `big` is the texture `Sharp` goes through (see
// Impl), made or remade here at the size it needs.
bool PresentWithRenderer(SDL_Renderer* renderer, SDL_Texture* texture, SDL_Texture*& big, int& bigSide,
                         const TBitmap& picture, ScaleMode scale) {
  if (SDL_UpdateTexture(texture, nullptr, picture.Row(0), picture.Stride()) != 0) return false;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) return false;
  if (w <= 0 || h <= 0) return true;  // nothing to show, as above
  Placement p = Place(w, h, picture.Width(), scale);
  SDL_Texture* shown = texture;
  if (p.how == Placement::Crisp) {
    // Up to the whole multiple with nearest pixels, on the GPU, then down
    // with linear filtering; a renderer that cannot draw into a texture
    // shows it smooth.
    const int side = TSharpScaler::Multiple(p.square.w, picture.Width()) * picture.Width();
    if (big && bigSide != side) {
      SDL_DestroyTexture(big);
      big = nullptr;
    }
    if (!big && SDL_RenderTargetSupported(renderer)) {
      big = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, side, side);
      bigSide = side;
    }
    if (big && SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest) == 0 && SDL_SetRenderTarget(renderer, big) == 0) {
      const bool up = SDL_RenderCopy(renderer, texture, nullptr, nullptr) == 0;
      if (SDL_SetRenderTarget(renderer, nullptr) != 0 || !up) return false;
      shown = big;
    }
    p.how = Placement::Linear;
  }
  if (SDL_SetTextureScaleMode(shown, p.how == Placement::Nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear) != 0 ||
      SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255) != 0 || SDL_RenderClear(renderer) != 0 ||
      SDL_RenderCopy(renderer, shown, nullptr, &p.square) != 0) {
    return false;
  }
  SDL_RenderPresent(renderer);
  return true;
}

// The longest WaitUntil sleeps in one go, whatever it is asked: a due time
// far off (a clock that jumped, a mistaken caller) costs the loop a look
// four times a second, never a window that stops answering.
constexpr double kLongestWaitMs = 250;

}  // namespace

void SdlWindow::Present(const TBitmap& picture) {
  // The window was made for one size of picture (the accelerated presenter's
  // texture has it); another would be read past its end or drawn wrong.
  const int size = impl_->pictureSize;
  if (picture.Width() != size || picture.Height() != size || !picture.Row(0)) {
    impl_->WarnOnce("a " + std::to_string(picture.Width()) + " x " + std::to_string(picture.Height()) +
                    " picture cannot be shown in a window made for " + std::to_string(size) + " x " +
                    std::to_string(size) + "; not shown");
    return;
  }
  if (!shown_) {
    SDL_ShowWindow(impl_->window);
    shown_ = true;
  }
  // A page's window is the picture's size: its canvas takes the picture as it is.
  const bool ok = impl_->inPage ? PresentOnPage(picture)
                  : impl_->renderer
                      ? PresentWithRenderer(impl_->renderer, impl_->texture, impl_->bigTexture, impl_->bigSide, picture,
                                            impl_->scale)
                      : PresentToSurface(impl_->window, picture, impl_->scale, needsRepaint_, impl_->sharp);
  // A failed present (the window is changing size, say) is retried as a full
  // repaint by the next one; a retry that fails too is said once.
  needsRepaint_ = !ok;
  if (ok && !impl_->toldShown) {
    impl_->toldShown = true;
    TellPage("shown");  // a page stops saying that it loads
  }
  if (ok) {
    impl_->failedPresents = 0;
  } else if (++impl_->failedPresents >= 2) {
    impl_->WarnOnce(std::string("cannot show the picture (") + SDL_GetError() + "); trying again each frame");
  }
}

void SdlWindow::WaitUntil(std::int64_t dueMs) {
  // Whole milliseconds are waited for events; the last fraction is slept
  // out exactly, so the next pass finds its frame due on time rather than up
  // to a millisecond late, which over fifty frames would cost one of them.
  const Uint64 freq = SDL_GetPerformanceFrequency();
  const auto nowMs = [&] {
    const Uint64 c = SDL_GetPerformanceCounter();
    return static_cast<double>(c / freq) * 1000.0 + static_cast<double>(c % freq) * 1000.0 / static_cast<double>(freq);
  };
  const double start = nowMs();
  const double end = std::min(static_cast<double>(dueMs), start + kLongestWaitMs);
  const double left = end - start;
  if (left <= 0) return;
  if (left >= 1.0 && SDL_WaitEventTimeout(nullptr, static_cast<int>(left)) != 0) return;  // an event: handle it
  const double rest = std::min(end - nowMs(), kLongestWaitMs);
  if (rest > 0) {
    const auto ns = static_cast<long long>(rest * 1e6);
    const timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    nanosleep(&ts, nullptr);
  }
}

std::int64_t SdlWindow::NowMs() {
  static const Uint64 freq = SDL_GetPerformanceFrequency();
  const Uint64 c = SDL_GetPerformanceCounter();
  return static_cast<std::int64_t>((c / freq) * 1000 + (c % freq) * 1000 / freq);
}

}  // namespace plat
