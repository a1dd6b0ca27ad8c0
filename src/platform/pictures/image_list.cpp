#include "platform/pictures/image_list.h"

#include <cairo.h>

#include <cmath>
#include <cstring>

#include "platform/pictures/canvas.h"

namespace plat {

namespace {

constexpr float kMaxTarget = 4096.0f;

// Rounds half away from zero, as the list's size arithmetic does.
int RoundPixels(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

void TCustomImageList::AddSource(const std::string& sourceName, std::unique_ptr<TLazyPicture> picture) {
  if (sources_.count(sourceName)) {
    throw PictureError("image list " + name_ + " already has a source \"" + sourceName + "\"");
  }
  sources_.emplace(sourceName, std::move(picture));
}

void TCustomImageList::AddSource(const std::string& sourceName, TBitmap picture) {
  AddSource(sourceName, std::make_unique<TLazyPicture>(std::move(picture)));
}

void TCustomImageList::AddSource(const std::string& sourceName, int width, int height,
                                 TLazyPicture::Decoder decode) {
  AddSource(sourceName, std::make_unique<TLazyPicture>(width, height, std::move(decode)));
}

const TBitmap& TCustomImageList::Source(const std::string& sourceName) const {
  auto it = sources_.find(sourceName);
  if (it == sources_.end()) {
    throw PictureError("image list " + name_ + " has no source \"" + sourceName + "\"");
  }
  return it->second->Get();
}

void TCustomImageList::DecodeSources() const {
  for (const auto& [name, picture] : sources_) picture->Get();
}

int TCustomImageList::DecodedSources() const {
  int n = 0;
  for (const auto& [name, picture] : sources_) n += picture->Decoded();
  return n;
}

void TCustomImageList::AddFrame(const std::string& sourceName, const TRectF& r) {
  auto it = sources_.find(sourceName);
  if (it == sources_.end()) {
    throw PictureError("image list " + name_ + " has no source \"" + sourceName + "\"");
  }
  const TLazyPicture& src = *it->second;
  // Written so that a NaN anywhere fails it too: rendering casts the
  // rectangle's size to pixels.
  if (!(r.Left >= 0 && r.Top >= 0 && r.Width() > 0 && r.Height() > 0 &&
        r.Right <= static_cast<float>(src.Width()) && r.Bottom <= static_cast<float>(src.Height()))) {
    throw PictureError("image list " + name_ + ": frame rectangle lies outside source \"" + sourceName +
                       "\"");
  }
  frames_.push_back({&src, r});
}

TBitmap TCustomImageList::RenderUncached(int index, int width, int height) const {
  const Frame& f = frames_.at(static_cast<std::size_t>(index));
  const double rw = f.rect.Width(), rh = f.rect.Height();
  const double s = std::min(width / rw, height / rh);
  const int sw = RoundPixels(rw * s), sh = RoundPixels(rh * s);
  if (sw <= 0 || sh <= 0) return TBitmap(width, height);

  // Scale the frame into a picture of its own scaled size first, so that it
  // comes out the same pixels whatever margins the target adds around it.
  TBitmap scaled(sw, sh);
  {
    // Cut the frame out first, so that filtering never reaches into the
    // neighbouring frames of a sheet.
    cairo_surface_t* cut =
        cairo_surface_create_for_rectangle(f.source->Get().Surface(), f.rect.Left, f.rect.Top, rw, rh);
    cairo_t* cr = cairo_create(scaled.Surface());
    cairo_scale(cr, sw / rw, sh / rh);
    cairo_set_source_surface(cr, cut, 0, 0);
    cairo_pattern_t* pat = cairo_get_source(cr);
    // Same size: copy exactly. Otherwise a filter that averages when
    // shrinking, so a 64-pixel explosion still reads at 16.
    const bool same = sw == static_cast<int>(rw) && sh == static_cast<int>(rh);
    cairo_pattern_set_filter(pat, same ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(cut);
    cairo_surface_flush(scaled.Surface());
  }
  if (sw == width && sh == height) return scaled;

  // Centred, the remainder of odd margins dropped.
  TBitmap out(width, height);
  const int ox = (width - sw) / 2, oy = (height - sh) / 2;
  cairo_surface_flush(out.Surface());
  for (int y = 0; y < sh; ++y) {
    std::memcpy(out.Row(oy + y) + ox, scaled.Row(y), static_cast<std::size_t>(sw) * 4);
  }
  out.MarkDirty();
  return out;
}

const TBitmap& TCustomImageList::Rendered(int index, int width, int height) {
  auto key = std::make_tuple(index, width, height);
  auto it = cache_.find(key);
  if (it == cache_.end()) {
    it = cache_.emplace(key, RenderUncached(index, width, height)).first;
    // Kept as it is and drawn every frame: its blends skip its holes.
    it->second.FindSpans();
  }
  return it->second;
}

bool TCustomImageList::Draw(TCanvas& canvas, const TRectF& rect, int index, float opacity) {
  if (index < 0 || index >= Count()) return false;
  // A rectangle far larger than any picture (or not finite) is no place to
  // draw a frame; it draws nothing rather than allocating without bound.
  if (!(std::fabs(rect.Width()) <= kMaxTarget && std::fabs(rect.Height()) <= kMaxTarget &&
        std::fabs(rect.Left) <= 1e7f && std::fabs(rect.Top) <= 1e7f)) {
    return false;
  }
  const int tw = RoundPixels(rect.Width());
  const int th = RoundPixels(rect.Height());
  if (tw <= 0 || th <= 0) return false;
  const TBitmap& pic = Rendered(index, tw, th);
  // Centre in the rectangle, then snap the corner to whole pixels, halves up.
  const double cx = rect.Left + (static_cast<double>(rect.Width()) - tw) / 2.0;
  const double cy = rect.Top + (static_cast<double>(rect.Height()) - th) / 2.0;
  const float x = static_cast<float>(std::floor(cx + 0.5));
  const float y = static_cast<float>(std::floor(cy + 0.5));
  canvas.DrawBitmap(pic, {0, 0, static_cast<float>(tw), static_cast<float>(th)},
                    {x, y, x + static_cast<float>(tw), y + static_cast<float>(th)}, opacity, true);
  return true;
}

}  // namespace plat
