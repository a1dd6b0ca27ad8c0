// The score table file: the input as the file's bytes, read by LoadScores
// (toml++ and our reader of its entries), and the table it gives written out
// and read back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "UMain/files/scores.h"
#include "fuzz_support.h"

namespace {

// The adapter: the one place this target reads a score table text. The
// reader takes a path (and moves a file it cannot parse aside), so the text
// goes through a temporary file.
umain::ScoresLoad ReadScores(std::string_view text) {
  return umain::LoadScores(fuzzsupport::TempFile("scores.toml", text));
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
  return 0;
}
