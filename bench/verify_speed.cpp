// What --verify of a whole game costs, run as a player runs it: the program
// started for each measurement, its CPU (user + system, every thread) taken
// from the kernel when it ends. Prints the start-up (a recording of one pass,
// so all but its passes), the frames per CPU-second after it, and the same
// for a fast headless run of the same game with its check lines taken out:
// what checking adds to a run that draws nothing.
//
// The game is the attract demo's inputs with fire held on after them until
// the ship is lost, recorded here by the game's own recorder.
//
// usage: skylance_verify_speed SKYLANCE [--runs N]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "UMain/record/input_script.h"
#include "UMain/record/replay.h"
#include "UMain/screens/screen.h"
#include "platform/system/embedded.h"

extern char** environ;

namespace {

struct Game {
  std::string recording;  // as --record writes it: header, passes, checks
  long long frames = 0;
};

// The demo's passes, then fire held until the game ends, recorded.
Game RecordGame() {
  const auto bytes = plat::EmbeddedAsset("demo");
  std::istringstream demo(std::string(bytes.begin(), bytes.end()));
  umain::InputScript script(demo, "demo");
  std::int64_t now = 0;
  umain::TShell shell(now, {});
  shell.Start();
  umain::TForm1& form = shell.Form();
  umain::TRecorder recorder("2026-01-01T00:00:00");
  form.AfterFrame = [&](const stg::TEngine& e) { recorder.CaptureFrame(form, e); };
  Game game;
  bool ended = false;
  form.OnGameEnd = [&](const umain::GameResult& g) {
    ended = true;
    game.frames = g.frames;
  };
  plat::InputSnapshot fire;
  fire.Set(plat::Action::Fire, true);
  for (long long pass = 0; !ended; ++pass) {
    if (pass > 1000000) throw std::runtime_error("the game never ended");
    const std::optional<plat::InputSnapshot> next = script.Next();
    const plat::InputSnapshot in = next ? *next : fire;
    recorder.Record(in, shell.Pass(now += umain::kFrameIntervalMs, in));
  }
  game.recording = recorder.GameText();
  return game;
}

// The recording without its check lines: a plain input script.
std::string WithoutChecks(const std::string& recording) {
  std::istringstream in(recording);
  std::string out, line;
  while (std::getline(in, line)) {
    if (line.rfind("# check ", 0) != 0) out.append(line).append("\n");
  }
  return out;
}

// The header and the first pass alone.
std::string FirstPass(const std::string& recording) {
  std::istringstream in(recording);
  std::string out, line;
  while (std::getline(in, line)) {
    out.append(line).append("\n");
    if (!line.empty() && line[0] != '#') break;
  }
  return out;
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

// Runs the program with `args`, its output thrown away; returns its CPU in
// ms, or throws when its exit status is not `status`.
double CpuMs(const std::string& program, const std::vector<std::string>& args, int status) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int err = posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (err != 0) throw std::runtime_error("cannot start " + program);
  int wstatus = 0;
  rusage ru{};
  if (wait4(pid, &wstatus, 0, &ru) != pid) throw std::runtime_error("lost " + program);
  std::string line = program;
  for (const std::string& a : args) line += " " + a;
  if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != status) {
    throw std::runtime_error(line + ": exit status " + std::to_string(WEXITSTATUS(wstatus)) + ", expected " +
                             std::to_string(status));
  }
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return ms(ru.ru_utime) + ms(ru.ru_stime);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Kind {
  const char* name;
  std::vector<std::string> whole, start;  // the game's run, and the one-pass run
  int startStatus;                        // a one-pass --verify checked nothing: status 3
  std::vector<double> wholeMs, startMs;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--runs"))) {
    std::fprintf(stderr, "usage: skylance_verify_speed SKYLANCE [--runs N]\n");
    return 2;
  }
  const std::string program = argv[1];
  const int runs = argc == 4 ? std::max(1, std::atoi(argv[3])) : 9;
  try {
    const Game game = RecordGame();
    const std::string dir = std::filesystem::temp_directory_path() / ("skylance_verify_speed." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string rec = dir + "/game.rec", plain = dir + "/plain.txt", first = dir + "/first.rec";
    Write(rec, game.recording);
    Write(plain, WithoutChecks(game.recording));
    Write(first, FirstPass(game.recording));
    Kind kinds[] = {
        {"--verify", {"--headless", "--verify", rec}, {"--headless", "--verify", first}, 3, {}, {}},
        {"fast headless, no checks", {"--headless", "--input", plain}, {"--headless", "--input", first}, 0, {}, {}},
    };
    // Interleaved, so that a busy moment of the machine falls on all alike.
    for (int r = 0; r < runs; ++r) {
      for (Kind& k : kinds) {
        k.startMs.push_back(CpuMs(program, k.start, k.startStatus));
        k.wholeMs.push_back(CpuMs(program, k.whole, 0));
      }
    }
    std::filesystem::remove_all(dir);
    std::printf("A whole game of %lld frames (the demo, then fire held until the ship is lost), %zu bytes recorded;\n"
                "CPU (user + system) of the program, median of %d runs:\n",
                game.frames, game.recording.size(), runs);
    double rate[2] = {};
    for (std::size_t i = 0; i < 2; ++i) {
      Kind& k = kinds[i];
      const double start = Median(k.startMs), whole = Median(k.wholeMs);
      rate[i] = static_cast<double>(game.frames) / std::max(whole - start, 1e-3) * 1e3;
      std::printf("  %-26s start-up %6.1f ms, whole game %7.1f ms: %9.0f frames per CPU-second after start-up\n",
                  k.name, start, whole, rate[i]);
    }
    const double startUp = Median(kinds[0].startMs);
    std::printf("--verify start-up: %.1f ms CPU (goal <= 30: %s)\n", startUp, startUp <= 30 ? "met" : "NOT met");
    std::printf("--verify: %.0f frames per CPU-second after start-up (goal >= 250000: %s)\n", rate[0],
                rate[0] >= 250000 ? "met" : "NOT met");
    std::printf("--verify / fast headless: %.3f (goal >= 0.9: %s)\n", rate[0] / rate[1],
                rate[0] / rate[1] >= 0.9 ? "met" : "NOT met");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "verify_speed: %s\n", e.what());
    return 1;
  }
  return 0;
}
