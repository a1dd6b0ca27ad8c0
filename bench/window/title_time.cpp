// How long a player waits for the title: from starting the program to the
// title picture visible in its window, and the same start-up without a window
// (the headless run that saves the title as PNG and exits). Also how soon the
// program ends once its window is closed.
//
// usage: skylance_title_time SKYLANCE [--runs N]
// Needs DISPLAY: an X server with no other window named "Skylance".
//
// The title is "visible" once the window's centred square shows the headless
// title picture at a grid of its points; the window is watched from outside,
// as a player would, by reading its pixels every 2 ms.
#include "x11_close.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Windows of a program that is just starting or ending come and go under us.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

pid_t Spawn(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      dup2(devnull, STDOUT_FILENO);
      dup2(devnull, STDERR_FILENO);
    }
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Waits up to `ms` for the child; its exit status, or nullopt on timeout.
std::optional<int> WaitExit(pid_t pid, int ms) {
  const auto t0 = Clock::now();
  for (;;) {
    int st = 0;
    if (waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    if (MsSince(t0) > ms) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void Kill(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Point {
  int x, y;
  std::uint32_t rgb;
};

// The grid points of the title picture to look for; bright ones where there
// are any, since the window is black before its first picture.
std::vector<Point> TitlePoints(const std::string& png) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  std::vector<Point> all, bright;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 8; y < 632; y += 78) {
      for (int x = 8; x < 632; x += 78) {
        // The window picture is opaque, so premultiplied words are the colour.
        const std::uint32_t w = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFFu;
        all.push_back({x, y, w});
        if ((w >> 16 & 0xFF) + (w >> 8 & 0xFF) + (w & 0xFF) > 48) bright.push_back({x, y, w});
      }
    }
  }
  cairo_surface_destroy(s);
  return bright.size() >= 4 ? bright : all;
}

struct Shown {
  Window window = 0;
  int width = 0, height = 0;
};

std::optional<pid_t> WindowPid(Display* d, Window w) {
  static const Atom kPid = XInternAtom(d, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* prop = nullptr;
  std::optional<pid_t> pid;
  if (XGetWindowProperty(d, w, kPid, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &prop) == Success &&
      prop && n == 1 && format == 32) {
    pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(prop));
  }
  if (prop) XFree(prop);
  return pid;
}

// The viewable top-level window of process `pid` named "Skylance", if any.
std::optional<Shown> FindWindow(Display* d, pid_t pid) {
  Window root_ret, parent;
  Window* kids = nullptr;
  unsigned n = 0;
  std::optional<Shown> found;
  if (!XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent, &kids, &n)) return found;
  for (unsigned i = 0; i < n && !found; ++i) {
    char* name = nullptr;
    if (!XFetchName(d, kids[i], &name) || !name) continue;
    const bool ours = std::strcmp(name, "Skylance") == 0 && WindowPid(d, kids[i]) == pid;
    XFree(name);
    XWindowAttributes a{};
    if (ours && XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable) {
      found = Shown{kids[i], a.width, a.height};
    }
  }
  if (kids) XFree(kids);
  return found;
}

std::optional<std::uint32_t> PixelAt(Display* d, Window w, int x, int y) {
  XImage* img = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return std::nullopt;
  const unsigned long p = XGetPixel(img, 0, 0);
  auto ch = [p](unsigned long mask) {
    int shift = 0;
    while (mask && !((mask >> shift) & 1)) ++shift;
    const unsigned long max = mask >> shift;
    return max ? static_cast<std::uint32_t>(((p & mask) >> shift) * 255 / max) : 0u;
  };
  const std::uint32_t rgb = ch(img->red_mask) << 16 | ch(img->green_mask) << 8 | ch(img->blue_mask);
  XDestroyImage(img);
  return rgb;
}

bool Near(std::uint32_t a, std::uint32_t b) {
  for (int s = 0; s <= 16; s += 8) {
    if (std::abs(static_cast<int>(a >> s & 0xFF) - static_cast<int>(b >> s & 0xFF)) > 8) return false;
  }
  return true;
}

enum class Look { Title, NotYet, Unreadable };

// Whether the square of the window shows every title point. Stops at the
// first miss, so the polls before the title are cheap; `miss` tells which.
Look ShowsTitle(Display* d, const Shown& s, const std::vector<Point>& pts, std::string& miss) {
  const int side = std::min(s.width, s.height);
  const int ox = (s.width - side) / 2, oy = (s.height - side) / 2;
  for (const Point& p : pts) {
    const int x = ox + p.x * side / 640, y = oy + p.y * side / 640;
    const auto c = PixelAt(d, s.window, x, y);
    if (!c || !Near(*c, p.rgb)) {
      char buf[96];
      if (c) {
        std::snprintf(buf, sizeof buf, "window (%d,%d) is #%06X, title #%06X", x, y, *c, p.rgb);
      } else {
        std::snprintf(buf, sizeof buf, "window (%d,%d) cannot be read", x, y);
      }
      miss = buf;
      return c ? Look::NotYet : Look::Unreadable;
    }
  }
  return Look::Title;
}

void SendDelete(Display* d, Window w) {
  xshot::RequestClose(d, w);
  XFlush(d);
}

struct Run {
  double mapped = 0, title = 0, closed = 0;
  double cpu = 0;  // ms of CPU, every thread, from start to the title seen
  int status = 0;
};

double CpuMs(const rusage& ru) {
  return (static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

// Kills the child and returns the CPU time it had used: stopped where it
// stands, the count is that of reaching this moment.
double KillForCpu(pid_t pid) {
  kill(pid, SIGKILL);
  int st = 0;
  rusage ru{};
  wait4(pid, &st, 0, &ru);
  return CpuMs(ru);
}

// A start whose window never appeared: SDL 2 runs on its offscreen driver
// when the X server refuses its connection, which a busy Xvfb now and then
// does. Such a start is made again rather than counted.
struct NoWindow {};

// A start watched to its title. With `cpu`, the game is stopped the moment
// its title is seen and its CPU time to that moment counted; otherwise its
// window is closed and the time to its exit counted.
std::optional<Run> WindowRun(Display* d, const std::string& game, const std::vector<Point>& pts, bool cpu) {
  constexpr int kTimeoutMs = 30000;
  constexpr int kNoWindowMs = 15000;
  Run r;
  const auto t0 = Clock::now();
  const pid_t pid = Spawn({game});
  std::optional<Shown> shown;
  while (!(shown = FindWindow(d, pid))) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      std::fprintf(stderr, "title_time: %s exited before its window appeared\n", game.c_str());
      return std::nullopt;
    }
    if (MsSince(t0) > kNoWindowMs) {
      std::fprintf(stderr, "title_time: no window from %s in %d s\n", game.c_str(), kNoWindowMs / 1000);
      Kill(pid);
      throw NoWindow{};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  r.mapped = MsSince(t0);
  std::string miss;
  for (Look look; (look = ShowsTitle(d, *shown, pts, miss)) != Look::Title;) {
    // SDL may map a first window and replace it with another once its
    // renderer is up; follow the replacement.
    if (look == Look::Unreadable) {
      if (auto again = FindWindow(d, pid)) shown = again;
    }
    if (MsSince(t0) > kTimeoutMs) {
      std::fprintf(stderr, "title_time: the window never showed the title: %s\n", miss.c_str());
      Kill(pid);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  r.title = MsSince(t0);
  if (cpu) {
    r.cpu = KillForCpu(pid);
    return r;
  }

  const auto tClose = Clock::now();
  SendDelete(d, shown->window);
  const auto status = WaitExit(pid, 10000);
  if (!status) {
    std::fprintf(stderr, "title_time: still running 10 s after its window was closed\n");
    Kill(pid);
    return std::nullopt;
  }
  r.closed = MsSince(tClose);
  r.status = *status;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: skylance_title_time SKYLANCE [--runs N]\n");
    return 2;
  }
  const std::string game = argv[1];
  int runs = 7;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: skylance_title_time SKYLANCE [--runs N]\n");
      return 2;
    }
  }

  char dir[] = "/tmp/skylance_title_time.XXXXXX";
  if (!mkdtemp(dir)) {
    std::perror("title_time: mkdtemp");
    return 1;
  }
  const std::string png = std::string(dir) + "/title.png";

  std::vector<double> headless, headlessCpu;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    const pid_t pid = Spawn({game, "--headless", "--frames", "0", "--screenshot", "0:" + png});
    int st = 0;
    rusage ru{};
    if (wait4(pid, &st, 0, &ru) != pid || !WIFEXITED(st) || WEXITSTATUS(st) != 0) {
      std::fprintf(stderr, "title_time: the headless run failed\n");
      return 1;
    }
    headless.push_back(MsSince(t0));
    headlessCpu.push_back(CpuMs(ru));
  }
  const std::vector<Point> pts = TitlePoints(png);
  unlink(png.c_str());
  rmdir(dir);
  if (pts.empty()) {
    std::fprintf(stderr, "title_time: cannot read the headless title picture\n");
    return 1;
  }

  Display* d = nullptr;
  for (int attempt = 0; attempt < 10 && !(d = XOpenDisplay(nullptr)); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!d) {
    std::fprintf(stderr, "title_time: cannot open display %s\n", XDisplayName(nullptr));
    return 1;
  }
  XSetErrorHandler(IgnoreXError);
  std::vector<double> mapped, title, closed, cpu, cpuTitle;
  int badStatus = 0;
  int restarts = 0;
  // Starts alternate: one closed by its window, one stopped for its CPU.
  for (int i = 0; i < 2 * runs; ++i) {
    const bool forCpu = i % 2 == 1;
    std::optional<Run> r;
    try {
      r = WindowRun(d, game, pts, forCpu);
    } catch (const NoWindow&) {
      if (++restarts <= 2) {
        std::fprintf(stderr, "title_time: started again\n");
        --i;
        continue;
      }
    }
    if (!r) {
      XCloseDisplay(d);
      return 1;
    }
    if (forCpu) {
      cpu.push_back(r->cpu);
      cpuTitle.push_back(r->title);
    } else {
      mapped.push_back(r->mapped);
      title.push_back(r->title);
      closed.push_back(r->closed);
    }
    if (r->status != 0) badStatus = r->status;
    // Let the X server forget the last window before the next start.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  XCloseDisplay(d);

  auto line = [](const char* what, const std::vector<double>& v) {
    std::printf("  %-44s %7.1f ms   (min %.1f, max %.1f)\n", what, Median(v), *std::min_element(v.begin(), v.end()),
                *std::max_element(v.begin(), v.end()));
  };
  std::printf("Time to the first title picture, median of %d runs:\n", runs);
  line("headless: start to title PNG saved, exited", headless);
  line("headless: CPU of that run, every thread", headlessCpu);
  line("window: start to its first window mapped", mapped);
  line("window: start to title visible", title);
  line("window: CPU from start to title visible", cpu);
  line("window: (wall time of those runs)", cpuTitle);
  line("window: close to process exit", closed);
  std::printf("  aim: CPU to the title at most 100 ms, wall at most 150 ms on a quiet machine\n");
  if (badStatus) {
    std::printf("  the game exited with status %d after its window was closed\n", badStatus);
    return 1;
  }
  return 0;
}
