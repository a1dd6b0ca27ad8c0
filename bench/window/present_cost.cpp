// Where a frame's present goes, step by step, in a window of a given size:
// the same calls the game's two presenters make, timed one by one on a
// 640 x 640 picture that changes every frame, paced at 50 frames a second.
//
//   software: Cairo scales the picture into SDL's window surface ("scale"),
//             SDL_UpdateWindowSurfaceRects hands the square to the screen
//             ("upload + present"); also a full SDL_UpdateWindowSurface, as a
//             repaint does. SDL 2 backs the window surface on X11 with an
//             OpenGL texture when it can ("texture framebuffer"); the same
//             steps run again with that turned off, where SDL writes straight
//             to the X server (MIT-SHM).
//   gpu:      SDL_UpdateTexture of the picture ("upload"), clear and scaled
//             copy, flushed and finished ("draw"), SDL_RenderPresent
//             ("present").
//
// Each step is reported as wall time and as CPU of this whole process (every
// thread, so Mesa's llvmpipe workers count), median per frame; with --xvfb PID
// also the X server's CPU per frame. No game code runs: this is SDL, Cairo
// and the X server alone, which is why it calls SDL itself.
//
// usage: skylance_present_cost [--size WxH] [--fullscreen] [--frames N] [--xvfb PID]
//                              [--only software|direct|gpu]
#include <SDL.h>
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPicture = 640;  // the game's picture, square
constexpr int kFrameMs = 20;   // the game's frame pace

struct Options {
  int width = 1920, height = 1080;
  bool fullscreen = false;
  int frames = 150;
  long xvfb = 0;     // pid of the X server to charge, 0 = none
  std::string only;  // one family of paths, empty = all
};

[[noreturn]] void Usage(const char* why) {
  std::fprintf(stderr,
               "present_cost: %s\n"
               "usage: skylance_present_cost [--size WxH] [--fullscreen] [--frames N] [--xvfb PID]\n"
               "                             [--only software|direct|gpu]\n",
               why);
  std::exit(2);
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(("option " + a + " needs a value").c_str());
      return argv[++i];
    };
    if (a == "--size") {
      const std::string v = value();
      if (std::sscanf(v.c_str(), "%dx%d", &o.width, &o.height) != 2 || o.width < 64 || o.height < 64) {
        Usage(("bad value for --size: \"" + v + "\" (want WxH, each at least 64)").c_str());
      }
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--frames") {
      o.frames = std::atoi(value().c_str());
      if (o.frames < 10) Usage("--frames wants at least 10");
    } else if (a == "--xvfb") {
      o.xvfb = std::atol(value().c_str());
    } else if (a == "--only") {
      o.only = value();
      if (o.only != "software" && o.only != "direct" && o.only != "gpu") Usage("bad value for --only");
    } else {
      Usage(("unknown option \"" + a + "\"").c_str());
    }
  }
  return o;
}

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double CpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// utime + stime of another process in ms; 0 when it cannot be read.
double ProcessMs(long pid) {
  if (pid <= 0) return 0;
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const auto close = s.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(s.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; rest >> field; ++i) {  // field numbers as in proc(5)
    if (i == 14) utime = std::stoull(field);
    if (i == 15) {
      stime = std::stoull(field);
      break;
    }
  }
  return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One timed step: wall and process-CPU milliseconds of each frame.
struct Step {
  const char* name;
  std::vector<double> wall, cpu;
};

// Times `fn` as one more sample of `s`.
template <class Fn>
void Time(Step& s, Fn&& fn) {
  const double w0 = NowMs(), c0 = CpuMs();
  fn();
  s.wall.push_back(NowMs() - w0);
  s.cpu.push_back(CpuMs() - c0);
}

// The game's picture stand-in: opaque, detailed enough that a scaler cannot
// take a shortcut, with a band that moves a row per frame.
class Picture {
 public:
  Picture() : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPicture, kPicture)) {
    cairo_t* cr = cairo_create(surface_);
    for (int y = 0; y < kPicture; y += 16) {
      for (int x = 0; x < kPicture; x += 16) {
        cairo_set_source_rgb(cr, (x % 256) / 255.0, (y % 256) / 255.0, ((x + y) % 256) / 255.0);
        cairo_rectangle(cr, x, y, 16, 16);
        cairo_fill(cr);
      }
    }
    cairo_destroy(cr);
  }
  ~Picture() { cairo_surface_destroy(surface_); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  void Animate(int frame) {
    cairo_surface_flush(surface_);
    unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    const int band = frame % kPicture;
    for (int y = 0; y < kPicture; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
      const std::uint32_t c = (y >= band && y < band + 16) ? 0xFF00FFFFu : 0xFF203050u;
      for (int x = 0; x < 8; ++x) row[x] = c;
    }
    cairo_surface_mark_dirty(surface_);
  }
  cairo_surface_t* Surface() const { return surface_; }
  const void* Pixels() const { return cairo_image_surface_get_data(surface_); }
  int Stride() const { return cairo_image_surface_get_stride(surface_); }

 private:
  cairo_surface_t* surface_;
};

// The centred square the picture fills, as the game places it.
SDL_Rect Square(int w, int h, bool sharp) {
  int side = std::min(w, h);
  if (sharp && side >= kPicture) side = side / kPicture * kPicture;
  return {(w - side) / 2, (h - side) / 2, side, side};
}

void ScaleInto(SDL_Surface* surface, const Picture& pic, const SDL_Rect& sq, bool nearest, bool clear) {
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  cairo_surface_t* target = cairo_image_surface_create_for_data(static_cast<unsigned char*>(surface->pixels),
                                                                CAIRO_FORMAT_RGB24, surface->w, surface->h,
                                                                surface->pitch);
  cairo_t* cr = cairo_create(target);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  if (clear) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
  }
  cairo_rectangle(cr, sq.x, sq.y, sq.w, sq.h);
  cairo_clip(cr);
  cairo_translate(cr, sq.x, sq.y);
  const double k = static_cast<double>(sq.w) / kPicture;
  cairo_scale(cr, k, k);
  cairo_set_source_surface(cr, pic.Surface(), 0, 0);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), nearest || k == 1.0 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

// A window of the asked size, shown and settled, on a fresh SDL video.
SDL_Window* OpenWindow(const Options& o, const char* caption) {
  // When it cannot reach the X server at once (a busy Xvfb refuses a
  // connection now and then), SDL 2 quietly takes its offscreen driver, whose
  // presents cost nothing; so the X driver is insisted on, with a few tries.
  for (int attempt = 1;; ++attempt) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      std::fprintf(stderr, "present_cost: cannot start SDL video: %s\n", SDL_GetError());
      std::exit(1);
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) break;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (attempt == 10) {
      std::fprintf(stderr, "present_cost: SDL video runs on \"%s\", not on the X server %s\n",
                   driver ? driver : "nothing", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "(DISPLAY unset)");
      std::exit(1);
    }
    std::fprintf(stderr, "present_cost: SDL video came up on \"%s\"; trying the X server again\n",
                 driver ? driver : "nothing");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
  if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* w =
      SDL_CreateWindow(caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
  if (!w) {
    std::fprintf(stderr, "present_cost: cannot open the window: %s\n", SDL_GetError());
    std::exit(1);
  }
  return w;
}

// Shows the window and lets the window manager place it; then its size.
void Settle(SDL_Window* w, int& width, int& height) {
  SDL_ShowWindow(w);
  const double until = NowMs() + 700;
  SDL_Event ev;
  while (NowMs() < until) {
    while (SDL_PollEvent(&ev)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  SDL_GetWindowSize(w, &width, &height);
}

void CloseVideo(SDL_Window* w) {
  SDL_DestroyWindow(w);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Sleeps out the rest of the frame that began at `start`, pumping events so
// the window stays answered, as the game's loop does.
void Pace(double start) {
  SDL_PumpEvents();
  const double left = start + kFrameMs - NowMs();
  if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(left));
}

struct Result {
  std::string path;
  std::vector<Step> steps;
  double xvfbMsPerFrame = 0;
  std::string note;
};

void Print(const Result& r, const Options& o) {
  double wall = 0, cpu = 0;
  std::printf("  %-44s", r.path.c_str());
  for (const Step& s : r.steps) {
    const double w = Median(s.wall), c = Median(s.cpu);
    wall += w;
    cpu += c;
    std::printf("  %s %6.2f [%5.2f]", s.name, w, c);
  }
  std::printf("\n  %-44s  total %6.2f ms [%5.2f]", "", wall, cpu);
  if (o.xvfb > 0) std::printf("  Xvfb %5.2f ms", r.xvfbMsPerFrame);
  std::printf("  -> at most %.0f frames/s%s%s\n", wall > 0 ? std::min(1000.0 / wall, 1e4) : 0.0,
              r.note.empty() ? "" : "; ", r.note.c_str());
}

// The software presenter; `textureFramebuffer` is SDL's own choice left as
// the game leaves it (true) or turned off (false).
Result Software(const Options& o, bool sharp, bool textureFramebuffer) {
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, textureFramebuffer ? "1" : "0", SDL_HINT_OVERRIDE);
  SDL_Window* w = OpenWindow(o, "Skylance present cost");
  int width = 0, height = 0;
  Settle(w, width, height);
  SDL_Surface* surface = SDL_GetWindowSurface(w);
  if (!surface) {
    std::fprintf(stderr, "present_cost: no window surface: %s\n", SDL_GetError());
    std::exit(1);
  }
  Result r;
  r.path = std::string("software ") + (sharp ? "sharp" : "smooth") +
           (textureFramebuffer ? " (as now)" : " (no texture framebuffer)");
  // SDL_GetRenderer finds the renderer SDL made for the window surface, if any.
  if (SDL_Renderer* backing = SDL_GetRenderer(w)) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(backing, &info);
    r.note = std::string("surface is an ") + info.name + " texture";
  } else {
    r.note = "surface goes to X directly";
  }
  r.note += ", " + std::to_string(width) + "x" + std::to_string(height);
  Picture pic;
  const SDL_Rect sq = Square(width, height, sharp);
  ScaleInto(surface, pic, sq, sharp, true);
  SDL_UpdateWindowSurface(w);
  Step scale{"scale", {}, {}}, present{"upload+present", {}, {}}, full{"full update", {}, {}};
  // A present SDL refuses (its surface went stale) is counted, and the
  // surface fetched again, as the game does.
  int refused = 0;
  auto check = [&](int status) {
    if (status == 0) return;
    ++refused;
    surface = SDL_GetWindowSurface(w);
    if (!surface) {
      std::fprintf(stderr, "present_cost: the window surface is gone: %s\n", SDL_GetError());
      std::exit(1);
    }
  };
  const double x0 = ProcessMs(o.xvfb);
  for (int f = 0; f < o.frames; ++f) {
    const double start = NowMs();
    pic.Animate(f);
    Time(scale, [&] { ScaleInto(surface, pic, sq, sharp, false); });
    Time(present, [&] { check(SDL_UpdateWindowSurfaceRects(w, &sq, 1)); });
    Pace(start);
  }
  const double x1 = ProcessMs(o.xvfb);
  for (int f = 0; f < o.frames / 3; ++f) {
    const double start = NowMs();
    pic.Animate(f);
    ScaleInto(surface, pic, sq, sharp, false);
    Time(full, [&] { check(SDL_UpdateWindowSurface(w)); });
    Pace(start);
  }
  r.steps = {scale, present};
  r.xvfbMsPerFrame = (x1 - x0) / o.frames;
  CloseVideo(w);
  char buf[96];
  std::snprintf(buf, sizeof buf, "; a full SDL_UpdateWindowSurface %.2f ms [%.2f]", Median(full.wall),
                Median(full.cpu));
  r.note += buf;
  if (refused) r.note += "; " + std::to_string(refused) + " presents refused";
  return r;
}

using GlFinishFn = void (*)();

Result Gpu(const Options& o, bool sharp) {
  SDL_Window* w = OpenWindow(o, "Skylance present cost");
  SDL_Renderer* renderer = SDL_CreateRenderer(w, -1, 0);
  if (!renderer) {
    std::fprintf(stderr, "present_cost: cannot create a renderer: %s\n", SDL_GetError());
    std::exit(1);
  }
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kPicture, kPicture);
  int width = 0, height = 0;
  Settle(w, width, height);
  SDL_GetRendererOutputSize(renderer, &width, &height);
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  Result r;
  r.path = std::string("gpu ") + (sharp ? "sharp" : "smooth");
  r.note = std::string(info.name) + " renderer, " + std::to_string(width) + "x" + std::to_string(height);
  // Finishing after the draw splits the rasterising from the swap; the
  // present would wait for it anyway.
  auto finish = reinterpret_cast<GlFinishFn>(
      std::strncmp(info.name, "opengl", 6) == 0 ? SDL_GL_GetProcAddress("glFinish") : nullptr);
  Picture pic;
  const SDL_Rect sq = Square(width, height, sharp);
  SDL_SetTextureScaleMode(texture, sharp ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  Step upload{"upload", {}, {}}, draw{"draw", {}, {}}, present{"present", {}, {}};
  const double x0 = ProcessMs(o.xvfb);
  for (int f = 0; f < o.frames; ++f) {
    const double start = NowMs();
    pic.Animate(f);
    Time(upload, [&] { SDL_UpdateTexture(texture, nullptr, pic.Pixels(), pic.Stride()); });
    Time(draw, [&] {
      SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
      SDL_RenderClear(renderer);
      SDL_RenderCopy(renderer, texture, nullptr, &sq);
      SDL_RenderFlush(renderer);
      if (finish) finish();
    });
    Time(present, [&] { SDL_RenderPresent(renderer); });
    Pace(start);
  }
  r.xvfbMsPerFrame = (ProcessMs(o.xvfb) - x0) / o.frames;
  r.steps = {upload, draw, present};
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  CloseVideo(w);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  if (SDL_Init(0) != 0) {
    std::fprintf(stderr, "present_cost: cannot start SDL: %s\n", SDL_GetError());
    return 1;
  }
  // Frames are paced by the clock, as the game's are.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  std::printf("Present cost per frame, %d x %d %s, %d frames at 50 a second; median ms wall [CPU of this process]\n",
              o.width, o.height, o.fullscreen ? "fullscreen" : "window", o.frames);
  auto want = [&](const char* family) { return o.only.empty() || o.only == family; };
  for (bool sharp : {false, true}) {
    if (want("software")) Print(Software(o, sharp, true), o);
    if (want("direct")) Print(Software(o, sharp, false), o);
    if (want("gpu")) Print(Gpu(o, sharp), o);
  }
  SDL_Quit();
  return 0;
}
