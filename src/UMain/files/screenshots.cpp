/*
 * Writes a picture to disk in three steps, folder, unused name, then PNG, where a failed folder or
 * write ends in one warning and an empty result.
 */
#include "UMain/files/screenshots.h"

#include <sys/stat.h>

#include <ctime>

#include "platform/system/files.h"
#include "platform/system/warn.h"

namespace umain {

std::optional<std::string> SaveScreenshot(const plat::TBitmap& picture, const std::string& folder) {
  if (auto err = plat::MakeFolder(folder, 0755)) {
    plat::Warn("no screenshot: " + *err);
    return std::nullopt;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  std::string path = folder + "/skylance_" + stamp + ".png";
  struct stat st {};
  // The stamp only resolves whole seconds, so a second shot within 09-05-07 finds its name taken
  // and gets "-2" added, a third "-3"; the bare name counts as the first.
  for (int n = 2; ::stat(path.c_str(), &st) == 0 && n < 1000; ++n) {
    path = folder + "/skylance_" + stamp + "-" + std::to_string(n) + ".png";
  }
  try {
    picture.SavePng(path);
  } catch (const plat::PictureError& e) {
    plat::Warn(std::string("no screenshot: ") + e.what());
    return std::nullopt;
  }
  return path;
}

}  // namespace umain
