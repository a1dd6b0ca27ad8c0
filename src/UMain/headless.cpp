#include <cstdio>

#include "UMain/attract.h"
#include "UMain/overlay.h"
#include "UMain/run.h"
#include "UMain/sound_board.h"
#include "platform/audio.h"

namespace umain {

int RunHeadless(const Options& o, Io& io) {
  // Of the settings only the sound's count here, and only for --audio.
  const SettingsFile settingsFile = o.config ? ReadSettings(o, {}) : SettingsFile{};
  ScoreKeeper scores(o.scores);
  // What a player would hear, mixed by the same code as in the window and
  // rendered 20 ms a pass.
  std::unique_ptr<TSoundBoard> sound;
  TWavRecorder wav;
  if (o.audio) {
    std::string warning;
    plat::TAudio audio = plat::TAudio::OpenLoopback(&warning);
    if (audio.Silent()) throw RunError{1, "cannot render sound for " + *o.audio + ": " + warning};
    sound = std::make_unique<TSoundBoard>(std::move(audio), settingsFile.loaded.settings.audio, o.mute);
    std::string err;
    if (!wav.Open(*o.audio, &err)) throw RunError{1, err};
  }
  std::int64_t now = 0;
  TForm1 form(now);
  Hook(form, io, scores);
  TDisplay display(&scores.Table(), &scores.Version());
  form.TimerOnCreateTimer();
  SaveShots(o, 0, [&]() -> const plat::TBitmap& { return display.Shown(form); });
  long long frames = 0;  // frames run, all games together
  std::unique_ptr<TAttract> attract;
  if (o.attract) {
    attract = std::make_unique<TAttract>();
    if (io.trace) attract->AfterFrame = [t = io.trace.get()](const TForm1& f, const stg::TEngine& e) { t->CaptureFrame(f, e); };
  }
  long long passes = 0;  // passes that ran
  for (long long pass = 1; !o.frames || pass <= *o.frames; ++pass) {
    plat::InputSnapshot in;
    if (io.script) {
      std::optional<plat::InputSnapshot> next;
      try {
        next = io.script->Next();
      } catch (const InputScriptError& e) {
        throw RunError{2, e.what()};
      } catch (const InputReadError& e) {
        throw RunError{1, e.what()};
      }
      if (next) {
        in = *next;
      } else if (!o.frames) {
        break;
      }
      if (io.verifier->Failure()) throw RunError{3, *io.verifier->Failure()};
    } else if (!o.frames) {
      break;
    }
    passes = pass;
    now += kFrameIntervalMs;
    if (attract) {
      const TAttract::Step step = attract->Pass(now, in, form);
      if (step == TAttract::Step::Played || step == TAttract::Step::Ended) {
        if (io.trace) io.trace->WriteDemoPass(pass, attract->LastPass());
        if (o.drawEveryFrame && attract->Demo()) attract->Demo()->Picture();
        SaveShots(o, pass, [&]() -> const plat::TBitmap& {
          return attract->Demo() ? attract->Demo()->Picture() : form.Picture();
        });
        if (sound) wav.Append(sound->RenderPass());
        continue;
      }
    }
    const PassResult r = form.idle(now, in);
    if (io.trace) io.trace->WritePass(pass, r);
    if (io.recorder) io.recorder->Record(in, r);
    frames += r.frame;
    if (io.verifier && io.verifier->Failure()) throw RunError{3, *io.verifier->Failure()};
    if (o.drawEveryFrame) display.Shown(form);  // the window's pixel work, for tools that measure it
    SaveShots(o, pass, [&]() -> const plat::TBitmap& { return display.Shown(form); });
    if (sound) {
      sound->AfterPass(r, form);
      wav.Append(sound->RenderPass());
    }
  }
  if (sound) {
    if (auto err = wav.Close()) throw RunError{1, *err};
  }
  if (io.recorder) {
    if (auto err = io.recorder->Flush()) throw RunError{1, *err};
  }
  if (io.verifier) {
    // A check for a frame the run never reached fails too; a run cut short
    // by --frames is only held to what it read.
    if (!o.frames) io.verifier->Finish();
    if (io.verifier->Failure()) throw RunError{3, *io.verifier->Failure()};
    if (o.verify) std::printf("%s: %lld frames verified\n", o.input->c_str(), frames);
  }
  // A screenshot asked for and never taken is a failed run, not a quiet one.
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
