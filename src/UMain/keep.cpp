#include "UMain/keep.h"

#include <sys/stat.h>

#include <ctime>
#include <utility>

#include "platform/files.h"

namespace umain {

ScoreKeeper::ScoreKeeper(std::optional<std::string> path) : path_(std::move(path)) {
  if (!path_) return;
  ScoresLoad loaded = LoadScores(*path_);
  for (const std::string& w : loaded.warnings) Warn(w);
  table_ = std::move(loaded.table);
  safeToSave_ = loaded.safeToSave;
}

void ScoreKeeper::GameEnded(const GameResult& game) {
  // A game that scored nothing is no record of anything.
  if (!path_ || game.score <= 0) return;
  if (!table_.Add(ScoreEntry{game.score, Today(), game.stage})) return;
  ++version_;
  // Something we could neither read nor move aside stands at the path; it
  // is left alone rather than replaced.
  if (!safeToSave_) return;
  if (auto err = SaveScores(*path_, table_)) Warn(*err);
}

std::optional<std::string> SaveScreenshot(const plat::TBitmap& picture, const std::string& folder) {
  if (auto err = plat::MakeFolder(folder, 0755)) {
    Warn("no screenshot: " + *err);
    return std::nullopt;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  std::string path = folder + "/skylance_" + stamp + ".png";
  struct stat st {};
  for (int n = 2; ::stat(path.c_str(), &st) == 0 && n < 1000; ++n) {
    path = folder + "/skylance_" + stamp + "-" + std::to_string(n) + ".png";
  }
  try {
    picture.SavePng(path);
  } catch (const plat::PictureError& e) {
    Warn(std::string("no screenshot: ") + e.what());
    return std::nullopt;
  }
  return path;
}

}  // namespace umain
