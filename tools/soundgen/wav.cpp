// RIFF/WAVE, 16-bit PCM mono: the plainest file every mixer reads.
#include "sound.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace soundgen {
namespace {

// unique_ptr skips the deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

// Low byte first, as RIFF wants, whatever the machine's own byte order: 0x1234 goes out as 34 12.
void put16(std::vector<unsigned char>& b, unsigned v) {
  b.push_back(static_cast<unsigned char>(v & 0xFF));
  b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
void put32(std::vector<unsigned char>& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
// Each byte is widened before its shift, so a high top byte cannot overflow a signed int. The
// caller makes sure four bytes are there.
std::uint32_t get32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
unsigned get16(const unsigned char* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }

}  // namespace

bool write_wav(const std::string& path, const Mono& x) {
  const std::uint32_t data_bytes = std::uint32_t(x.size() * 2);
  std::vector<unsigned char> b;
  b.reserve(44 + data_bytes);
  for (char c : std::string("RIFF")) b.push_back(static_cast<unsigned char>(c));
  // Counts everything after this field: 4 bytes of WAVE, 24 of format chunk, 8 of data header,
  // then the samples. 100 samples give 236 here and a 244-byte file.
  put32(b, 36 + data_bytes);
  for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<unsigned char>(c));
  put32(b, 16);
  put16(b, 1);  // PCM
  put16(b, 1);  // mono
  put32(b, kRate);
  put32(b, kRate * 2);  // bytes per second
  put16(b, 2);          // bytes per frame
  put16(b, 16);         // bits per sample
  for (char c : std::string("data")) b.push_back(static_cast<unsigned char>(c));
  put32(b, data_bytes);
  for (float v : x) {
    // Clamping comes before scaling, so an overshoot flattens instead of wrapping to the opposite
    // sign.
    const long q = std::lround(std::fmax(-1.0, std::fmin(1.0, double(v))) * 32767.0);
    put16(b, static_cast<unsigned>(static_cast<std::uint16_t>(static_cast<std::int16_t>(q))));
  }
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  const bool wrote = std::fwrite(b.data(), 1, b.size(), f.get()) == b.size();
  // Closing flushes buffered bytes and can fail by itself, so its result counts too. release()
  // gives up ownership first, or the file would be closed twice.
  return std::fclose(f.release()) == 0 && wrote;
}

bool read_wav(const std::string& path, Mono& x, int& rate, std::string& error) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    error = "cannot open";
    return false;
  }
  std::vector<unsigned char> b;
  unsigned char chunk[65536];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) b.insert(b.end(), chunk, chunk + n);
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    error = "not a RIFF/WAVE file";
    return false;
  }
  bool have_format = false;
  std::size_t pos = 12;
  while (pos + 8 <= b.size()) {
    const std::uint32_t size = get32(b.data() + pos + 4);
    const std::size_t body = pos + 8;
    // The loop condition keeps `body` within the buffer, so this subtraction cannot wrap, and a
    // huge size cannot overflow a sum.
    if (size > b.size() - body) {
      error = "chunk runs past the end of the file";
      return false;
    }
    if (std::memcmp(b.data() + pos, "fmt ", 4) == 0 && size >= 16) {
      const unsigned format = get16(b.data() + body), channels = get16(b.data() + body + 2);
      const unsigned bits = get16(b.data() + body + 14);
      rate = int(get32(b.data() + body + 4));
      if (format != 1 || channels != 1 || bits != 16) {
        error = "not 16-bit PCM mono";
        return false;
      }
      have_format = true;
    } else if (std::memcmp(b.data() + pos, "data", 4) == 0) {
      if (!have_format) {
        error = "data before format";
        return false;
      }
      // An odd last byte is dropped: 5 bytes make 2 samples.
      x.resize(size / 2);
      for (std::size_t i = 0; i < x.size(); ++i) {
        // Dividing by 32768 maps -32768 to exactly -1; a written 1.0 is stored as 32767 and
        // returns as about 0.99997.
        x[i] = float(static_cast<std::int16_t>(get16(b.data() + body + 2 * i)) / 32768.0);
      }
      return true;
    }
    // Chunks are padded to even length, so one of 5 bytes is followed 6 bytes on. Unknown chunks
    // are passed over this way.
    pos = body + size + (size & 1);
  }
  error = "no sample data";
  return false;
}

}  // namespace soundgen
