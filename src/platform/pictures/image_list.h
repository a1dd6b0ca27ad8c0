#pragma once
// A named list of frames cut from source pictures, drawn one frame at a time
// into a rectangle. Each frame is rendered once per target size and kept: the
// explosion, for one, is drawn at 16, 32, 64 and 96 pixels every frame.
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/pictures/bitmap.h"
#include "platform/pictures/geometry.h"
#include "platform/pictures/lazy_picture.h"

namespace plat {

class TCanvas;

class TCustomImageList {
 public:
  explicit TCustomImageList(std::string name) : name_(std::move(name)) {}
  TCustomImageList(const TCustomImageList&) = delete;
  TCustomImageList& operator=(const TCustomImageList&) = delete;

  const std::string& Name() const { return name_; }

  // Adds a source picture under its name; a later source of the same name
  // replaces nothing and is an error.
  void AddSource(const std::string& sourceName, TBitmap picture);
  // The same for a picture of `width` x `height` that `decode` makes when
  // a frame of it is first drawn or its source asked for (TLazyPicture).
  void AddSource(const std::string& sourceName, int width, int height, TLazyPicture::Decoder decode);
  // Appends a frame cut from the named source; the rectangle must lie inside it.
  void AddFrame(const std::string& sourceName, const TRectF& sourceRect);

  int Count() const { return static_cast<int>(frames_.size()); }
  // The source's picture, decoded now if it is not yet.
  const TBitmap& Source(const std::string& sourceName) const;
  // Decodes every source not decoded yet.
  void DecodeSources() const;
  // Sources decoded so far.
  int DecodedSources() const;

  // Draws frame `index` scaled uniformly to fit `rect`, centred in it, its
  // top-left snapped to whole pixels (halves upward), blended at `opacity`.
  // Draws nothing and returns false for an index outside the list, a
  // rectangle that rounds to no pixels, or one over 4096 pixels on a side.
  bool Draw(TCanvas& canvas, const TRectF& rect, int index, float opacity);

  // The frame as rendered for a target of `width` x `height` pixels: the
  // frame scaled uniformly and centred, transparent around it; its spans
  // found (TBitmap::FindSpans).
  const TBitmap& Rendered(int index, int width, int height);

  // Renders a frame without touching the cache (for measuring what it saves).
  TBitmap RenderUncached(int index, int width, int height) const;

 private:
  struct Frame {
    const TLazyPicture* source;
    TRectF rect;
  };
  void AddSource(const std::string& sourceName, std::unique_ptr<TLazyPicture> picture);

  std::string name_;
  std::map<std::string, std::unique_ptr<TLazyPicture>> sources_;
  std::vector<Frame> frames_;
  std::map<std::tuple<int, int, int>, TBitmap> cache_;  // (index, width, height)
};

}  // namespace plat
