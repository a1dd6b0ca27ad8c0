#include "UMain/app/kept_replays.h"

#include <sstream>

#include "UMain/record/input_script.h"
#include "UMain/record/replay.h"
#include "UMain/screens/screen.h"
#include "platform/system/files.h"
#include "platform/system/warn.h"

namespace umain {

KeptGame ReplayKeptGame(const std::string& text, const std::string& source, long long maxPasses) {
  KeptGame out;
  std::istringstream in(text);
  InputScript script(in, source);
  TVerifier verifier(source);
  script.SetCheckHandler([&verifier](const StateCheck& c) { verifier.Expect(c); });
  try {
    script.CheckAll();
  } catch (const InputScriptError& e) {
    out.problem = e.what();
    return out;
  }
  std::int64_t now = 0;
  TShell::Setup setup;
  setup.practice = script.Practice();
  TShell shell(now, setup);
  TForm1& form = shell.Form();
  form.OnGameEnd = [&out](const GameResult& g) {
    if (!out.score) out.score = g.score;
  };
  verifier.Follow(form);
  try {
    for (long long pass = 1;; ++pass) {
      // Reading the next pass hands out the checks after the last.
      const std::optional<plat::InputSnapshot> next = script.Next();
      if (verifier.Failure()) {
        out.score.reset();
        out.problem = *verifier.Failure();
        return out;
      }
      // Its game has ended and the checks after it are read: what follows
      // is no part of it.
      if (!next || out.score) break;
      if (pass > maxPasses) {
        out.problem = source + ": more than " + std::to_string(maxPasses) + " passes, not replayed";
        return out;
      }
      shell.Pass(now += kFrameIntervalMs, *next);
    }
  } catch (const InputScriptError& e) {
    out.score.reset();
    out.problem = e.what();
    return out;
  }
  if (!out.score) out.problem = source + ": no game ends in it";
  return out;
}

// Long games make long recordings; past this a file is not one of ours.
constexpr std::size_t kKeptReplayLimit = std::size_t{64} << 20;  // bytes

std::optional<std::string> KeepPracticeReplay(const std::string& dataDir, const std::string& text, int score,
                                              int stage) {
  const std::string folder = dataDir + "/replays";
  if (auto err = plat::MakeFolder(folder)) return err;
  return plat::WriteFileAtomically(folder + "/" + PracticeReplayName(stage), KeptText(score, text));
}

std::string PracticeReplayName(int stage) { return std::string("practice-").append(std::to_string(stage)).append(".txt"); }

std::optional<std::string> KeepReplay(const std::string& dataDir, const std::string& text, int score) {
  const std::string folder = dataDir + "/replays";
  if (auto err = plat::MakeFolder(folder)) return err;
  const std::string kept = KeptText(score, text);
  std::optional<std::string> firstError = plat::WriteFileAtomically(folder + "/last.txt", kept);

  const std::string bestPath = folder + "/best.txt";
  const plat::SmallFile best = plat::ReadSmallFile(bestPath, kKeptReplayLimit);
  const long long bestScore = best.status == plat::SmallFile::Status::Ok ? KeptScore(best.bytes) : -1;
  if (score <= bestScore) {
    // The best stays only when it plays to the score it claims: a header
    // edited upwards would otherwise keep every later game out.
    const KeptGame replayed = ReplayKeptGame(best.bytes, bestPath);
    if (replayed.score && *replayed.score == bestScore) return firstError;
    const plat::MovedAside moved = plat::MoveAside(bestPath);
    if (!moved.error.empty()) return firstError ? firstError : moved.error;
    const std::string why = replayed.score ? "its game ends with " + std::to_string(*replayed.score)
                                           : replayed.problem;
    // Nothing is lost: said, and the run goes on as any other.
    plat::Warn(bestPath + " claimed a score of " + std::to_string(bestScore) + " it does not replay to (" + why +
               "); moved to " + moved.name);
  }
  std::optional<std::string> err = plat::WriteFileAtomically(bestPath, kept);
  return firstError ? firstError : err;
}

}  // namespace umain
