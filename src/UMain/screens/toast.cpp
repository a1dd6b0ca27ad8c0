/*
 * Holds one note and the time it appeared, and works out its strength from its age whenever a
 * picture is composed. No timer runs: the caller supplies the time.
 */
#include "UMain/screens/toast.h"

#include <algorithm>

#include "UMain/screens/overlay.h"

namespace umain {

void TToast::Show(std::string text, std::int64_t nowMs) {
  text_ = std::move(text);
  since_ = nowMs;
}

void TToast::Compose(const plat::TBitmap& picture, std::int64_t nowMs, plat::TBitmap& out) const {
  // Fills out before the early return, so a faded note still leaves a complete picture.
  Dimmed(picture, 0.0f, out);
  const std::int64_t age = nowMs - since_;
  // At age 1750 this is 1 - 250/500 = 0.5, so the text's alpha becomes 127.
  const float strength =
      age <= kShownMs ? 1.0f : std::clamp(1.0f - static_cast<float>(age - kShownMs) / kFadeMs, 0.0f, 1.0f);
  if (strength <= 0.0f) return;
  plat::TCanvas c(out);
  // Low over the playfield, clear of the score and of the menus' rows.
  constexpr float kTop = 574, kHeight = 34, kLeft = 90, kRight = 550;
  c.FillRect({kLeft, kTop, kRight, kTop + kHeight}, 0xFF000814, 0.82f * strength);
  c.DrawRectOutline({kLeft + 0.5f, kTop + 0.5f, kRight - 0.5f, kTop + kHeight - 0.5f}, 0xFF3A6EA5, 1.0f,
                    0.9f * strength);
  const auto alpha = static_cast<std::uint32_t>(255.0f * strength);
  MenuText(c, text_, kLeft + 8, kTop, kRight - kLeft - 16, kHeight, 17, (alpha << 24) | 0x00FFFFFF,
           plat::TTextAlign::Center);
}

}  // namespace umain
