/*
 * Writes 16-bit samples to a WAV file as they arrive. The header must state the data's length,
 * which is unknown until the end, so Open writes one with a length of zero, Append adds samples
 * and counts their bytes, and Close goes back to the start and writes the header again with the
 * real sizes. The first failure is kept in error_, stops further appends and is handed out by
 * Close.
 */
#include "UMain/record/wav_writer.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/sound/audio.h"

namespace umain {

namespace {

// 12 bytes of RIFF and WAVE tags, 24 of format chunk and 8 opening the data chunk.
constexpr int kHeaderBytes = 44;
// The RIFF size field holds the data plus the 36 bytes of header after it.
constexpr std::uint64_t kMaxDataBytes = std::numeric_limits<std::uint32_t>::max() - 36u;

// Low byte first on any machine: 0x1234 is stored as 34 12.
void Put16(unsigned char* p, unsigned v) {
  p[0] = static_cast<unsigned char>(v & 0xFF);
  p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}
void Put32(unsigned char* p, std::uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

// With 1000 bytes of samples, offset 4 gets 1036 and offset 40 gets 1000.
void Header(unsigned char (&h)[kHeaderBytes], std::uint32_t dataBytes) {
  constexpr unsigned kChannels = plat::TAudio::kChannels;
  constexpr std::uint32_t kRate = plat::TAudio::kRate;
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  // The length of the format fields that follow, offsets 20 to 35.
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // integer PCM
  Put16(h + 22, kChannels);
  Put32(h + 24, kRate);
  Put32(h + 28, kRate * kChannels * 2);  // bytes per second
  Put16(h + 32, kChannels * 2);          // bytes per frame
  Put16(h + 34, 16);                     // bits per sample
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, dataBytes);
}

}  // namespace

// Only releases the handle; the sizes are filled in by Close.
TWavRecorder::~TWavRecorder() {
  if (file_) std::fclose(file_);
}

// Later failures are often consequences of the first, so they don't replace it.
void TWavRecorder::Fail(const std::string& what) {
  if (!error_) error_ = what;
}

// A failure here is reported through `err` alone: error_ stays empty, and with file_ null Append
// does nothing.
bool TWavRecorder::Open(const std::string& path, std::string* err) {
  if (file_) std::fclose(file_);
  path_ = path;
  dataBytes_ = 0;
  error_.reset();
  file_ = std::fopen(path.c_str(), "wb");
  unsigned char h[kHeaderBytes];
  Header(h, 0);
  if (!file_ || std::fwrite(h, 1, sizeof h, file_) != sizeof h) {
    const int e = errno;
    if (err) *err = "cannot write " + path + ": " + std::strerror(e);
    if (file_) std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  return true;
}

void TWavRecorder::Append(std::span<const std::int16_t> samples) {
  if (!file_ || error_) return;
  // dataBytes_ never passes the limit, so the subtraction can't wrap, and Close can narrow the
  // count to 32 bits.
  if (samples.size_bytes() > kMaxDataBytes - dataBytes_) {
    Fail(path_ + ": the mix is longer than a WAV file can hold (4 GiB)");
    return;
  }
  std::size_t written = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Items of two bytes make fwrite return a count of samples, as the comparison below expects.
    written = std::fwrite(samples.data(), 2, samples.size(), file_);
  } else {
    // Swapped in pieces of 256 samples: 600 go out as 256, 256 and 88.
    unsigned char le[512];
    for (std::size_t i = 0; i < samples.size(); i += sizeof le / 2) {
      const std::size_t n = std::min(samples.size() - i, sizeof le / 2);
      for (std::size_t k = 0; k < n; ++k) Put16(le + 2 * k, static_cast<std::uint16_t>(samples[i + k]));
      written += std::fwrite(le, 2, n, file_);
    }
  }
  if (written != samples.size()) {
    const int e = errno;
    Fail("cannot write " + path_ + ": " + std::strerror(e));
    return;
  }
  // Counts only blocks written whole.
  dataBytes_ += samples.size_bytes();
}

std::optional<std::string> TWavRecorder::Close() {
  if (!file_) return std::exchange(error_, std::nullopt);
  unsigned char h[kHeaderBytes];
  Header(h, static_cast<std::uint32_t>(dataBytes_));
  // The second flush brings out a failed header write while its errno is still at hand.
  if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, file_) != sizeof h ||
      std::fflush(file_) != 0) {
    const int e = errno;
    Fail("cannot write " + path_ + ": " + std::strerror(e));
  }
  if (std::fclose(file_) != 0) {
    const int e = errno;
    Fail("cannot write " + path_ + ": " + std::strerror(e));
  }
  // fclose gives up the stream even when it fails, so the pointer is dropped either way and the
  // destructor won't close it twice.
  file_ = nullptr;
  return std::exchange(error_, std::nullopt);
}

}  // namespace umain
