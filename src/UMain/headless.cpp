#include "UMain/overlay.h"
#include "UMain/run.h"

namespace umain {

int RunHeadless(const Options& o, Io& io) {
  if (o.config) ReadSettings(o, {});  // only its warnings matter here
  ScoreKeeper scores(o.scores);
  std::int64_t now = 0;
  TForm1 form(now);
  Hook(form, io, scores);
  TDisplay display(&scores.Table(), &scores.Version());
  form.TimerOnCreateTimer();
  SaveShots(o, 0, display.Shown(form));
  const bool mayPause = io.script && io.script->MayPause();
  const long long lastShot = o.screenshots.empty() ? 0 : o.screenshots.rbegin()->first;
  for (long long pass = 1; !o.frames || pass <= *o.frames; ++pass) {
    plat::InputSnapshot in;
    if (io.script) {
      std::optional<plat::InputSnapshot> next;
      try {
        next = io.script->Next();
      } catch (const InputScriptError& e) {
        throw RunError{2, e.what()};
      }
      if (next) {
        in = *next;
      } else if (!o.frames) {
        break;
      }
    } else if (!o.frames) {
      break;
    }
    now += kFrameIntervalMs;
    // Pixels only where a picture is looked at; the game is the same. A
    // screenshot during a pause shows the frame before it, so where a pause
    // can come every frame up to the last screenshot is drawn.
    const bool looked = o.screenshots.count(pass) > 0 || (mayPause && pass <= lastShot);
    form.SetDrawPixels(o.drawEveryFrame || looked);
    const PassResult r = form.idle(now, in);
    if (io.trace) io.trace->WritePass(pass, r);
    if (!o.screenshots.empty()) SaveShots(o, pass, display.Shown(form));
  }
  return 0;
}

}  // namespace umain
