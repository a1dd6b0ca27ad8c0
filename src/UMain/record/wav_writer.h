#pragma once
// A headless run's mix, kept as a WAV file.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

namespace umain {

// Writes a run's mix as a WAV file: 16-bit PCM, stereo, 44.1 kHz. The sizes
// in the header are put right at Close; errors name the file and give the
// system's reason, and the first one is the one reported.
class TWavRecorder {
 public:
  TWavRecorder() = default;
  ~TWavRecorder();  // closes an open file, its error unreported
  TWavRecorder(const TWavRecorder&) = delete;
  TWavRecorder& operator=(const TWavRecorder&) = delete;

  // Creates (or truncates) `path`; false with `err` set when it cannot.
  bool Open(const std::string& path, std::string* err);
  // Interleaved stereo samples; nothing when not open or after an error.
  void Append(std::span<const std::int16_t> samples);
  // Finishes the header and closes; the error, if writing failed anywhere.
  [[nodiscard]] std::optional<std::string> Close();

 private:
  void Fail(const std::string& what);
  std::FILE* file_ = nullptr;
  std::string path_;
  std::uint64_t dataBytes_ = 0;  // sample bytes written
  std::optional<std::string> error_;
};

}  // namespace umain
