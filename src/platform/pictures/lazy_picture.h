#pragma once
// A picture decoded the first time it is asked for. A run that draws nothing
// decodes no picture, and the window decodes what its title shows before the
// rest.
#include <atomic>
#include <functional>
#include <mutex>

#include "platform/pictures/bitmap.h"

namespace plat {

class TLazyPicture {
 public:
  using Decoder = std::function<TBitmap()>;
  // `decode` makes the picture, which must be `width` x `height`: known
  // before it is decoded, so frames can be cut from it and checked.
  TLazyPicture(int width, int height, Decoder decode)
      : width_(width), height_(height), decode_(std::move(decode)) {}
  // A picture there already.
  explicit TLazyPicture(TBitmap picture);
  TLazyPicture(const TLazyPicture&) = delete;
  TLazyPicture& operator=(const TLazyPicture&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // The picture, decoded now if it is not yet: once, by whichever thread
  // asks first, the others waiting for it. A decoder that throws (or makes
  // a picture of another size: PictureError) throws here, and the next ask
  // tries again.
  const TBitmap& Get() const;
  operator const TBitmap&() const { return Get(); }  // NOLINT: it stands for its picture
  bool Decoded() const { return decoded_.load(std::memory_order_acquire); }

 private:
  int width_;
  int height_;
  Decoder decode_;
  mutable std::once_flag once_;
  mutable TBitmap picture_;
  mutable std::atomic<bool> decoded_{false};
};

}  // namespace plat
