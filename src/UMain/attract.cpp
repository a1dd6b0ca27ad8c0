#include "UMain/attract.h"

#include <string>

#include "platform/embedded.h"

namespace umain {

bool NothingHeld(const plat::InputSnapshot& in) {
  if (in.keys != 0) return false;
  if (!in.joyOk) return true;
  const auto centred = [](std::uint32_t axis) { return axis > kJoyLow && axis < kJoyHigh; };
  return in.joy.wButtons == 0 && centred(in.joy.wXpos) && centred(in.joy.wYpos);
}

void TAttract::Stop() {
  demo_.reset();
  script_.reset();
  text_.reset();
  idle_ = 0;
}

TAttract::Step TAttract::Pass(std::int64_t nowMs, const plat::InputSnapshot& input, TForm1& player) {
  if (demo_) {
    if (!NothingHeld(input)) {
      // The input that ends the demo starts nothing by itself.
      player.ForgetHeld(input);
      Stop();
      return Step::Interrupted;
    }
    std::optional<plat::InputSnapshot> next;
    try {
      next = script_->Next();
    } catch (const InputScriptError&) {
      next.reset();  // the built-in recording is checked by the tests
    }
    if (!next) {
      Stop();
      return Step::Ended;
    }
    demoNow_ += kFrameIntervalMs;
    last_ = demo_->idle(demoNow_, *next);
    if (last_.gameOver || last_.quit) {
      Stop();
      return Step::Ended;
    }
    return Step::Played;
  }
  // Only a title with nothing held counts; a pass that is not due counts
  // nothing either.
  if (player.engine() || !NothingHeld(input) || nowMs - player.tick() < kFrameIntervalMs) {
    if (player.engine() || !NothingHeld(input)) idle_ = 0;
    return Step::Off;
  }
  if (++idle_ < kIdlePasses) return Step::Off;
  const auto bytes = plat::EmbeddedAsset("demo");
  text_ = std::make_unique<std::istringstream>(std::string(bytes.begin(), bytes.end()));
  script_ = std::make_unique<InputScript>(*text_, "demo");
  demoNow_ = 0;
  demo_ = std::make_unique<TForm1>(demoNow_);
  demo_->TimerOnCreateTimer();
  if (AfterFrame) demo_->AfterFrame = [this](const stg::TEngine& e) { AfterFrame(*demo_, e); };
  last_ = PassResult{};
  return Step::Started;
}

}  // namespace umain
