// The command line: the input split into arguments at '\n' (an empty line is
// an empty argument), read by ParseOptions only. Nothing is run, so nothing
// is read or written whatever the options name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "UMain/app/options.h"
#include "fuzz_support.h"

namespace {

// The adapter: the one place this target reads a command line. Returns the
// options, or the error it ends with.
struct Parsed {
  std::optional<umain::Options> options;
  std::optional<umain::RunError> error;
};
Parsed ReadCommandLine(std::vector<std::string> args) {
  std::vector<char*> argv;
  static char program[] = "skylance";
  argv.push_back(program);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Parsed p;
  try {
    p.options = umain::ParseOptions(static_cast<int>(argv.size()) - 1, argv.data());
  } catch (const umain::RunError& e) {
    p.error = e;
  }
  return p;
}

constexpr std::size_t kMaxArgs = 32;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::Quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Parsed p = ReadCommandLine(fuzzsupport::Lines(std::string_view(reinterpret_cast<const char*>(data), size), kMaxArgs));
  if (p.error) {
    const umain::RunError& e = *p.error;
    if (e.status != 0 && e.status != 2) fuzzsupport::Fail("a command line ends with status " + std::to_string(e.status));
    if (e.message.empty() || e.message[0] == '\n') fuzzsupport::Fail("a command line error says nothing on its first line");
    if (e.status == 2 && e.message.find('\n') != std::string::npos) fuzzsupport::Fail("a command line error of more than one line");
    return 0;
  }
  const umain::Options& o = *p.options;
  // What only a headless run can do never reaches a window.
  if (!o.headless && (o.input || o.frames || o.audio)) fuzzsupport::Fail("a headless-only option passed without --headless");
  if (o.verify && !(o.headless && o.input)) fuzzsupport::Fail("--verify without a headless run of its file");
  if (o.frames && *o.frames < 0) fuzzsupport::Fail("a negative frame count passed");
  for (const std::optional<std::string>* path : {&o.input, &o.trace, &o.config, &o.scores, &o.audio, &o.record, &o.replay}) {
    if (*path && (*path)->empty()) fuzzsupport::Fail("an empty file name passed");
  }
  if (o.trace == "-" && o.record == "-") fuzzsupport::Fail("two streams on standard output passed");
  for (const auto& [pass, file] : o.screenshots) {
    if (pass < 0 || file.empty()) fuzzsupport::Fail("a screenshot without a pass or a file passed");
  }
  return 0;
}
