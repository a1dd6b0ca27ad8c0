#pragma once
// What the fuzz targets share: quiet reports, lines cut from the input, a
// loud failure for a broken invariant, and a few hundred frames of an engine
// flown by the autopilot without pixels.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pictures/bitmap.h"
#include "stg.engine/engine.h"
#include "stg/form_img.h"
#include "support/autopilot.h"

namespace fuzzsupport {

// The stream the targets' own failures go to; the game's stderr may be
// silenced.
inline std::FILE*& RealStderr() {
  static std::FILE* real = stderr;
  return real;
}

// Sends what the game writes through stdio's stderr (one line per bad script
// line, per bad settings entry...) to /dev/null, so the fuzzer's own output
// stays readable. libFuzzer and the sanitizers keep their own handle on the
// real stream. SKYLANCE_FUZZ_VERBOSE=1 keeps the reports.
inline void Quiet() {
  RealStderr();
  if (const char* v = std::getenv("SKYLANCE_FUZZ_VERBOSE"); v && *v == '1') return;
  if (std::FILE* null = std::fopen("/dev/null", "w")) stderr = null;
}

// The set-up of a target that runs the game: quiet reports, and the
// pictures decoded once rather than for each input. libFuzzer wants its
// LLVMFuzzerInitialize in each target; each is this one line.
inline int StartGame() {
  Quiet();
  stg::FormImg();
  return 0;
}

// A broken invariant: says which and stops the process, which the fuzzer
// counts as a finding.
[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(RealStderr(), "fuzz invariant broken: %s\n", what.c_str());
  std::fflush(RealStderr());
  std::abort();
}

// The input's lines, split at '\n' (a last line without one counts), at
// most `limit` of them.
inline std::vector<std::string> Lines(std::string_view text, std::size_t limit) {
  std::vector<std::string> out;
  while (!text.empty() && out.size() < limit) {
    const auto nl = text.find('\n');
    out.emplace_back(text.substr(0, nl));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

// A private folder for the files of one fuzzing process, made on first use
// and removed when the process ends normally.
class TTempFolder {
 public:
  TTempFolder() {
    // Memory-backed where there is such a folder: a fuzzer writes a file
    // for every input, and none of it needs to reach a disk.
    const std::filesystem::path shm = "/dev/shm";
    std::error_code ec;
    const auto base = std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
    path_ = (base / "skylance-fuzz-XXXXXX").string();
    if (!::mkdtemp(path_.data())) Fail("cannot make a temporary folder");
  }
  ~TTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A file `name` in that folder holding `bytes`; returns its path. For
// readers that take a path and have no in-memory entry point.
inline std::string TempFile(const std::string& name, std::string_view bytes) {
  static TTempFolder folder;
  const std::string path = folder.Path() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) Fail("cannot write " + path);
  return path;
}

// The game puts no cap on its sprites: a script that fires rings in a loop
// with no frame between them fills the field as fast as it likes, and every
// sprite costs its walk. A run stops once the field holds this many, which
// no real stage comes near.
inline constexpr int kSpriteCap = 1000;

// Steps `engine` for up to `frames` frames in the order the shell uses,
// drawing nothing, with the autopilot steering and firing. `senario` false
// leaves the stage script out. Stops early when the ship is gone or the
// field is over the cap.
inline void Fly(stg::TEngine& engine, int frames, bool senario) {
  for (int f = 0; f < frames; ++f) {
    stg::TJiki& ship = *engine.jiki();
    const plat::InputSnapshot in = testsupport::Autopilot(engine, f);
    ship.setDirectionX(in.Held(plat::Action::Left) ? -stg::PlayerSpeed : in.Held(plat::Action::Right) ? stg::PlayerSpeed : 0);
    ship.setDirectionY(in.Held(plat::Action::Up) ? -stg::PlayerSpeed : in.Held(plat::Action::Down) ? stg::PlayerSpeed : 0);
    ship.setShot(in.Held(plat::Action::Fire) ? ship.Shot() + 1 : 0);
    engine.Sounds().Clear();
    if (senario) engine.DoSenario();
    engine.DoMove();
    engine.CalcCollision();
    engine.DoAnimate();
    if (ship.dead() == 2 || engine.count() > kSpriteCap) return;
  }
}

}  // namespace fuzzsupport
