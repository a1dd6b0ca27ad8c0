/*
 * Wraps a Cairo image surface and caches its pixel pointer, size and stride, so the pixels can be
 * reached through Cairo or straight in memory. Pictures start as a blank allocation or a decoded
 * PNG, and both routes hand the surface to one adopting step that also scans it for opacity.
 * Whole-picture passes flush the surface first, and those that write mark it dirty afterwards, so
 * Cairo and the memory agree. Opacity, runs and half rows are derived from the pixels: clearing
 * resets all three, marking dirty drops only the last two.
 */
#include "platform/pictures/bitmap.h"

#include <cairo.h>

#include <cstring>
#include <utility>

#include "platform/system/files.h"

namespace plat {

namespace {

// The read position within borrowed bytes, which must outlive the decode.
struct PngReader {
  std::span<const std::uint8_t> data;
  std::size_t pos = 0;
  const std::atomic<bool>* stop = nullptr;
};

cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length) {
  auto* r = static_cast<PngReader*>(closure);
  // Relaxed order is enough because nothing else is read on the strength of the flag.
  if (r->stop && r->stop->load(std::memory_order_relaxed)) return CAIRO_STATUS_READ_ERROR;
  // `pos` never passes the size, so the subtraction cannot wrap. With 10 bytes, `pos` 8 and 4
  // wanted, 2 < 4 fails the read and copies nothing.
  if (r->data.size() - r->pos < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, r->data.data() + r->pos, length);
  r->pos += length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

TBitmap::TBitmap(int width, int height) {
  if (width <= 0 || height <= 0) {
    throw PictureError("picture size must be positive, got " + std::to_string(width) + " x " +
                       std::to_string(height));
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    // Cairo reports failure through an error surface rather than null, so there is still a
    // reference to give back.
    cairo_surface_destroy(s);
    throw PictureError("cannot allocate a " + std::to_string(width) + " x " + std::to_string(height) +
                       " picture");
  }
  Adopt(s);  // Cairo hands out zeroed, fully transparent pixels
}

TBitmap::TBitmap(cairo_surface_t* adopted) { Adopt(adopted); }

// Takes over the caller's reference; the destructor releases it.
void TBitmap::Adopt(cairo_surface_t* s) {
  surface_ = s;
  data_ = cairo_image_surface_get_data(s);
  width_ = cairo_image_surface_get_width(s);
  height_ = cairo_image_surface_get_height(s);
  stride_ = cairo_image_surface_get_stride(s);
  RecheckOpaque();
}

TBitmap::~TBitmap() {
  if (surface_) cairo_surface_destroy(surface_);
}

// Leaves `other` an empty picture whose null surface its destructor skips. The pixel pointer stays
// valid because the surface itself does not move.
TBitmap::TBitmap(TBitmap&& other) noexcept
    : surface_(std::exchange(other.surface_, nullptr)),
      data_(std::exchange(other.data_, nullptr)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      stride_(std::exchange(other.stride_, 0)),
      opaque_(std::exchange(other.opaque_, false)),
      spans_(std::exchange(other.spans_, {})),
      spanStart_(std::exchange(other.spanStart_, {})),
      halfRows_(std::exchange(other.halfRows_, {})) {}

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
  // Without this check, a self-move would destroy the surface and then keep pointing at it.
  if (this != &other) {
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = std::exchange(other.surface_, nullptr);
    data_ = std::exchange(other.data_, nullptr);
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    stride_ = std::exchange(other.stride_, 0);
    opaque_ = std::exchange(other.opaque_, false);
    spans_ = std::exchange(other.spans_, {});
    spanStart_ = std::exchange(other.spanStart_, {});
    halfRows_ = std::exchange(other.halfRows_, {});
  }
  return *this;
}

TBitmap TBitmap::DecodePng(std::span<const std::uint8_t> png, const std::string& name,
                           const std::atomic<bool>* stop) {
  PngReader reader{png, 0, stop};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPng, &reader);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    // ReadPng gives the same error for a stop as for data that ends early, so the flag is looked
    // at again to tell them apart.
    std::string why = stop && stop->load() ? "stopped" : cairo_status_to_string(cairo_surface_status(s));
    cairo_surface_destroy(s);
    throw PictureError("picture \"" + name + "\" does not decode as PNG: " + why);
  }
  // Pictures without alpha decode as RGB24; the game blends everything as
  // ARGB32, so convert once here rather than on every draw.
  if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) {
    int w = cairo_image_surface_get_width(s);
    int h = cairo_image_surface_get_height(s);
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, s, 0, 0);
    // An RGB24 source counts as opaque, so every pixel arrives with alpha 255 and the scan in
    // Adopt finds the picture opaque.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    s = argb;
  }
  TBitmap picture(s);
  // Runs after the opacity scan, which still holds because the swap leaves alpha alone.
  picture.SwapRedBlue();
  return picture;
}

void TBitmap::SwapRedBlue() {
  if (!kRedBlueSwapped || !surface_) return;
  cairo_surface_flush(surface_);
  for (int y = 0; y < height_; ++y) {
    std::uint32_t* row = Row(y);
    for (int x = 0; x < width_; ++x) row[x] = InPictureOrder(row[x]);
  }
  cairo_surface_mark_dirty(surface_);
}

TAlphaColor TBitmap::Pixel(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  std::uint32_t p = InPictureOrder(Row(y)[x]);
  std::uint32_t a = p >> 24;
  if (a == 0) return 0;
  if (a == 255) return p;
  // Undoes the premultiplying, with a / 2 added to round to nearest: channel 64 at alpha 128 gives
  // (16320 + 64) / 128 = 128.
  auto un = [a](std::uint32_t c) { return (c * 255 + a / 2) / a; };
  return (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
}

void TBitmap::Clear(TAlphaColor color) {
  cairo_surface_flush(surface_);
  std::uint32_t a = color >> 24;
  // Premultiplies, rounded: channel 128 at alpha 128 gives (16384 + 127) / 255 = 64, which Pixel()
  // turns back into 128.
  auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
  const std::uint32_t p = InPictureOrder((a << 24) | (pre((color >> 16) & 0xFF) << 16) |
                                        (pre((color >> 8) & 0xFF) << 8) | pre(color & 0xFF));
  for (int y = 0; y < height_; ++y) {
    std::uint32_t* row = Row(y);
    for (int x = 0; x < width_; ++x) row[x] = p;
  }
  cairo_surface_mark_dirty(surface_);
  // One word fills the picture, so its alpha settles the flag without a scan.
  opaque_ = a == 255;
  ForgetKept();
}

void TBitmap::SavePng(const std::string& path) const {
  // Made in memory and written whole: a disk that fills halfway leaves the
  // picture that was there (or none), never half of one.
  std::string png;
  // Captures nothing, so it converts to the plain function pointer Cairo takes; the string travels
  // as the closure.
  const auto append = [](void* to, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(to)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  };
  cairo_status_t st;
  if (kRedBlueSwapped) {
    // PNG files hold the colours in their own order: written from a copy
    // put back in Cairo's.
    TBitmap copy(width_, height_);
    cairo_surface_flush(surface_);
    for (int y = 0; y < height_; ++y) std::memcpy(copy.Row(y), Row(y), static_cast<std::size_t>(width_) * 4);
    cairo_surface_mark_dirty(copy.surface_);
    // The swap is its own inverse, so this restores Cairo's order in the copy only.
    copy.SwapRedBlue();
    st = cairo_surface_write_to_png_stream(copy.surface_, append, &png);
  } else {
    st = cairo_surface_write_to_png_stream(surface_, append, &png);
  }
  if (st != CAIRO_STATUS_SUCCESS) {
    throw PictureError("cannot write \"" + path + "\": " + cairo_status_to_string(st));
  }
  if (auto err = WriteFileAtomically(path, png)) throw PictureError(*err);
}

void TBitmap::MarkDirty() {
  cairo_surface_mark_dirty(surface_);
  ForgetKept();
}

void TBitmap::FindSpans() {
  ForgetSpans();
  if (!surface_) return;
  cairo_surface_flush(surface_);
  spanStart_.reserve(static_cast<std::size_t>(height_) + 1);
  for (int y = 0; y < height_; ++y) {
    spanStart_.push_back(spans_.size());
    const std::uint32_t* row = Row(y);
    for (int x = 0; x < width_;) {
      // Only the word 0 is left out: blending any other, even a transparent
      // one whose colour channels are not 0, changes what is under it.
      if (row[x] == 0) {
        ++x;
        continue;
      }
      int end = x + 1;
      while (end < width_ && row[end] != 0) ++end;
      // The first test asks whether this row already has a run, so runs never join across rows.
      // After a run ending at 4, one starting at 10 is merged (gap 6), while one starting at 12
      // stands alone (gap 8).
      if (spans_.size() > spanStart_.back() && x - spans_.back().end < kSpanGap) {
        spans_.back().end = end;
      } else {
        spans_.push_back({x, end});
      }
      x = end;
    }
  }
  // The closing entry gives the last row its end. It also makes HasSpans() true for a wholly
  // transparent picture, which has no runs.
  spanStart_.push_back(spans_.size());
}

void TBitmap::RecheckOpaque() {
  opaque_ = false;
  if (!surface_) return;
  cairo_surface_flush(surface_);
  for (int y = 0; y < height_; ++y) {
    const std::uint32_t* row = Row(y);
    for (int x = 0; x < width_; ++x) {
      // One translucent pixel settles it, with the flag already false.
      if ((row[x] >> 24) != 0xFF) return;
    }
  }
  opaque_ = true;
}

}  // namespace plat
