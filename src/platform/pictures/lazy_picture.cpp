/*
 * Serves a picture that is either handed over whole or made by a stored function on first request,
 * with an atomic flag as the quick path around call_once.
 */
#include "platform/pictures/lazy_picture.h"

#include <string>

namespace plat {

TLazyPicture::TLazyPicture(TBitmap picture)
    : width_(picture.Width()), height_(picture.Height()), picture_(std::move(picture)), decoded_(true) {}

const TBitmap& TLazyPicture::Get() const {
  if (decoded_.load(std::memory_order_acquire)) return picture_;
  std::call_once(once_, [this] {
    TBitmap pic = decode_();
    if (pic.Width() != width_ || pic.Height() != height_) {
      throw PictureError("a picture decoded as " + std::to_string(pic.Width()) + " x " +
                         std::to_string(pic.Height()) + ", expected " + std::to_string(width_) + " x " +
                         std::to_string(height_));
    }
    picture_ = std::move(pic);
    // Set only after picture_ is filled, so a thread that reads true above also sees the finished
    // pixels.
    decoded_.store(true, std::memory_order_release);
  });
  return picture_;
}

}  // namespace plat
