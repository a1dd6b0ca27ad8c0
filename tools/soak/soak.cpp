// The soak: plays headless through the shell's own loop for a number of
// passes (default 180 000 of 20 ms, an hour of play), the autopilot flying,
// a new game started from the title after every game over, every frame drawn
// as in the window. It samples the process's resident memory and fails when
// the memory at the end stands more than 1 MB above the baseline, where it
// stood when the second game started: an hour of play must leave memory
// flat. The first game climbs some 11 MB from its start: it meets every
// stage, picture and drawing path for the first time, and their pages and
// caches come in then, the shell's pictures of a hit and of "GAME OVER"
// among them (kept for every later game). Its end adds one bounded cache
// before the baseline: the title's picture with the score table and the
// result (1.6 MB, composed again in place whenever they change).
//
//   skylance_soak [PASSES] [--no-pixels] [--log N]
//
// --no-pixels steps the frames without their pixel work, as headless runs
// do when no screenshot looks (much faster, but the drawing is not soaked).
// --log N prints the pass, the games so far, the memory and the heap in use
// every N passes: memory that grows while the heap stays flat is pages
// touched, not a leak.
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "UMain/app/driven_host.h"
#include "UMain/app/loop.h"
#include "stg/form_img.h"
#include "support/autopilot.h"

namespace {

constexpr long long kDefaultPasses = 180000;
constexpr long long kAllowedGrowth = 1 << 20;  // bytes
constexpr long long kSampleEvery = 100;        // passes

// The resident set size of this process, bytes; 0 when /proc cannot say.
long long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long long total = 0, resident = 0;
  if (!(statm >> total >> resident)) return 0;
  return resident * ::sysconf(_SC_PAGESIZE);
}

double Mb(long long bytes) { return static_cast<double>(bytes) / (1 << 20); }

struct Args {
  long long passes = kDefaultPasses;
  bool pixels = true;
  long long logEvery = 0;  // 0: no log
};

// The command line; nothing, after saying what is wrong, when it is bad.
std::optional<Args> ParseArgs(int argc, char** argv) {
  Args args;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    long long n = 0;
    auto [p, ec] = std::from_chars(a.data(), a.data() + a.size(), n);
    if (a == "--no-pixels") {
      args.pixels = false;
    } else if (a == "--log" && i + 1 < argc) {
      const std::string v = argv[++i];
      auto [q, ec2] = std::from_chars(v.data(), v.data() + v.size(), args.logEvery);
      if (ec2 != std::errc() || q != v.data() + v.size() || args.logEvery < 1) {
        std::fprintf(stderr, "skylance_soak: bad value for --log: \"%s\"\n", v.c_str());
        return std::nullopt;
      }
    } else if (ec == std::errc() && p == a.data() + a.size() && n >= 2) {
      args.passes = n;
    } else {
      std::fprintf(stderr, "usage: skylance_soak [PASSES >= 2] [--no-pixels] [--log N]\n");
      return std::nullopt;
    }
  }
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Args> args = ParseArgs(argc, argv);
  if (!args) return 2;
  const long long passes = args->passes;
  const bool pixels = args->pixels;
  const long long logEvery = args->logEvery;

  // Every picture decoded up front: growth is measured from the first
  // game's end, and a picture first drawn after it (the title, say) would
  // look like a leak.
  stg::FormImg().DecodeAll();
  long long games = 0, frames = 0, pass = 0;
  long long first = 0, baseline = 0, middle = 0, peak = 0;
  // The shell's own loop on the null platform, the autopilot at the keys.
  const umain::TShellLoop* loop = nullptr;
  umain::TDrivenHost host([&](long long beat) -> std::optional<plat::InputSnapshot> {
    if (beat > passes) return std::nullopt;
    plat::InputSnapshot in;
    const umain::TForm1& form = loop->Form();
    if (const stg::TEngine* e = form.engine()) {
      in = testsupport::Autopilot(*e, form.GameFrame());
    } else {
      in.Set(plat::Action::Fire, true);  // start the next game from the title
    }
    return in;
  });
  umain::LoopSetup setup;
  setup.attract = false;
  setup.drawEveryFrame = pixels;  // as the window shows every frame
  setup.onPass = [&](const umain::PassResult& r) {
    ++pass;
    games += r.started;
    frames += r.frame;
    if (r.started && games == 2) baseline = ResidentBytes();
    // Sampled once the first game has started, so the first figure holds
    // everything a game needs, and then every kSampleEvery passes.
    if ((r.started && games == 1) || pass % kSampleEvery == 0 || pass == passes / 2 || pass == passes) {
      const long long rss = ResidentBytes();
      if (games == 1 && first == 0) first = rss;
      if (pass == passes / 2) middle = rss;
      if (rss > peak) peak = rss;
    }
    if (logEvery > 0 && pass % logEvery == 0) {
      const struct mallinfo2 heap = ::mallinfo2();
      std::printf("soak: pass %lld, game %lld, RSS %.2f MB, heap in use %.2f MB\n", pass, games,
                  Mb(ResidentBytes()), Mb(static_cast<long long>(heap.uordblks + heap.hblkhd)));
    }
  };
  umain::Io io;
  umain::ScoreKeeper scores(std::nullopt);
  umain::TShellLoop shellLoop(host, io, scores, std::move(setup));
  loop = &shellLoop;
  const auto start = std::chrono::steady_clock::now();
  shellLoop.Run();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long long end = ResidentBytes();

  std::printf("soak: %lld passes (%lld frames, %lld games, pixels %s) in %.1f s, %.0f passes/s\n", passes, frames,
              games, pixels ? "drawn" : "skipped", seconds, static_cast<double>(passes) / seconds);
  std::printf("soak: RSS after the first game started %.2f MB, when the second started %.2f MB, at the middle "
              "%.2f MB, at the end %.2f MB, peak %.2f MB\n",
              Mb(first), Mb(baseline), Mb(middle), Mb(end), Mb(peak));
  if (first == 0 || end == 0) {
    std::printf("soak: FAILED: cannot read /proc/self/statm\n");
    return 1;
  }
  if (baseline == 0) {
    std::printf("soak: FAILED: the second game never started; run more passes\n");
    return 1;
  }
  const long long growth = end - baseline;
  std::printf("soak: growth since the second game started %+.2f MB (allowed %.2f MB)\n", Mb(growth),
              Mb(kAllowedGrowth));
  if (growth > kAllowedGrowth) {
    std::printf("soak: FAILED: memory grew over the run\n");
    return 1;
  }
  return 0;
}
