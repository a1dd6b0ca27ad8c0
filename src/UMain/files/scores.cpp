#include "UMain/files/scores.h"

#include <toml++/toml.h>

#include "UMain/files/toml_words.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <limits>

#include <sys/stat.h>

#include "platform/system/files.h"
#include "platform/system/printable.h"
#include "platform/system/warn.h"

namespace umain {

namespace {

constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();

bool PlausibleDate(const std::chrono::year_month_day& d) {
  return d.ok() && d.year() >= std::chrono::year{1} && d.year() <= std::chrono::year{9999};
}

bool Plausible(const ScoreEntry& e) { return e.score >= 0 && e.stage >= 1 && PlausibleDate(e.date); }

// One [[entry]] table as an entry, or why it cannot be one.
struct EntryRead {
  std::optional<ScoreEntry> entry;
  std::string problem;
  std::vector<std::pair<toml::source_region, std::string>> notes;  // unknown keys: reported, ignored
};

EntryRead ReadEntry(const toml::table& t) {
  EntryRead r;
  ScoreEntry e;
  auto whole = [&](const char* key, std::int32_t lo, std::int32_t& into) -> bool {
    const toml::node* n = t.get(key);
    if (!n) {
      r.problem = std::string("it has no ") + key;
      return false;
    }
    const std::optional<std::int64_t> v = n->value_exact<std::int64_t>();
    const std::string range = "from " + std::to_string(lo) + " to " + std::to_string(kMaxInt);
    if (!v) {
      r.problem = std::string(key) + " must be a whole number " + range + ", not " + TypeName(*n);
      return false;
    }
    if (*v < lo || *v > kMaxInt) {
      r.problem = std::string(key) + " must be " + range + ", not " + std::to_string(*v);
      return false;
    }
    into = static_cast<std::int32_t>(*v);
    return true;
  };
  if (!whole("score", 0, e.score)) return r;
  const toml::node* d = t.get("date");
  if (!d) {
    r.problem = "it has no date";
    return r;
  }
  const std::optional<toml::date> date = d->value_exact<toml::date>();
  if (!date) {
    r.problem = "date must be a date like 2026-12-16, not " + TypeName(*d);
    return r;
  }
  e.date = std::chrono::year{date->year} / std::chrono::month{date->month} / std::chrono::day{date->day};
  if (!PlausibleDate(e.date)) {
    r.problem = "date is not on the calendar";
    return r;
  }
  if (!whole("stage", 1, e.stage)) return r;
  for (auto&& [k, v] : t) {
    const std::string_view name = k.str();
    if (name != "score" && name != "date" && name != "stage") {
      r.notes.push_back({k.source(), "unknown key " + plat::Quoted(name) + " in an entry (ignored)"});
    }
  }
  r.entry = e;
  return r;
}

// Reads a parsed file into `out`, one warning per problem, in file order.
void ReadTable(const std::string& path, const toml::table& root, ScoresLoad& out) {
  FileWarnings found(path);
  auto warn = [&](const toml::source_region& at, const std::string& what) { found.Add(at, what); };
  for (auto&& [k, v] : root) {
    if (k.str() != "entry") {
      warn(k.source(), "unknown key " + plat::Quoted(k.str()) + " (ignored; the table is a list of [[entry]])");
      continue;
    }
    const toml::array* list = v.as_array();
    if (!list) {
      warn(k.source(), "entry must be a list of tables [[entry]], not " + TypeName(v));
      continue;
    }
    int index = 0;
    for (const toml::node& n : *list) {
      ++index;
      // Every entry competes: the table keeps the best, whatever the order.
      if (index == ScoreTable::kSize + 1) {
        warn(n.source(), "more than " + std::to_string(ScoreTable::kSize) + " entries: the best " +
                             std::to_string(ScoreTable::kSize) + " are kept");
      }
      const toml::table* t = n.as_table();
      if (!t) {
        warn(n.source(), "entry " + std::to_string(index) + " dropped: it must be a table, not " + TypeName(n));
        continue;
      }
      EntryRead r = ReadEntry(*t);
      if (!r.entry) {
        warn(t->source(), "entry " + std::to_string(index) + " dropped: " + r.problem);
        continue;
      }
      for (auto& [at, what] : r.notes) warn(at, what);
      // Add puts entries in order, whatever order the file had; among equal
      // scores the one earlier in the file stays above.
      out.table.Add(*r.entry);
    }
  }
  found.MoveTo(out.warnings);
}

}  // namespace

std::optional<int> ScoreTable::RankOf(std::int32_t score) const {
  const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const ScoreEntry& e) { return e.score < score; });
  const auto rank = it - entries_.begin();
  if (rank >= kSize) return std::nullopt;
  return static_cast<int>(rank);
}

std::optional<int> ScoreTable::Add(const ScoreEntry& entry) {
  if (!Plausible(entry)) return std::nullopt;
  const std::optional<int> rank = RankOf(entry.score);
  if (!rank) return std::nullopt;
  entries_.insert(entries_.begin() + *rank, entry);
  if (entries_.size() > static_cast<std::size_t>(kSize)) entries_.pop_back();
  return rank;
}

ScoresLoad LoadScores(const std::string& path) {
  ScoresLoad out;
  try {
    const plat::SmallFile f = plat::ReadSmallFile(path);
    if (f.status == plat::SmallFile::Status::Missing) return out;
    if (f.status == plat::SmallFile::Status::Failed) {
      out.warnings.push_back(f.error);
      out.safeToSave = false;
      return out;
    }
    toml::table root;
    try {
      root = toml::parse(f.bytes, path);
    } catch (const toml::parse_error& e) {
      // Keep the player's file, whatever broke it, where a person can look
      // at it; the table starts afresh.
      std::string line = Where(path, e.source()) + ": " + OneLine(e.description());
      const plat::MovedAside moved = plat::MoveAside(path);
      if (moved.error.empty()) {
        line += "; moved it aside to " + moved.name;
      } else {
        line += "; " + moved.error;
        out.safeToSave = false;
      }
      out.warnings.push_back(line);
      return out;
    }
    ReadTable(path, root, out);
  } catch (const std::exception& e) {
    // Out of memory, say: an empty table, and the file is left alone.
    out = ScoresLoad{};
    out.safeToSave = false;
    out.warnings.push_back(path + ": " + OneLine(e.what()));
  }
  return out;
}

std::string ScoresText(const ScoreTable& table) {
  std::string t =
      "# Skylance high scores, best first. The game rewrites this file when a\n"
      "# game makes the table. Each entry: the score, the day the game ended and\n"
      "# the stage reached, counted on through the loops (4 = stage 1, second loop).\n";
  for (const ScoreEntry& e : table.Entries()) {
    t += "\n[[entry]]\n";
    t += "score = " + std::to_string(e.score) + "\n";
    t += "date = " + DateText(e.date) + "\n";
    t += "stage = " + std::to_string(e.stage) + "\n";
  }
  return t;
}

std::string DateText(const std::chrono::year_month_day& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

std::optional<std::string> SaveScores(const std::string& path, const ScoreTable& table) {
  return plat::SaveFile(path, ScoresText(table));
}

std::chrono::year_month_day Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fails only for a clock far outside any calendar; the UTC day
  // will do then.
  if (!::localtime_r(&now, &local)) {
    return std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  }
  return std::chrono::year{local.tm_year + 1900} / std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)} /
         std::chrono::day{static_cast<unsigned>(local.tm_mday)};
}

ScoreKeeper::ScoreKeeper(std::optional<std::string> path, int lockWaitMs)
    : path_(std::move(path)), lockWaitMs_(lockWaitMs) {
  if (!path_) return;
  ScoresLoad loaded = LoadScores(*path_);
  for (const std::string& w : loaded.warnings) plat::Warn(w);
  table_ = std::move(loaded.table);
  said_ = std::move(loaded.warnings);
}

ScoreKeeper::~ScoreKeeper() {
  // A run that ends early (an error) still writes its games; one whose
  // last write failed has said so already.
  if (waiting_.empty() || error_) return;
  if (auto err = Save()) plat::Warn(*err);
}

std::optional<int> ScoreKeeper::GameEnded(int score, int stage) {
  // A game that scored nothing is no record of anything.
  if (!path_ || score <= 0) return std::nullopt;
  const ScoreEntry entry{score, Today(), stage};
  // The table shown at once; the file, which other copies of the game may
  // have added to meanwhile, gets it merged in.
  std::optional<int> place = table_.Add(entry);
  if (place) ++version_;
  waiting_.push_back(entry);
  // Written, the table is the merged one and the game's place is the one it
  // took there; otherwise the table, and the place, stay this run's own.
  std::optional<int> merged;
  if (auto err = Write(&merged)) {
    if (errorsSaid_.insert(*err).second) plat::Warn(*err);
  } else {
    place = merged;
  }
  return place;
}

std::optional<std::string> ScoreKeeper::Save() { return Write(nullptr); }

std::optional<std::string> ScoreKeeper::Write(std::optional<int>* lastPlace) {
  if (!path_ || waiting_.empty()) return std::nullopt;
  auto fail = [&](const std::string& why) {
    error_ = why + (waiting_.size() == 1 ? "; the score is kept and written later"
                                         : "; " + std::to_string(waiting_.size()) + " scores are kept and written later");
    return error_;
  };
  // Read, merge and write as one step against every other copy of the game.
  const plat::FileLock lock(*path_, lockWaitMs_);
  if (!lock.Held()) return fail(lock.Error());
  ScoresLoad disk = LoadScores(*path_);
  // What the file holds now may not be what it held at start: say what is
  // new about it, once.
  if (disk.warnings != said_) {
    for (const std::string& w : disk.warnings) plat::Warn(w);
    said_ = disk.warnings;
  }
  if (!disk.safeToSave) return fail("cannot write " + *path_ + ": what stands there cannot be read");
  ScoreTable merged = disk.table;
  // The newest game goes in last, so the place Add gives it is final.
  std::optional<int> place;
  for (const ScoreEntry& e : waiting_) place = merged.Add(e);
  if (merged != disk.table) {
    struct stat st {};
    if (!disk.warnings.empty() && ::lstat(path_->c_str(), &st) == 0) {
      // Entries the game cannot read, a player's comments: the file as it
      // was is kept, as a broken one is, before the table replaces it.
      const plat::MovedAside moved = plat::MoveAside(*path_);
      if (!moved.error.empty()) return fail(moved.error);
      plat::Warn(*path_ + ": kept as it was in " + moved.name + " before writing the table without what it could not read");
      said_.clear();
    }
    if (auto err = SaveScores(*path_, merged)) return fail(*err);
  }
  waiting_.clear();
  error_.reset();
  if (merged != table_) {
    table_ = std::move(merged);
    ++version_;
  }
  if (lastPlace) *lastPlace = place;
  return std::nullopt;
}

std::string PracticeScoresPath(const std::string& mainPath, int stage) {
  const std::string tag = std::string("-practice-").append(std::to_string(stage));
  const std::size_t slash = mainPath.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = mainPath.rfind('.');
  // A leading dot names a hidden file, not an extension.
  if (dot == std::string::npos || dot <= nameStart) return std::string(mainPath).append(tag);
  return std::string(mainPath, 0, dot).append(tag).append(mainPath, dot);
}

void PracticeScores::GameEnded(int practice, int score, int stage) {
  if (!mainPath_) return;
  std::unique_ptr<ScoreKeeper>& keeper = keepers_[practice];
  if (!keeper) keeper = std::make_unique<ScoreKeeper>(PracticeScoresPath(*mainPath_, practice), lockWaitMs_);
  keeper->GameEnded(score, stage);
}

std::optional<std::string> PracticeScores::Save() {
  std::optional<std::string> first;
  for (auto& [practice, keeper] : keepers_) {
    std::optional<std::string> err = keeper->Save();
    if (err && !first) first = std::move(err);
  }
  return first;
}

bool PracticeScores::Said(const std::string& error) const {
  return std::any_of(keepers_.begin(), keepers_.end(), [&](const auto& k) { return k.second->Said(error); });
}

const ScoreTable* PracticeScores::Table(int practice) const {
  const auto it = keepers_.find(practice);
  return it == keepers_.end() ? nullptr : &it->second->Table();
}

}  // namespace umain
