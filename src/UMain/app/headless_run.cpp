#include "UMain/app/headless_run.h"

#include <cstdio>

#include "UMain/app/loop.h"
#include "UMain/record/wav_writer.h"
#include "platform/sound/audio.h"
#include "platform/system/printable.h"

namespace umain {

namespace {

// Headless: a clock that advances 20 ms per pass, the input script (or
// nothing held), screenshots where the command line asks for them, and what
// a player would hear, mixed by the same code as in the window and rendered
// 20 ms a pass into a WAV file.
class THeadlessHost : public THost {
 public:
  THeadlessHost(const Options& o, Io& io) : o_(o), io_(io) {
    if (o.audio) {
      std::string warning;
      audio_ = plat::TAudio::OpenLoopback(&warning);
      if (audio_->Silent()) throw RunError{1, "cannot render sound for " + *o.audio + ": " + warning};
      std::string err;
      if (!wav_.Open(*o.audio, &err)) throw RunError{1, err};
    }
  }

  HostRequests Poll() override {
    HostRequests req;
    if (o_.frames && passes_ >= *o_.frames) {
      req.close = true;
      return req;
    }
    input_ = {};
    if (io_.script) {
      std::optional<plat::InputSnapshot> next;
      try {
        next = io_.script->Next();
      } catch (const InputScriptError& e) {
        throw RunError{2, e.what()};
      } catch (const InputReadError& e) {
        throw RunError{1, e.what()};
      }
      // The check lines after the last pass are read with this one.
      if (io_.verifier->Failure()) throw RunError{3, *io_.verifier->Failure()};
      if (next) {
        input_ = *next;
      } else if (!o_.frames) {
        req.close = true;
        return req;
      }
    } else if (!o_.frames) {
      req.close = true;
      return req;
    }
    ++passes_;
    now_ += kFrameIntervalMs;
    return req;
  }
  std::int64_t NowMs() const override { return now_; }
  plat::InputSnapshot Input() override { return input_; }

  void AfterPass(long long pass, const std::function<const plat::TBitmap&()>& shown) override {
    SaveShots(o_, pass, shown);
  }
  std::unique_ptr<TSoundBoard> OpenSound(const AudioSettings& settings) override {
    if (!audio_) return nullptr;
    auto board = std::make_unique<TSoundBoard>(std::move(*audio_), settings, o_.mute);
    audio_.reset();
    return board;
  }
  void SoundPassDone(TSoundBoard& sound) override { wav_.Append(sound.RenderPass()); }

  // Passes begun: every one the script (or --frames) asked for runs.
  long long Passes() const { return passes_; }
  TWavRecorder& Wav() { return wav_; }

 private:
  const Options& o_;
  Io& io_;
  std::optional<plat::TAudio> audio_;  // until the loop takes it
  TWavRecorder wav_;
  std::int64_t now_ = 0;
  long long passes_ = 0;
  plat::InputSnapshot input_;
};

// Reads on through a script that --frames cut short: the checks right
// after the last pass run are that pass's, and verified; the rest lie
// beyond the frames asked for, and are counted for the summary. Only a
// file is read on: a pipe may never end.
void ReadPastFrames(const Options& o, Io& io) {
  if (!o.verify || !o.frames || !io.input->Rereadable()) return;
  long long beyond = 0;
  try {
    io.script->Next();
    io.script->SetCheckHandler([&beyond](const StateCheck&) { ++beyond; });
    while (io.script->Next()) {
    }
  } catch (const InputReadError& e) {
    throw RunError{1, e.what()};
  }
  io.script->SetCheckHandler(nullptr);
  io.verifier->SetChecksBeyond(beyond);
}

}  // namespace

int RunHeadless(const Options& o, Io& io) {
  // Of the settings only the sound's and the options' count here.
  SettingsFile settingsFile = o.config ? ReadSettings(o, {}) : SettingsFile{};
  ScoreKeeper scores(o.scores);
  PracticeScores practiceScores(o.scores);
  THeadlessHost host(o, io);
  LoopSetup setup;
  setup.attract = o.attract;
  setup.practice = o.practice ? o.practice : io.script ? io.script->Practice() : 0;
  setup.practiceScores = &practiceScores;
  setup.drawEveryFrame = o.drawEveryFrame;
  setup.traceOnStdout = o.trace == "-" || o.record == "-";
  setup.stopOnLostOutput = true;
  // The options change only a settings file named on the command line.
  if (o.config) {
    setup.settings = settingsFile.loaded.settings;
    setup.keepSettings = [&settingsFile](const Settings& now) { WriteBackSettings(settingsFile, now); };
  }
  TShellLoop loop(host, io, scores, std::move(setup));
  loop.Run();
  ReadPastFrames(o, io);
  WriteBackSettings(settingsFile, loop.SettingsAfter(settingsFile.loaded.settings, o.mute));
  if (o.audio) {
    if (auto err = host.Wav().Close()) throw RunError{1, *err};
  }
  if (io.recorder) {
    if (auto err = io.recorder->Flush()) throw RunError{1, *err};
  }
  // A failure said when its game ended ends the run without a second word.
  if (auto err = scores.Save()) throw RunError{1, scores.Said(*err) ? "" : *err};
  if (auto err = practiceScores.Save()) throw RunError{1, practiceScores.Said(*err) ? "" : *err};
  if (io.verifier) {
    // Every check was compared as it was read; checks the run never read
    // (cut short by --frames) verified nothing, and frames after the last
    // that held are named as unchecked.
    if (io.verifier->Failure()) throw RunError{3, *io.verifier->Failure()};
    if (o.verify) {
      if (io.verifier->NothingVerified()) throw RunError{3, io.verifier->Summary()};
      if (auto err = VerifyScoreHeader(io.script->FirstLine(), *io.verifier, loop.Form().engine() == nullptr)) {
        throw RunError{3, *err};
      }
      // Standard output may be carrying the recording.
      std::fprintf(o.record == "-" ? stderr : stdout, "%s\n", plat::PrintableName(io.verifier->Summary()).c_str());
    }
  }
  // A screenshot asked for and never taken is a failed run, not a quiet one.
  const long long passes = host.Passes();
  std::string missed;
  for (auto it = o.screenshots.upper_bound(passes); it != o.screenshots.end(); ++it) {
    missed += (missed.empty() ? "" : ", ") + std::to_string(it->first) + ":" + it->second;
  }
  if (!missed.empty()) {
    throw RunError{1, "screenshots not taken (the run ended after pass " + std::to_string(passes) + "): " + missed};
  }
  return 0;
}

}  // namespace umain
