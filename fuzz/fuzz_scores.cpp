// The score table file: the input as the file's bytes, read by LoadScores
// (toml++ and our reader of its entries), and the table it gives written out
// and read back. Then the same bytes as the file a running game finds when a
// game ends: locked, read, merged and written, with what it could not read
// kept aside.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <cstdio>

#include "UMain/files/scores.h"
#include "fuzz_support.h"
#include "platform/system/files.h"

namespace {

// The adapter: the one place this target reads a score table text. The
// reader takes a path (and moves a file it cannot parse aside), so the text
// goes through a temporary file.
umain::ScoresLoad ReadScores(std::string_view text) {
  const std::string path = fuzzsupport::TempFile("scores.toml", text);
  // A broken table is moved aside under a new name each time: the names of
  // earlier inputs would run out.
  std::remove((path + ".bad").c_str());
  return umain::LoadScores(path);
}

void CheckLoad(const umain::ScoresLoad& l, const std::string& what) {
  for (const std::string& w : l.warnings) {
    if (w.empty() || w.find('\n') != std::string::npos || w.find('\r') != std::string::npos) {
      fuzzsupport::Fail(what + ": a warning that is not one line: \"" + w + "\"");
    }
  }
  const auto& entries = l.table.Entries();
  if (entries.size() > static_cast<std::size_t>(umain::ScoreTable::kSize)) fuzzsupport::Fail(what + ": too many entries");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const umain::ScoreEntry& e = entries[i];
    if (e.score < 0 || e.stage < 1 || !e.date.ok()) fuzzsupport::Fail(what + ": an entry no game makes was taken");
    if (i > 0 && entries[i - 1].score < e.score) fuzzsupport::Fail(what + ": the table is not best first");
  }
}

// A game ends with the input as the table on disk: the file afterwards holds
// every entry it had that could be read, merged with the new game, and the
// original bytes stand in a .bad copy whenever the game replaced a file it
// could not fully read. Nothing waits: the lock is free and the folder ours.
void KeepAGame(std::string_view text, const umain::ScoresLoad& before) {
  const std::string path = fuzzsupport::TempFile("kept.toml", text);
  for (const char* suffix : {".bad", ".bad.1", ".bad.2"}) std::remove((path + suffix).c_str());
  umain::ScoreTable want = before.table;
  const umain::ScoreEntry game{12345, umain::Today(), 2};
  want.Add(game);
  {
    umain::ScoreKeeper keeper(path, 0);
    keeper.GameEnded(game.score, game.stage);
    if (keeper.Waiting() != 0) fuzzsupport::Fail("a game waits though nothing holds the table");
    if (!(keeper.Table() == want)) fuzzsupport::Fail("the keeper's table is not the file's merged with the game");
  }
  const plat::SmallFile after = plat::ReadSmallFile(path);
  const umain::ScoresLoad now = umain::LoadScores(path);
  if (after.status == plat::SmallFile::Status::Ok && after.bytes == text) {
    if (!(before.table == want)) fuzzsupport::Fail("the game's score was not written");
    return;
  }
  if (!now.warnings.empty()) fuzzsupport::Fail("the written table warns: " + now.warnings.front());
  if (!(now.table == want)) fuzzsupport::Fail("the written table is not the old one merged with the game");
  if (!before.warnings.empty() && plat::ReadSmallFile(path + ".bad").bytes != text) {
    fuzzsupport::Fail("a table with warnings was replaced without a copy of it kept");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::Quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const umain::ScoresLoad l = ReadScores(std::string_view(reinterpret_cast<const char*>(data), size));
  CheckLoad(l, "the input");
  if (!l.safeToSave) fuzzsupport::Fail("a plain small file is not safe to save over");
  // What the game would write reads back to the same table, silently.
  const umain::ScoresLoad back = ReadScores(umain::ScoresText(l.table));
  CheckLoad(back, "the written table");
  if (!back.warnings.empty()) fuzzsupport::Fail("the written table warns: " + back.warnings.front());
  if (!(back.table == l.table)) fuzzsupport::Fail("the written table reads back differently");
  KeepAGame(std::string_view(reinterpret_cast<const char*>(data), size), l);
  return 0;
}
