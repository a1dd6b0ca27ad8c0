#pragma once
// The null platform, for tools and benchmarks that drive the game from code
// (the soak, the demo recorder, fuzz targets): a clock that moves 20 ms a
// beat, the input a function gives for each beat, nothing shown and nothing
// heard. The run ends when the function gives nothing.
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "UMain/shell/host.h"

namespace umain {

class TDrivenHost : public THost {
 public:
  // What is held in beat `beat` (from 1); nothing ends the run.
  using Feed = std::function<std::optional<plat::InputSnapshot>(long long beat)>;

  explicit TDrivenHost(Feed feed) : feed_(std::move(feed)) {}

  HostRequests Poll() override {
    HostRequests req;
    std::optional<plat::InputSnapshot> next = feed_(beat_ + 1);
    if (!next) {
      req.close = true;
      return req;
    }
    ++beat_;
    now_ += 20;
    input_ = *next;
    return req;
  }
  std::int64_t NowMs() const override { return now_; }
  plat::InputSnapshot Input() override { return input_; }

  long long Beats() const { return beat_; }

 private:
  Feed feed_;
  long long beat_ = 0;
  std::int64_t now_ = 0;
  plat::InputSnapshot input_;
};

}  // namespace umain
