// xshot: grab an X window (or the root window) with XGetImage, optionally
// write it as PNG, and print chosen pixels as "X,Y #RRGGBB" lines.
//
//   xshot [--display NAME] (--window ID | --root) [--geometry]
//         [--out FILE.png] [--pixel X,Y]... [--close | --destroy]
//   xshot --png FILE.png [--pixel X,Y]...
//
// --png reads the pixels of a picture instead, so a test can hold the window
// against a picture the game saved itself.
// --geometry prints "WIDTHxHEIGHT" of the window first. --close, done last,
// asks the window to close the way a window manager's close button does (a
// WM_DELETE_WINDOW message): there is no window manager under Xvfb, and
// destroying the window outright only kills its client with an X error.
// --destroy does just that, as another program on the desktop might: the
// window goes, its client is left to find out.
// ID may be decimal or 0x-hex (xdotool prints decimal).
// Exit status: 0 ok, 1 X or file failure, 2 bad usage.
#include "x11_close.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: xshot [--display NAME] (--window ID | --root) [--geometry]\n"
    "             [--out FILE.png] [--pixel X,Y]... [--close | --destroy]\n"
    "       xshot --png FILE.png [--pixel X,Y]...\n";

int Usage(const std::string& why) {
  std::fprintf(stderr, "xshot: %s\n%s", why.c_str(), kUsage);
  return 2;
}

// A window that vanishes mid-way must give a message and status 1, not abort
// the process through Xlib's default handler.
int gXError = 0;
int OnXError(Display*, XErrorEvent* e) {
  gXError = e->error_code;
  return 0;
}

// Scales the channel under `mask` to 8 bits.
unsigned Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long max = mask >> shift;
  const unsigned long v = (pixel & mask) >> shift;
  return static_cast<unsigned>((v * 255 + max / 2) / max);
}

// Prints "X,Y #RRGGBB" for each chosen pixel; `rgb(x, y)` reads one.
// Returns 1 when a pixel lies outside.
template <class Rgb>
int PrintPixels(const std::vector<std::pair<int, int>>& pixels, int width, int height, Rgb rgb) {
  int status = 0;
  for (auto [x, y] : pixels) {
    if (x < 0 || y < 0 || x >= width || y >= height) {
      std::printf("%d,%d outside\n", x, y);
      status = 1;
    } else {
      std::printf("%d,%d #%06X\n", x, y, rgb(x, y) & 0xFFFFFFu);
    }
  }
  return status;
}

// Pixels of a PNG, straight RGB; a transparent pixel reads as its colour
// un-premultiplied, which is all a comparison with an opaque window needs.
int ReadPng(const char* path, const std::vector<std::pair<int, int>>& pixels) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "xshot: cannot read %s: %s\n", path, cairo_status_to_string(cairo_surface_status(s)));
    cairo_surface_destroy(s);
    return 1;
  }
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  const bool alpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
  const int status = PrintPixels(pixels, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s),
                                 [&](int x, int y) -> std::uint32_t {
    const std::uint32_t w = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x];
    const unsigned a = alpha ? w >> 24 : 255;
    if (a == 0 || a == 255) return w;
    auto un = [a](unsigned c) { return std::min(255u, (c * 255 + a / 2) / a); };
    return un(w >> 16 & 0xFF) << 16 | un(w >> 8 & 0xFF) << 8 | un(w & 0xFF);
  });
  cairo_surface_destroy(s);
  return status;
}

int Grab(Display* dpy, Window w, const XWindowAttributes& attr, const char* out,
         const std::vector<std::pair<int, int>>& pixels) {
  // An unmapped window has no contents to read.
  if (attr.map_state != IsViewable) {
    std::fprintf(stderr, "xshot: window 0x%lx is not viewable\n", w);
    return 1;
  }
  XImage* img = XGetImage(dpy, w, 0, 0, static_cast<unsigned>(attr.width), static_cast<unsigned>(attr.height), AllPlanes, ZPixmap);
  XSync(dpy, False);
  if (!img || gXError) {
    std::fprintf(stderr, "xshot: cannot read the contents of window 0x%lx\n", w);
    if (img) XDestroyImage(img);
    return 1;
  }
  auto rgb = [img](int x, int y) -> std::uint32_t {
    const unsigned long v = XGetPixel(img, x, y);
    return Channel(v, img->red_mask) << 16 | Channel(v, img->green_mask) << 8 | Channel(v, img->blue_mask);
  };
  int status = PrintPixels(pixels, img->width, img->height, rgb);

  if (out) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, img->width, img->height);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < img->height; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      for (int x = 0; x < img->width; ++x) row[x] = rgb(x, y);
    }
    cairo_surface_mark_dirty(s);
    const cairo_status_t st = cairo_surface_write_to_png(s, out);
    cairo_surface_destroy(s);
    if (st != CAIRO_STATUS_SUCCESS) {
      std::fprintf(stderr, "xshot: cannot write %s: %s\n", out, cairo_status_to_string(st));
      status = 1;
    }
  }
  XDestroyImage(img);
  return status;
}

int SendDelete(Display* dpy, Window w) {
  xshot::RequestClose(dpy, w);
  XSync(dpy, False);
  if (gXError) {
    std::fprintf(stderr, "xshot: cannot send WM_DELETE_WINDOW to window 0x%lx\n", w);
    return 1;
  }
  return 0;
}

int Destroy(Display* dpy, Window w) {
  XDestroyWindow(dpy, w);
  XSync(dpy, False);
  if (gXError) {
    std::fprintf(stderr, "xshot: cannot destroy window 0x%lx\n", w);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* displayName = nullptr;
  const char* out = nullptr;
  const char* png = nullptr;
  Window id = 0;
  bool root = false;
  bool geometry = false;
  bool close = false;
  bool destroy = false;
  std::vector<std::pair<int, int>> pixels;

  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--display") {
      if (!(displayName = value())) return Usage("--display needs a value");
    } else if (a == "--window") {
      const char* v = value();
      if (!v) return Usage("--window needs a value");
      char* end = nullptr;
      id = static_cast<Window>(std::strtoul(v, &end, 0));
      if (*v == '\0' || *end != '\0' || id == 0) return Usage(std::string("bad window id \"") + v + "\"");
    } else if (a == "--png") {
      if (!(png = value())) return Usage("--png needs a value");
    } else if (a == "--root") {
      root = true;
    } else if (a == "--out") {
      if (!(out = value())) return Usage("--out needs a value");
    } else if (a == "--pixel") {
      const char* v = value();
      int x = 0, y = 0;
      char tail = 0;
      if (!v || std::sscanf(v, "%d,%d%c", &x, &y, &tail) != 2) return Usage("--pixel wants X,Y");
      pixels.emplace_back(x, y);
    } else if (a == "--geometry") {
      geometry = true;
    } else if (a == "--close") {
      close = true;
    } else if (a == "--destroy") {
      destroy = true;
    } else if (a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else {
      return Usage("unknown option " + a);
    }
  }
  if (png) {
    if (root || id || out || geometry || close || destroy) return Usage("--png takes only --pixel");
    return ReadPng(png, pixels);
  }
  if (root == (id != 0)) return Usage("give exactly one of --window ID, --root and --png");
  if ((close || destroy) && root) return Usage("--close and --destroy need --window");

  Display* dpy = XOpenDisplay(displayName);
  if (!dpy) {
    std::fprintf(stderr, "xshot: cannot open display %s\n", XDisplayName(displayName));
    return 1;
  }
  XSetErrorHandler(OnXError);
  const Window target = root ? DefaultRootWindow(dpy) : id;

  int status = 0;
  XWindowAttributes attr{};
  if (!XGetWindowAttributes(dpy, target, &attr) || gXError) {
    std::fprintf(stderr, "xshot: no such window 0x%lx\n", target);
    status = 1;
  } else {
    if (geometry) std::printf("%dx%d\n", attr.width, attr.height);
    if (out || !pixels.empty()) status = Grab(dpy, target, attr, out, pixels);
    if (close) status = std::max(status, SendDelete(dpy, target));
    if (destroy) status = std::max(status, Destroy(dpy, target));
  }
  XCloseDisplay(dpy);
  return status;
}
