// skylance_soundgen OUTDIR          renders every sound of the game into OUTDIR
// skylance_soundgen --check OUTDIR  checks the files already in OUTDIR
// skylance_soundgen --stems DIR      writes each music part alone, at its
//                                    level in the mix, for judging the balance
//
// Each file is read back after writing and held to its checks (length,
// level, DC offset, fades, the music's seams, the size of them all); the
// program exits non-zero and names what failed. One line per file reports
// what it measures.
#include "music.hpp"
#include "sound.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace soundgen {

const std::vector<Loop>& loops() {
  static const std::vector<Loop> all = {
      {"title.ogg", "Skylance - Title", title_song},
      {"stage1.ogg", "Skylance - Stage 1", stage1_song},
      {"stage2.ogg", "Skylance - Stage 2", stage2_song},
      {"stage3.ogg", "Skylance - Stage 3", stage3_song},
  };
  return all;
}

namespace {

std::uintmax_t size_of(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t n = std::filesystem::file_size(path, ec);
  return ec ? 0 : n;
}

Measure measure(const Mono& x, const std::string& path) {
  Measure m{double(x.size()) / kRate, gain_db(peak_of(x)), gain_db(rms_of(x)), size_of(path), loudness_of(x)};
  m.bright = energy_share_above(x, 8000);
  m.upper = energy_share_above(x, 4000);
  return m;
}

Measure measure(const Stereo& x, const std::string& path) {
  const double rms = std::sqrt((rms_of(x.left) * rms_of(x.left) + rms_of(x.right) * rms_of(x.right)) / 2);
  Measure m{double(x.left.size()) / kRate, gain_db(std::max(peak_of(x.left), peak_of(x.right))), gain_db(rms),
            size_of(path), loudness_of(x)};
  seam_steps(x, m.seam, m.typical);
  return m;
}

// Level, DC and edges, the same for every effect.
void finish(Mono& x, const Effect& e) {
  squeeze_peaks(x, e.squeeze_db);
  fade_edges(x, 0.002, 0.005);
  remove_dc(x);
  normalize_peak(x, e.peak_db);
}

void finish(Stereo& x) {
  for (Mono* c : {&x.left, &x.right}) {
    remove_dc(*c);
    fade_edges(*c, 0.002, 0.002);
  }
  normalize_peak(x, kMusicPeakDb);
}

// Each part of each song alone, as mono WAV at the level the full mix gives
// it, with one line of numbers per part.
int write_stems(const std::string& dir) {
  std::error_code made;
  std::filesystem::create_directories(dir, made);
  for (const Loop& l : loops()) {
    const Song& song = l.song();
    try {
      Stereo mix = render_song(song);
      const double gain = db_gain(kMusicPeakDb) / std::max(peak_of(mix.left), peak_of(mix.right));
      for (std::size_t p = 0; p < song.parts.size(); ++p) {
        const Stereo part = render_song(song, int(p));
        Mono x(part.left.size());
        for (std::size_t i = 0; i < x.size(); ++i) x[i] = float(gain * (part.left[i] + part.right[i]) / 2);
        const std::string name = std::string(song.name) + "-" + std::to_string(p + 1) + "-" +
                                 instrument_name(song.parts[p].instrument) + ".wav";
        if (!write_wav(dir + "/" + name, x)) {
          std::fprintf(stderr, "soundgen: cannot write %s/%s\n", dir.c_str(), name.c_str());
          return 1;
        }
        std::printf("%-24s peak %6.1f dBFS  RMS %6.1f dBFS  above 8 kHz %5.1f%%\n", name.c_str(), gain_db(peak_of(x)),
                    gain_db(rms_of(x)), 100 * energy_share_above(x, 8000));
      }
    } catch (const SongError& error) {
      std::fprintf(stderr, "soundgen: %s\n", error.what());
      return 1;
    }
  }
  return 0;
}

// Writes through a temporary beside `path` and renames it into place, so a
// failed write never leaves half a file where the game looks.
template <typename Write>
bool replace_file(const std::string& path, Write&& write) {
  const std::string part = path + ".part";
  if (!write(part)) {
    std::remove(part.c_str());
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(part, path, ec);
  return !ec;
}

bool report(const std::string& file, const std::vector<std::string>& problems) {
  for (const std::string& p : problems) std::fprintf(stderr, "soundgen: check failed: %s: %s\n", file.c_str(), p.c_str());
  return problems.empty();
}

}  // namespace
}  // namespace soundgen

int main(int argc, char** argv) {
  using namespace soundgen;
  const bool check_only = argc == 3 && std::string(argv[1]) == "--check";
  if (argc == 3 && std::string(argv[1]) == "--stems") return write_stems(argv[2]);
  if (argc != 2 && !check_only) {
    std::fprintf(stderr, "usage: %s [--check | --stems] DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[argc - 1];
  std::error_code made;
  if (!check_only) std::filesystem::create_directories(dir, made);
  bool ok = true;

  for (const Effect& e : effects()) {
    const std::string path = dir + "/" + e.file;
    if (!check_only) {
      Mono x = e.render();
      finish(x, e);
      if (!replace_file(path, [&](const std::string& to) { return write_wav(to, x); })) {
        std::fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
        return 1;
      }
    }
    ok = report(e.file, check_effect(e, path)) && ok;
    Mono back;
    int rate = 0;
    std::string error;
    if (read_wav(path, back, rate, error)) std::printf("%s\n", describe(e.file, measure(back, path)).c_str());
  }

  for (const Loop& l : loops()) {
    const std::string path = dir + "/" + l.file;
    const Song& song = l.song();
    if (!check_only) {
      Stereo x;
      try {
        x = render_song(song);
      } catch (const SongError& error) {
        std::fprintf(stderr, "soundgen: %s\n", error.what());
        return 1;
      }
      finish(x);
      std::string error = "cannot rename into place";
      if (!replace_file(path, [&](const std::string& to) { return write_ogg(to, x, l.title, error); })) {
        std::fprintf(stderr, "soundgen: cannot write %s: %s\n", path.c_str(), error.c_str());
        return 1;
      }
    }
    ok = report(l.file, check_loop(l, path, loop_samples(song))) && ok;
    Stereo back;
    int rate = 0;
    std::string error;
    if (read_ogg(path, back, rate, error)) std::printf("%s\n", describe(l.file, measure(back, path)).c_str());
  }

  ok = report(dir, check_budget(dir)) && ok;
  std::uintmax_t total = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir, made)) {
    if (is_sound_file(entry)) total += entry.file_size();
  }
  std::printf("%-20s %ju bytes\n", "total", total);
  return ok ? 0 : 1;
}
