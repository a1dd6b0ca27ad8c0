// Replay files: the input replayed headless as `skylance --verify` does (the
// script checked whole, its "# check" lines handed to the verifier, every
// frame hashed), recorded as it runs; the recording must then read as a
// script (its checks in the order InputScript holds every script to) and
// verify against a second replay, with no frame after its last check. The
// same text also goes through KeptScore, which reads a kept replay's first
// line, and through ReplayKeptGame, which a kept best replay must pass.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "UMain/app/kept_replays.h"
#include "UMain/app/driven_host.h"
#include "UMain/app/loop.h"
#include "UMain/record/input_script.h"
#include "UMain/record/replay.h"
#include "fuzz_support.h"

namespace {

// Longer replays are cut here: a repeat count can ask for 10^18 passes.
constexpr long long kMaxPasses = 500;

struct Replayed {
  bool badScript = false;                // the script did not read
  std::optional<std::string> failure;    // the verifier's first failure
  std::string recording;                 // what TRecorder made of the passes that ran
  bool inGame = false;                   // a game was under way when the run stopped
  long long unchecked = 0;               // frames run after the last check that held
};

// The adapter: the one place this target replays a script. Runs it through
// the shell's own loop on the null platform, at most kMaxPasses passes, the
// way the headless runner does, with a recorder and a verifier on every
// frame.
Replayed Replay(const std::string& text) {
  Replayed out;
  std::istringstream in(text);
  umain::InputScript script(in, "fuzz");
  std::ostringstream recording;  // outlives the recorder, which writes to it at its end
  umain::Io io;
  io.verifier = std::make_unique<umain::TVerifier>("fuzz");
  io.recorder = std::make_unique<umain::TRecorder>("2026-01-01T00:00:00");
  // A sink, so the recorder keeps every game of the run.
  io.recorder->WriteTo(recording, "recording");
  umain::TVerifier& verifier = *io.verifier;
  script.SetCheckHandler([&verifier](const umain::StateCheck& c) { verifier.Expect(c); });
  try {
    script.CheckAll();
  } catch (const umain::InputScriptError&) {
    out.badScript = true;
    return out;
  }
  umain::TDrivenHost host([&](long long beat) -> std::optional<plat::InputSnapshot> {
    if (beat > kMaxPasses || verifier.Failure()) return std::nullopt;
    std::optional<plat::InputSnapshot> next = script.Next();
    if (verifier.Failure()) return std::nullopt;
    return next;
  });
  umain::ScoreKeeper scores(std::nullopt);
  umain::LoopSetup setup;
  setup.attract = false;
  umain::TShellLoop loop(host, io, scores, std::move(setup));
  try {
    loop.Run();
  } catch (const umain::RunError&) {
    // A failed check ends the run; the verifier holds what failed.
  }
  out.failure = verifier.Failure();
  out.inGame = loop.Form().engine() != nullptr;
  out.unchecked = verifier.UncheckedFrames();
  if (io.recorder->Flush()) fuzzsupport::Fail("a recording to memory that cannot be written");
  out.recording = recording.str();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzsupport::StartGame(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const long long kept = umain::KeptScore(text);
  if (kept < -1) fuzzsupport::Fail("a kept score below -1");

  const Replayed first = Replay(text);
  if (first.badScript) return 0;
  if (first.failure && first.failure->find('\n') != std::string::npos) {
    fuzzsupport::Fail("a verifier failure that is not one line");
  }
  // The game is the same game when played again from its recording, and
  // every game that ended was checked to its last frame.
  const Replayed again = Replay(first.recording);
  if (again.badScript) fuzzsupport::Fail("a recording does not read as a script:\n" + first.recording);
  if (again.failure) fuzzsupport::Fail("a recording does not verify: " + *again.failure + "\n" + first.recording);
  if (!again.inGame && again.unchecked > 0) {
    fuzzsupport::Fail("frames after the last check of a recording whose games all ended:\n" + first.recording);
  }
  // A kept replay's score is what its game ends with: a claim no replay
  // makes good is never taken.
  if (kept >= 0) {
    const umain::KeptGame game = umain::ReplayKeptGame(text, "fuzz", kMaxPasses);
    if (!game.score && game.problem.find('\n') != std::string::npos) {
      fuzzsupport::Fail("a kept-replay problem that is not one line");
    }
  }
  return 0;
}
