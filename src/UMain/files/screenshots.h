#pragma once
// Screenshots the player takes (the screenshot key): PNG files named by the
// time, in the player's pictures folder. A failure never stops the game: it
// is one line on standard error and play goes on.
#include <optional>
#include <string>

#include "platform/pictures/bitmap.h"

namespace umain {

// Saves `picture` as a PNG named by the local date and time in `folder`
// (made if missing) and returns its path; nothing, after a warning, when it
// cannot.
std::optional<std::string> SaveScreenshot(const plat::TBitmap& picture, const std::string& folder);

}  // namespace umain
