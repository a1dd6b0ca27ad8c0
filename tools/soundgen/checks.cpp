// Self-checks on the sound files as written: the properties the game's mixer
// relies on and that are easy to lose while changing a sound.
#include "sound.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>

namespace soundgen {
namespace {

constexpr double kEdgeFade = 0.001;   // s: the shortest fade an end may have
constexpr double kLsb = 2.0 / 32768;  // two steps of 16-bit PCM: rounding, no more
constexpr double kCodecFloor = 0.01;  // -40 dBFS: what lossy coding leaves on a silent edge
constexpr double kMaxDc = 0.002;      // of full scale
constexpr double kBrightFrom = 8000;  // Hz: where a repeated sound turns to hiss
constexpr double kHarshFrom = 4000;   // Hz: where a buzz grates

// Every argument travels as a double, so the formats passed in may use only floating conversions
// such as %.0f, for counts and rates too. Arguments beyond those the format uses are ignored, and
// the text is cut at 199 characters.
std::string fmt(const char* format, double a, double b = 0, double c = 0) {
  char buf[200];
  std::snprintf(buf, sizeof buf, format, a, b, c);
  return buf;
}

// Both ends must sit inside a raised-cosine fade of kEdgeFade scaled to the
// file's peak, plus `floor`: a zero first sample followed by a jump is still
// a click.
void check_edges(const Mono& x, double floor, const char* channel, std::vector<std::string>& problems) {
  const double peak = peak_of(x);
  // Capping the fade at half the length keeps the head and tail windows apart and inside very
  // short sounds. With fewer than two samples the fade is 0 and nothing is checked.
  const long fade = std::min(long(x.size()) / 2, samples_for(kEdgeFade));
  const long n = long(x.size());
  for (long i = 0; i < fade; ++i) {
    // The limit is `floor` alone at the outermost sample and rises to the full peak at the end of
    // the fade: with a peak of 0.8, halfway in it is 0.4 plus `floor`.
    const double allowed = peak * (0.5 - 0.5 * std::cos(kPi * double(i) / double(fade))) + floor;
    const double head = std::abs(x[std::size_t(i)]), tail = std::abs(x[std::size_t(n - 1 - i)]);
    if (head > allowed || tail > allowed) {
      problems.push_back(std::string(channel) + (head > allowed ? "start" : "end") +
                         fmt(" does not fade: |sample| %.4f at %.0f samples from the edge",
                             std::max(head, tail), double(i)));
      // One finding per channel is enough, since a bad edge would usually fail at many
      // neighbouring samples too.
      return;
    }
  }
}

// In-place radix-2 FFT.
void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  // Reorders the input by reversed index bits, with j counting in reversed binary. For n = 8,
  // index 1 (001) trades places with 4 (100). The i < j test swaps each pair once; a second swap
  // would undo the first. The length must be a power of two.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Joins transforms of half the length into ones of length len, doubling until the whole array is
  // one. The result is not scaled by 1/n, which does no harm here because the caller uses only a
  // ratio of powers.
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2 * kPi / double(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> wk = 1;
      for (std::size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        wk *= w;
      }
    }
  }
}

}  // namespace

// Share of the signal's energy above `hz`, from Hann-windowed 1024-sample frames.
double energy_share_above(const Mono& x, double hz) {
  constexpr std::size_t kFrame = 1024;
  double above = 0, total = 0;
  std::vector<std::complex<double>> a(kFrame);
  // Frames overlap by half, so past the first 512 samples each sample falls in two frames whose
  // window weights add up to 1. The last frames run beyond the end and are filled with zeros.
  for (std::size_t at = 0; at < x.size(); at += kFrame / 2) {
    for (std::size_t i = 0; i < kFrame; ++i) {
      const double w = 0.5 - 0.5 * std::cos(2 * kPi * double(i) / double(kFrame));
      a[i] = at + i < x.size() ? w * x[at + i] : 0.0;
    }
    fft(a);
    // Bin 0 is left out so that a DC offset does not count as energy, and the bins above the
    // middle only mirror the lower ones for real input.
    for (std::size_t k = 1; k < kFrame / 2; ++k) {
      const double power = std::norm(a[k]);
      total += power;
      if (double(k) * kRate / double(kFrame) >= hz) above += power;
    }
  }
  // Silence and an empty signal give 0 instead of a division by zero.
  return total > 0 ? above / total : 0;
}

// Seconds until the first sample whose magnitude reaches half the peak; 0 for an empty signal.
double rise_time(const Mono& x) {
  const double half = peak_of(x) / 2;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (std::abs(x[i]) >= half) return double(i) / kRate;
  }
  return 0;
}

// Measures the file read back from `path` against the limits in `e` and gathers every violation,
// so one run shows them all. An empty result means it passed; an unreadable file gives just the
// read error.
std::vector<std::string> check_effect(const Effect& e, const std::string& path) {
  Mono x;
  int rate = 0;
  std::string error;
  if (!read_wav(path, x, rate, error)) return {error};
  std::vector<std::string> problems;
  if (rate != kRate) problems.push_back(fmt("runs at %.0f Hz, not %.0f", rate, kRate));
  const double ms = 1000.0 * double(x.size()) / kRate;
  if (ms < e.min_ms || ms > e.max_ms) problems.push_back(fmt("lasts %.0f ms, not %.0f .. %.0f", ms, e.min_ms, e.max_ms));
  if (x.empty()) return problems;
  const double peak = gain_db(peak_of(x)), rms = gain_db(rms_of(x));
  // The window is lopsided: for a target of -3 dBFS, -3.5 to -2.9 passes. The -1 dBFS ceiling
  // holds whatever target the effect sets.
  if (peak > e.peak_db + 0.1 || peak < e.peak_db - 0.5 || peak > -1) {
    problems.push_back(fmt("peaks at %.2f dBFS, not %.1f", peak, e.peak_db));
  }
  if (rms < e.rms_lo || rms > e.rms_hi) problems.push_back(fmt("RMS %.1f dBFS, not %.0f .. %.0f", rms, e.rms_lo, e.rms_hi));
  const double dc = mean_of(x);
  if (std::abs(dc) > kMaxDc) problems.push_back(fmt("DC offset %.4f", dc));
  check_edges(x, kLsb, "", problems);
  const double bright = energy_share_above(x, kBrightFrom);
  if (bright > e.max_bright) {
    problems.push_back(fmt("%.1f%% of its energy is above 8 kHz (at most %.1f%%)", 100 * bright, 100 * e.max_bright));
  }
  const double upper = energy_share_above(x, kHarshFrom);
  if (upper > e.max_upper) {
    problems.push_back(fmt("%.1f%% of its energy is above 4 kHz (at most %.1f%%)", 100 * upper, 100 * e.max_upper));
  }
  const double rise_ms = 1000 * rise_time(x);
  if (rise_ms < e.min_rise_ms) {
    problems.push_back(fmt("reaches half its peak %.2f ms in, a click (at least %.1f ms)", rise_ms, e.min_rise_ms));
  }
  const Loudness l = loudness_of(x);
  if (l.lufs < e.lufs_lo || l.lufs > e.lufs_hi) {
    problems.push_back(fmt("loudest 400 ms at %.1f LUFS, not %.0f .. %.0f", l.lufs, e.lufs_lo, e.lufs_hi));
  }
  if (l.true_peak_db > kTruePeakMaxDb) problems.push_back(fmt("true peak %.2f dBTP, above %.0f", l.true_peak_db, kTruePeakMaxDb));
  return problems;
}

// Unlike an effect, a loop is held to limits shared by all loops, so the Loop itself is not
// consulted. The caller supplies the length the decoded file must match.
std::vector<std::string> check_loop(const Loop&, const std::string& path, long expected_samples) {
  Stereo x;
  int rate = 0;
  std::string error;
  if (!read_ogg(path, x, rate, error)) return {error};
  std::vector<std::string> problems;
  if (rate != kRate) problems.push_back(fmt("runs at %.0f Hz, not %.0f", rate, kRate));
  const long n = long(x.left.size());
  // The match must be exact, because samples added or lost in coding would fall at the point where
  // the loop repeats.
  if (n != expected_samples) {
    problems.push_back(fmt("decodes to %.0f samples, the loop has %.0f", double(n), double(expected_samples)));
  }
  const double seconds = double(n) / kRate;
  if (seconds < kLoopMin || seconds > kLoopMax) problems.push_back(fmt("lasts %.1f s, not %.0f .. %.0f", seconds, kLoopMin, kLoopMax));
  if (n < 2) return problems;
  const Loudness l = loudness_of(x);
  if (l.lufs < kLoopLufsLo || l.lufs > kLoopLufsHi) {
    problems.push_back(fmt("integrated loudness %.1f LUFS, not %.0f .. %.0f", l.lufs, kLoopLufsLo, kLoopLufsHi));
  }
  if (l.true_peak_db > kTruePeakMaxDb) problems.push_back(fmt("true peak %.2f dBTP, above %.0f", l.true_peak_db, kTruePeakMaxDb));
  for (const Mono* c : {&x.left, &x.right}) {
    const char* name = c == &x.left ? "left " : "right ";
    const double peak = gain_db(peak_of(*c));
    if (peak > -1) problems.push_back(std::string(name) + fmt("peaks at %.2f dBFS, above -1", peak));
    const double dc = mean_of(*c);
    if (std::abs(dc) > kMaxDc) problems.push_back(std::string(name) + fmt("DC offset %.4f", dc));
    check_edges(*c, kCodecFloor, name, problems);
  }
  // The loop's end runs into its start: that step must look like any other.
  double seam = 0, typical = 0;
  seam_steps(x, seam, typical);
  if (seam > typical) problems.push_back(fmt("the seam steps by %.4f, typical steps are %.4f", seam, typical));
  return problems;
}

// `seam` is the larger jump of the two channels from last sample to first, `typical` the mean step
// between neighbours over both. If both channels run 0, 0.2, 0.4, 0.1, the seam is 0.1 and the
// typical step 1.4 / 6, about 0.23, so check_loop accepts it.
void seam_steps(const Stereo& x, double& seam, double& typical) {
  seam = typical = 0;
  const std::size_t n = x.left.size();
  // Both results stay 0 here, which check_loop does not report as a bad seam.
  if (n < 2 || x.right.size() != n) return;
  double steps = 0;
  for (const Mono* c : {&x.left, &x.right}) {
    seam = std::max(seam, double(std::abs((*c)[0] - (*c)[n - 1])));
    for (std::size_t i = 1; i < n; ++i) steps += std::abs((*c)[i] - (*c)[i - 1]);
  }
  typical = steps / (2.0 * double(n - 1));
}

bool is_sound_file(const std::filesystem::directory_entry& entry) {
  const auto ext = entry.path().extension();
  // The extension is compared with case, so ".WAV" does not count.
  return entry.is_regular_file() && (ext == ".wav" || ext == ".ogg");
}

std::vector<std::string> check_budget(const std::string& dir) {
  std::uintmax_t total = 0;
  std::error_code ec;
  // With `ec`, a directory that cannot be opened gives an empty range instead of throwing; the
  // error is picked up after the loop. Subdirectories are not entered.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (is_sound_file(entry)) total += entry.file_size();
  }
  if (ec) return {"cannot list " + dir};
  // Reaching the budget exactly already fails.
  if (total >= kBudget) return {fmt("all sounds take %.0f bytes, the budget is %.0f", double(total), double(kBudget))};
  return {};
}

std::string describe(const std::string& file, const Measure& m) {
  char buf[320];
  int n = std::snprintf(buf, sizeof buf, "%-20s %7.3f s  peak %5.1f dBFS  RMS %5.1f dBFS  %5.1f LUFS  %5.1f dBTP  %7ju bytes",
                        file.c_str(), m.seconds, m.peak_db, m.rms_db, m.loudness.lufs, m.loudness.true_peak_db, m.bytes);
  // A negative `bright` or `seam` means that figure was not measured. At most one of the two tails
  // is added, the brightness first.
  if (n > 0 && m.bright >= 0) {
    std::snprintf(buf + n, sizeof buf - std::size_t(n), "  above 8 kHz %4.1f%%, 4 kHz %4.1f%%", 100 * m.bright,
                  100 * m.upper);
  } else if (n > 0 && m.seam >= 0) {
    std::snprintf(buf + n, sizeof buf - std::size_t(n), "  seam step %.4f (typical %.4f)", m.seam, m.typical);
  }
  return buf;
}

}  // namespace soundgen
