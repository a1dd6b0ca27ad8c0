// Records the attract demo. The pilot flies one game headless from the title;
// where a bullet hits it, the recorder goes back a little and has it fly that
// stretch another way, until it gets through clean or has tried enough. The
// game itself is never touched: the demo is the input of one honest game,
// and the recording is made by TRecorder like any other.
//
//   skylance_demorec OUT.txt [--frames N]
//
// It stops when the ship is destroyed or after N frames of play (default
// 9000, three minutes), writes OUT.txt atomically and prints how far the
// game got.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UMain/app/driven_host.h"
#include "UMain/app/loop.h"
#include "UMain/record/replay.h"
#include "pilot.h"
#include "platform/system/files.h"
#include "stg/form_img.h"

namespace {

using plat::InputSnapshot;
using plat::Action;

constexpr int kMaxTries = 16;  // fresh ways through one hit before it is taken

// What one flight of the plan came to.
struct Outcome {
  int frames = 0;          // game frames flown
  bool destroyed = false;  // the game ended with the ship
  int hitFrame = 0;        // the first hit after `from`, 0 if none
  int score = 0;
  int stage = 0;
  double hp = 0;
  int hits = 0;            // hits taken over the whole flight
  int bigMet = 0;          // large enemies (TEnemy5) that came on the field
  int bigDown = 0;         // ...and that were shot down
  std::unique_ptr<umain::TRecorder> recorder;  // the passes written down, when asked
};

InputSnapshot Start() {
  InputSnapshot in;
  in.Set(Action::Fire, true);
  return in;
}

// Flies the game from the title through the shell's own loop: frames with a
// planned input take it, later ones ask the pilot and add its answer to the
// plan. Stops at the first hit after frame `from` (when asked to), at the
// ship's end, or at `limit`. With `record`, the passes are written down
// into it.
Outcome Fly(std::vector<InputSnapshot>& plan, const std::map<int, unsigned>& nudges, int limit, int from,
            bool stopAtHit, std::unique_ptr<umain::TRecorder> record = nullptr) {
  Outcome o;
  umain::Io io;
  io.recorder = std::move(record);
  const umain::TShellLoop* loop = nullptr;
  int f = 0;           // the game's frame the next pass runs
  bool stop = false;
  double hpBefore = 0;
  umain::TDrivenHost host([&](long long beat) -> std::optional<InputSnapshot> {
    if (beat == 1) return Start();
    if (stop || f > limit) return std::nullopt;
    const stg::TEngine& e = *loop->Form().engine();
    if (static_cast<int>(plan.size()) < f) {
      auto n = nudges.upper_bound(f);
      const unsigned nudge = n == nudges.begin() ? 0 : std::prev(n)->second;
      plan.push_back(demorec::Fly(e, f, nudge));
    }
    hpBefore = e.jiki()->hp();
    o.score = e.Score();
    return plan[static_cast<std::size_t>(f - 1)];
  });
  std::map<const stg::TSprite*, bool> bigSeen;  // large enemies by address, while alive
  umain::LoopSetup setup;
  setup.attract = false;
  setup.onFrame = [&](const umain::TForm1&, const stg::TEngine& e) {
    for (int i = 0; i < e.count(); ++i) {
      auto& s = static_cast<const stg::TImgSprite&>(e.getChild(i));
      if (std::string(s.ClassName()) != "TEnemy5") continue;
      if (s.dead() == stg::DeadAlive && s.point().Y > -64 && bigSeen.emplace(&s, true).second) ++o.bigMet;
      if (s.dead() == stg::DeadExploding && s.DeadFrame() == 1) {
        ++o.bigDown;
        bigSeen.erase(&s);
      }
    }
  };
  setup.onPass = [&](const umain::PassResult& r) {
    if (r.started) {
      f = 1;
      return;
    }
    const umain::TForm1& form = loop->Form();
    o.frames = f;
    o.stage = form.StageReached();
    if (r.gameOver) {
      o.destroyed = true;
      o.hp = 0;
      ++o.hits;
      stop = true;
      return;
    }
    o.score = form.engine()->Score();
    o.hp = form.engine()->jiki()->hp();
    if (o.hp < hpBefore) {
      ++o.hits;
      if (f > from && !o.hitFrame) {
        o.hitFrame = f;
        stop = stopAtHit;
      }
    }
    ++f;
  };
  umain::ScoreKeeper scores(std::nullopt);
  umain::TShellLoop shellLoop(host, io, scores, std::move(setup));
  loop = &shellLoop;
  shellLoop.Run();
  o.recorder = std::move(io.recorder);
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: skylance_demorec OUT.txt [--frames N]\n");
    return 2;
  }
  const std::string outPath = argv[1];
  int limit = 9000;
  if (argc == 4 && std::string(argv[2]) == "--frames") limit = std::atoi(argv[3]);
  if (limit < 1) {
    std::fprintf(stderr, "skylance_demorec: bad frame count\n");
    return 2;
  }
  stg::FormImg();
  const auto began = std::chrono::steady_clock::now();

  std::vector<InputSnapshot> plan;
  std::map<int, unsigned> nudges;  // from frame: the pilot's nudge
  int committed = 0;               // frames before this are never flown again
  int trouble = 0, tries = 0;      // the hit being worked on, and tries at it
  int flights = 0;
  for (;;) {
    ++flights;
    const Outcome o = Fly(plan, nudges, limit, committed, true);
    if (!o.hitFrame) break;
    if (o.hitFrame > trouble + 60) tries = 0;  // a new hit, not the one before
    trouble = std::max(trouble, o.hitFrame);
    if (++tries > kMaxTries) {
      // Taken: fly on from there.
      committed = o.hitFrame;
      tries = 0;
      continue;
    }
    // Back before the bullet's approach, further with every try, and from
    // there fly another way for a while.
    const int back = std::max(committed + 1, o.hitFrame - 20 - 10 * tries);
    plan.resize(static_cast<std::size_t>(back - 1));
    for (auto it = nudges.lower_bound(back); it != nudges.end();) it = nudges.erase(it);
    nudges[back] = static_cast<unsigned>(flights);
    nudges[o.hitFrame + 40] = 0;
  }

  const Outcome o = Fly(plan, nudges, limit, 0, false, std::make_unique<umain::TRecorder>());
  const umain::TRecorder& recorder = *o.recorder;
  if (auto err = plat::WriteFileAtomically(outPath, recorder.Text())) {
    std::fprintf(stderr, "skylance_demorec: %s\n", err->c_str());
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf("%s: %d frames (%.1f s of play), score %d, stage %d, %s with %.0f hit points, %d hits taken\n",
              outPath.c_str(), o.frames, o.frames * umain::kFrameIntervalMs / 1000.0, o.score, o.stage,
              o.destroyed ? "destroyed" : "still flying", o.hp, o.hits);
  std::printf("large enemies met %d, shot down %d; %lld passes in %zu bytes; %d flights in %.1f s\n", o.bigMet,
              o.bigDown, recorder.Passes(), recorder.Text().size(), flights, seconds);
  return 0;
}
