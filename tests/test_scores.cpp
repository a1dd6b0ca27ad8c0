#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "UMain/files/scores.h"
#include "platform/system/files.h"
#include "support/text_files.h"

namespace {

using testsupport::Slurp;

namespace fs = std::filesystem;
using std::chrono::day;
using std::chrono::month;
using std::chrono::year;
using umain::LoadScores;
using umain::ScoreEntry;
using umain::ScoresLoad;
using umain::ScoreTable;

// A fresh folder per test, removed afterwards.
class ScoresTest : public ::testing::Test {
 protected:
  std::string dir;
  std::string path;  // dir/scores.toml
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "skylance_scores_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    path = dir + "/scores.toml";
  }
  void TearDown() override { fs::remove_all(dir); }

  void Put(const std::string& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
};

ScoreEntry Entry(std::int32_t score, int dayOfDecember = 16, std::int32_t stage = 1) {
  return {score, year{2026} / month{12} / day{static_cast<unsigned>(dayOfDecember)}, stage};
}

// "score@day" per entry, best first: short enough to compare whole tables.
std::string Show(const ScoreTable& t) {
  std::string out;
  for (const ScoreEntry& e : t.Entries()) {
    if (!out.empty()) out += " ";
    out += std::to_string(e.score) + "@" + std::to_string(static_cast<unsigned>(e.date.day()));
  }
  return out;
}

// The scores of a table, best first.
std::string Scores(const ScoreTable& table) {
  std::string out;
  for (const ScoreEntry& e : table.Entries()) out += std::to_string(e.score) + " ";
  return out;
}
std::string Entries(const std::string& path) { return Scores(umain::LoadScores(path).table); }

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST(ScoreTableRank, BestFirstAndEqualScoresBelowTheOlderOne) {
  ScoreTable t;
  struct Step {
    ScoreEntry add;
    std::optional<int> rank;
    std::string after;
  } steps[] = {
      {Entry(500, 1), 0, "500@1"},
      {Entry(500, 2), 1, "500@1 500@2"},  // a tie goes below the older game
      {Entry(700, 3), 0, "700@3 500@1 500@2"},
      {Entry(0, 4), 3, "700@3 500@1 500@2 0@4"},
      {Entry(600, 5), 1, "700@3 600@5 500@1 500@2 0@4"},
      {Entry(500, 6), 4, "700@3 600@5 500@1 500@2 500@6 0@4"},
      {Entry(0, 7), 6, "700@3 600@5 500@1 500@2 500@6 0@4 0@7"},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(t.RankOf(s.add.score), s.rank) << s.after;
    EXPECT_EQ(t.Add(s.add), s.rank) << s.after;
    EXPECT_EQ(Show(t), s.after);
  }
}

TEST(ScoreTableRank, KeepsTheTenBest) {
  ScoreTable t;
  for (int i = 1; i <= 10; ++i) ASSERT_EQ(t.Add(Entry(i * 100, i)), 0);
  const std::string full = "1000@10 900@9 800@8 700@7 600@6 500@5 400@4 300@3 200@2 100@1";
  ASSERT_EQ(Show(t), full);
  struct Case {
    ScoreEntry add;
    std::optional<int> rank;
    std::string after;
  } cases[] = {
      {Entry(50, 20), std::nullopt, full},
      {Entry(100, 21), std::nullopt, full},  // equal to the last: the older one stays
      {Entry(101, 22), 9, "1000@10 900@9 800@8 700@7 600@6 500@5 400@4 300@3 200@2 101@22"},
      {Entry(5000, 23), 0, "5000@23 1000@10 900@9 800@8 700@7 600@6 500@5 400@4 300@3 200@2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(t.RankOf(c.add.score), c.rank);
    EXPECT_EQ(t.Add(c.add), c.rank);
    EXPECT_EQ(Show(t), c.after);
    EXPECT_EQ(t.Entries().size(), 10u);
  }
}

TEST(ScoreTableRank, RefusesWhatNoGameProduces) {
  const ScoreEntry cases[] = {
      {-1, year{2026} / month{12} / day{16}, 1}, {100, year{2026} / month{12} / day{16}, 0},
      {100, year{2026} / month{2} / day{30}, 1}, {100, year{10000} / month{1} / day{1}, 1},
      {100, year{0} / month{1} / day{1}, 1},
  };
  for (const ScoreEntry& e : cases) {
    ScoreTable t;
    EXPECT_EQ(t.Add(e), std::nullopt) << e.score << " stage " << e.stage;
    EXPECT_TRUE(t.Entries().empty());
  }
}

TEST_F(ScoresTest, MissingFileIsAnEmptyTable) {
  const ScoresLoad l = LoadScores(path);
  EXPECT_TRUE(l.table.Entries().empty());
  EXPECT_TRUE(l.warnings.empty());
  EXPECT_TRUE(l.safeToSave);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(ScoresTest, SaveAndLoadRoundTrip) {
  ScoreTable full;
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(full.Add({i == 3 ? 2147483647 : 1000 * (i % 4), year{1999 + i} / month{1u + static_cast<unsigned>(i)} / day{28u - static_cast<unsigned>(i)}, i + 1}));
  }
  ScoreTable one;
  ASSERT_TRUE(one.Add({0, year{2026} / month{12} / day{16}, 4}));
  const std::string nested = dir + "/data/skylance/scores.toml";
  for (const ScoreTable& t : {ScoreTable{}, one, full}) {
    ASSERT_EQ(umain::SaveScores(nested, t), std::nullopt);
    const ScoresLoad l = LoadScores(nested);
    EXPECT_EQ(Joined(l.warnings), "");
    EXPECT_EQ(l.table, t);
    EXPECT_TRUE(l.safeToSave);
  }
  EXPECT_EQ(fs::status(dir + "/data/skylance").permissions() & fs::perms::all, fs::perms::owner_all);
  // The date is a TOML local date, the stage counts on through the loops.
  EXPECT_NE(umain::ScoresText(one).find("\n[[entry]]\nscore = 0\ndate = 2026-12-16\nstage = 4\n"), std::string::npos);
}

TEST_F(ScoresTest, BrokenFileIsMovedAsideWhole) {
  const char* cases[] = {
      "[[entry]]\nscore = 100\ndate = 2026-12-16\nstage = \n",
      "[[entry]]\nscore = 100\nscore = 200\n",
      "[[entry]]\nscore = 1\xff\n",
      "[[entry]]\ndate = 2026-13-45\n",
      "not toml at all\n",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    fs::remove(path + ".bad");
    Put(path, text);
    const ScoresLoad l = LoadScores(path);
    ASSERT_EQ(l.warnings.size(), 1u);
    const std::string& w = l.warnings[0];
    EXPECT_TRUE(w.starts_with(path + ":")) << w;
    EXPECT_TRUE(w.ends_with("; moved it aside to " + path + ".bad")) << w;
    EXPECT_TRUE(l.table.Entries().empty());
    EXPECT_TRUE(l.safeToSave);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(Slurp(path + ".bad"), text);
  }
}

// A second and a third broken table each get a name of their own; the
// first is never replaced, whatever stands at the next name.
TEST_F(ScoresTest, EveryBrokenTableIsKept) {
  const std::pair<std::string, std::string> rounds[] = {
      {"first [[", ".bad"}, {"second [[", ".bad.1"}, {"third [[", ".bad.3"}};
  Put(path + ".bad.2", "not ours");
  for (const auto& [text, suffix] : rounds) {
    Put(path, text);
    const ScoresLoad l = LoadScores(path);
    ASSERT_EQ(l.warnings.size(), 1u);
    EXPECT_TRUE(l.warnings[0].ends_with("; moved it aside to " + path + suffix)) << l.warnings[0];
    EXPECT_TRUE(l.safeToSave);
  }
  EXPECT_EQ(Slurp(path + ".bad"), "first [[");
  EXPECT_EQ(Slurp(path + ".bad.1"), "second [[");
  EXPECT_EQ(Slurp(path + ".bad.2"), "not ours");
  EXPECT_EQ(Slurp(path + ".bad.3"), "third [[");
}

TEST_F(ScoresTest, BrokenFileThatCannotBeMovedStaysAndIsNotSavedOver) {
  // A name one byte short of the longest a folder takes: the name with
  // ".bad" added is refused.
  const std::string longPath = dir + "/" + std::string(252, 's');
  Put(longPath, "[[entry\n");
  const ScoresLoad l = LoadScores(longPath);
  ASSERT_EQ(l.warnings.size(), 1u);
  EXPECT_TRUE(l.warnings[0].ends_with(".bad: File name too long")) << l.warnings[0];
  EXPECT_FALSE(l.safeToSave);
  EXPECT_EQ(Slurp(longPath), "[[entry\n");
  {
    umain::ScoreKeeper keeper(longPath, 50);
    keeper.GameEnded(100, 1);
    EXPECT_EQ(keeper.Waiting(), 1u);
    EXPECT_EQ(Scores(keeper.Table()), "100 ") << "the game shows it all the same";
  }
  EXPECT_EQ(Slurp(longPath), "[[entry\n");
}

// Each file parses but has bad entries: the warnings (exactly, with line),
// the entries that stay, and the file left as it was.
TEST_F(ScoresTest, BadEntriesAreDroppedOneWarningEach) {
  auto entry = [](const std::string& score, const std::string& date, const std::string& stage) {
    return "[[entry]]\nscore = " + score + "\ndate = " + date + "\nstage = " + stage + "\n";
  };
  std::string eleven;
  for (int i = 1; i <= 11; ++i) eleven += entry(std::to_string(i * 10), "2026-12-" + std::to_string(10 + i), "1");
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> warnings;  // after "PATH:"
    std::string kept;                   // as Show gives it
  } cases[] = {
      {"wrong types",
       entry("\"100\"", "2026-12-01", "1") + entry("200", "\"2026-12-02\"", "1") + entry("300", "2026-12-03", "1.5") +
           entry("400", "2026-12-04T10:00:00", "1") + entry("500", "2026-12-05", "2"),
       {"1: entry 1 dropped: score must be a whole number from 0 to 2147483647, not a string",
        "5: entry 2 dropped: date must be a date like 2026-12-16, not a string",
        "9: entry 3 dropped: stage must be a whole number from 1 to 2147483647, not a floating-point number",
        "13: entry 4 dropped: date must be a date like 2026-12-16, not a date and time"},
       "500@5"},
      {"out of range",
       entry("-5", "2026-12-01", "1") + entry("2147483648", "2026-12-02", "1") + entry("300", "2026-12-03", "0") +
           entry("400", "0000-12-04", "1") + entry("0", "2026-12-05", "1"),
       {"1: entry 1 dropped: score must be from 0 to 2147483647, not -5",
        "5: entry 2 dropped: score must be from 0 to 2147483647, not 2147483648",
        "9: entry 3 dropped: stage must be from 1 to 2147483647, not 0",
        "13: entry 4 dropped: date is not on the calendar"},
       "0@5"},
      {"missing fields and strays",
       "title = \"mine\"\n"
       "[[entry]]\nscore = 100\nstage = 1\n"
       "[[entry]]\ndate = 2026-12-02\nstage = 1\n"
       "[[entry]]\nscore = 300\ndate = 2026-12-03\n"
       "[[entry]]\nscore = 400\ndate = 2026-12-04\nstage = 2\nname = \"ann\"\n",
       {"1: unknown key \"title\" (ignored; the table is a list of [[entry]])", "2: entry 1 dropped: it has no date",
        "5: entry 2 dropped: it has no score", "8: entry 3 dropped: it has no stage",
        "15: unknown key \"name\" in an entry (ignored)"},
       "400@4"},
      {"more than ten: the best ten, wherever they stand",
       eleven,
       {"41: more than 10 entries: the best 10 are kept"},
       "110@21 100@20 90@19 80@18 70@17 60@16 50@15 40@14 30@13 20@12"},
      {"not tables",
       "entry = [1, \"x\"]\n",
       {"1: entry 1 dropped: it must be a table, not an integer",
        "1: entry 2 dropped: it must be a table, not a string"},
       ""},
      {"entry not a list", "entry = 5\n", {"1: entry must be a list of tables [[entry]], not an integer"}, ""},
      {"out of order: sorted, ties keep file order",
       entry("100", "2026-12-01", "1") + entry("300", "2026-12-02", "1") + entry("100", "2026-12-03", "1"),
       {},
       "300@2 100@1 100@3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(path, c.text);
    const ScoresLoad l = LoadScores(path);
    std::string want;
    for (const std::string& w : c.warnings) want += path + ":" + w + "\n";
    EXPECT_EQ(Joined(l.warnings), want);
    EXPECT_EQ(Show(l.table), c.kept);
    EXPECT_TRUE(l.safeToSave);
    EXPECT_EQ(Slurp(path), c.text);
    EXPECT_FALSE(fs::exists(path + ".bad"));
  }
}

TEST_F(ScoresTest, UnreadableFilesAreLeftWhereTheyAre) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    std::string reason;
  } cases[] = {
      {"a folder", [](const std::string& p) { fs::create_directory(p); }, "Is a directory"},
      {"a link to itself", [](const std::string& p) { fs::create_symlink(p, p); }, "Too many levels of symbolic links"},
      {"too large", [](const std::string& p) { std::ofstream(p) << "# " << std::string(2 << 20, 'x') << "\n"; },
       "too large (over 1048576 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(path);
    c.make(path);
    const auto before = fs::symlink_status(path).type();
    const ScoresLoad l = LoadScores(path);
    EXPECT_EQ(l.warnings, std::vector<std::string>{"cannot read " + path + ": " + c.reason});
    EXPECT_TRUE(l.table.Entries().empty());
    EXPECT_FALSE(l.safeToSave);
    EXPECT_EQ(fs::symlink_status(path).type(), before);
    EXPECT_FALSE(fs::exists(path + ".bad"));
  }
}

TEST_F(ScoresTest, SaveFailureNamesTheFileAndTheReason) {
  Put(dir + "/data", "a file where the folder should be");
  ScoreTable t;
  t.Add(Entry(100));
  EXPECT_EQ(umain::SaveScores(dir + "/data/scores.toml", t), "cannot create folder " + dir + "/data: Not a directory");
  Put(path, "old");
  ASSERT_EQ(umain::SaveScores(path, t), std::nullopt);
  EXPECT_EQ(LoadScores(path).table, t);
}

// The title and the file show a day the same way, which must stay a TOML
// local date at both ends of the years a table accepts.
TEST(ScoreDate, DateTextIsZeroPaddedYearMonthDay) {
  const std::pair<std::chrono::year_month_day, std::string> cases[] = {
      {year{2026} / month{12} / day{16}, "2026-12-16"},
      {year{1} / month{1} / day{2}, "0001-01-02"},
      {year{9999} / month{12} / day{31}, "9999-12-31"},
  };
  for (const auto& [date, text] : cases) EXPECT_EQ(umain::DateText(date), text);
}

TEST(ScoreDate, TodayIsAPlausibleDay) {
  const std::chrono::year_month_day d = umain::Today();
  EXPECT_TRUE(d.ok());
  EXPECT_GE(d.year(), year{2024});
  ScoreTable t;
  EXPECT_EQ(t.Add({1, d, 1}), 0);
}

// --- The table shared by copies of the game ---


// Two copies of the game open the table, then each ends games: every game
// is in the file, whoever wrote last.
TEST_F(ScoresTest, KeepersMergeWhatOthersWroteMeanwhile) {
  umain::ScoreKeeper a(path);
  umain::ScoreKeeper b(path);
  a.GameEnded(100, 1);
  b.GameEnded(300, 2);
  a.GameEnded(200, 1);
  EXPECT_EQ(Entries(path), "300 200 100 ");
  EXPECT_EQ(Scores(a.Table()), "300 200 100 ") << "a has seen b's game at its second write";
  EXPECT_EQ(Scores(b.Table()), "300 100 ");
  EXPECT_EQ(a.Waiting() + b.Waiting(), 0u);
}

// The place GameEnded gives is the game's row in the table as the keeper
// holds it afterwards: merged with what other copies wrote meanwhile, or
// this run's own when the file could not be written.
TEST_F(ScoresTest, AGamesPlaceIsItsRowInTheMergedTable) {
  const struct {
    const char* name;
    std::vector<int> before;   // in the file when the copies open it
    std::vector<int> others;   // another copy's games, ended after ours opened the file
    bool locked;               // the lock is held elsewhere when our game ends
    int score;
    std::optional<int> place;
    const char* table;         // our copy's table afterwards
  } cases[] = {
      {"the first game", {}, {}, false, 100, 0, "100 "},
      {"below better ones", {300, 200}, {}, false, 250, 1, "300 250 200 "},
      {"another copy's better game merged", {300, 200}, {400}, false, 250, 2, "400 300 250 200 "},
      {"equal scores: the new one below", {200}, {200}, false, 200, 2, "200 200 200 "},
      {"pushed out by another copy's games", {1000, 900, 800, 700, 600, 500, 400, 300, 200}, {950}, false, 100,
       std::nullopt, "1000 950 900 800 700 600 500 400 300 200 "},
      {"scored nothing", {300}, {}, false, 0, std::nullopt, "300 "},
      {"not written: this run's own table", {300}, {400}, true, 250, 1, "300 250 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path);
    ScoreTable before;
    for (int score : c.before) before.Add({score, year{2026} / 1 / 1, 1});
    ASSERT_EQ(umain::SaveScores(path, before), std::nullopt);
    umain::ScoreKeeper ours(path, 50);
    {
      umain::ScoreKeeper other(path);
      for (int score : c.others) other.GameEnded(score, 1);
    }
    std::optional<int> place;
    if (c.locked) {
      const plat::FileLock elsewhere(path, 0);
      ASSERT_TRUE(elsewhere.Held());
      place = ours.GameEnded(c.score, 2);
    } else {
      place = ours.GameEnded(c.score, 2);
    }
    EXPECT_EQ(place, c.place);
    EXPECT_EQ(Scores(ours.Table()), c.table);
    if (place) {
      ASSERT_LT(static_cast<std::size_t>(*place), ours.Table().Entries().size());
      const ScoreEntry& mine = ours.Table().Entries()[static_cast<std::size_t>(*place)];
      EXPECT_EQ(mine, (ScoreEntry{c.score, umain::Today(), 2})) << "the row is this game's";
    }
  }
  EXPECT_EQ(umain::ScoreKeeper(std::nullopt).GameEnded(100, 1), std::nullopt) << "a run that keeps no table";
}

// A lock held past the wait: one warning, the game waits, nothing written;
// the next write takes it.
TEST_F(ScoresTest, AGameWaitsForALockHeldElsewhere) {
  umain::ScoreKeeper keeper(path, 50);
  {
    const plat::FileLock other(path, 0);
    ASSERT_TRUE(other.Held());
    keeper.GameEnded(100, 1);
    EXPECT_EQ(keeper.Waiting(), 1u);
    EXPECT_FALSE(fs::exists(path));
    const std::optional<std::string> err = keeper.Save();
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, "cannot lock " + path + ": another copy of the game has held it for 50 ms; the score is kept and written later");
  }
  keeper.GameEnded(200, 1);
  EXPECT_EQ(keeper.Waiting(), 0u);
  EXPECT_EQ(Entries(path), "200 100 ");
}

// Entries the game cannot keep and the player's comments: the file as it was
// is kept aside before the first write, and only then.
TEST_F(ScoresTest, ATableWithWarningsIsKeptBeforeItIsRewritten) {
  const std::string text =
      "# my best runs\n"
      "[[entry]]\nscore = \"lots\"\ndate = 2026-12-01\nstage = 1\n"
      "[[entry]]\nscore = 4294967296\ndate = 2026-12-02\nstage = 1\n"
      "[[entry]]\nscore = 700\ndate = 2026-12-03\nstage = 3\nwho = \"me\"\n";
  Put(path, text);
  umain::ScoreKeeper keeper(path);
  EXPECT_EQ(Slurp(path), text) << "reading changes nothing";
  keeper.GameEnded(500, 2);
  EXPECT_EQ(Slurp(path + ".bad"), text);
  EXPECT_EQ(Entries(path), "700 500 ");
  keeper.GameEnded(600, 2);
  EXPECT_EQ(Entries(path), "700 600 500 ");
  EXPECT_FALSE(fs::exists(path + ".bad.1")) << "a clean table is not kept again";
}

// A table that is a link (a player's dotfiles folder, say) stays a link
// through a mistake in it: the file it leads to is kept aside beside
// itself, and the table is written through the link.
TEST_F(ScoresTest, ALinkedTableWithAMistakeKeepsItsLink) {
  fs::create_directory(dir + "/dotfiles");
  const std::string real = dir + "/dotfiles/scores.toml";
  fs::create_symlink("dotfiles/scores.toml", path);
  const std::string broken = "[[entry]]\nscore = 100\nscore = 200\n";
  const std::string unreadable = "# mine\n[[entry]]\nscore = \"lots\"\ndate = 2026-12-01\nstage = 1\n";
  for (const std::string& text : {broken, unreadable}) {
    SCOPED_TRACE(text);
    Put(real, text);
    {
      testing::internal::CaptureStderr();
      umain::ScoreKeeper keeper(path);
      keeper.GameEnded(500, 2);
      testing::internal::GetCapturedStderr();
    }
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fs::read_symlink(path), "dotfiles/scores.toml");
    EXPECT_EQ(Entries(real), "500 ");
    EXPECT_EQ(Slurp(real + ".bad"), text);
    EXPECT_FALSE(fs::exists(path + ".bad")) << "the link was moved aside";
    fs::remove(real + ".bad");
  }
}

// Copies of the game in processes of their own, ending games at the same
// moment, round after round: every game is kept.
TEST_F(ScoresTest, ProcessesEndingGamesAtOnceKeepEveryScore) {
  constexpr int kRounds = 10;
  constexpr int kCopies = 3;
  constexpr int kGames = 3;  // kCopies * kGames fit the table
  for (int round = 0; round < kRounds; ++round) {
    fs::remove(path);
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> copies;
    for (int c = 0; c < kCopies; ++c) {
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::close(go[1]);
        umain::ScoreKeeper keeper(path);
        char byte;
        // Everyone opened the table; the parent lets all go at once.
        if (::read(go[0], &byte, 1) != 0) ::_exit(2);
        for (int g = 0; g < kGames; ++g) keeper.GameEnded(1000 * (c + 1) + g + 1, 1);
        ::_exit(keeper.Waiting() == 0 ? 0 : 1);
      }
      copies.push_back(pid);
    }
    ::usleep(20000);
    ::close(go[0]);
    ::close(go[1]);
    for (pid_t pid : copies) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
    EXPECT_EQ(Entries(path), "3003 3002 3001 2003 2002 2001 1003 1002 1001 ") << "round " << round;
  }
}

}  // namespace
