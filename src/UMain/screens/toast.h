#pragma once
// A short note over whatever the window shows (music off, a screenshot
// saved, a pad connected): it stands for a moment and fades, gone within two
// seconds. Laid over the shown picture only, never over a screenshot's.
#include <cstdint>
#include <string>

#include "platform/pictures/bitmap.h"

namespace umain {

class TToast {
 public:
  static constexpr std::int64_t kShownMs = 1500;  // at full strength
  static constexpr std::int64_t kFadeMs = 500;    // then fading out

  // Shows `text` from `nowMs`, replacing a note still showing.
  void Show(std::string text, std::int64_t nowMs);
  // Whether the note is still to be seen at `nowMs`.
  bool Visible(std::int64_t nowMs) const { return !text_.empty() && nowMs < since_ + kShownMs + kFadeMs; }
  // `out` becomes `picture` with the note over its bottom at `nowMs`.
  void Compose(const plat::TBitmap& picture, std::int64_t nowMs, plat::TBitmap& out) const;
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  std::int64_t since_ = 0;
};

}  // namespace umain
