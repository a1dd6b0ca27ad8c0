#include "UMain/screens/demo_screen.h"

#include <optional>
#include <sstream>
#include <string>

#include "UMain/record/input_script.h"
#include "UMain/screens/overlay.h"
#include "UMain/screens/title_screen.h"
#include "platform/system/embedded.h"

namespace umain {

namespace {

class TDemoScreen : public TScreen {
 public:
  TDemoScreen(std::int64_t nowMs, TPasses& passes)
      : text_([] {
          const auto bytes = plat::EmbeddedAsset("demo");
          return std::string(bytes.begin(), bytes.end());
        }()),
        script_(text_, "demo"),
        demo_(0, {}),
        tick_(nowMs) {
    demo_.Start();
    if (auto watch = passes.FrameWatcher()) {
      demo_.Form().AfterFrame = [this, watch](const stg::TEngine& e) { watch(demo_.Form(), e); };
    }
  }

  PassResult Update(TShell& shell, const Beat& beat, TPasses& passes) override {
    PassResult r = NotDue();
    if (beat.now - tick_ < kFrameIntervalMs) return r;  // between its passes the shell rests
    tick_ = beat.now;
    if (!NothingHeld(beat.input) || beat.requests.anyPress) {
      // Any key or button ends the demo, bound to an action or not. The
      // input that ends it starts nothing by itself; the title takes this
      // beat.
      shell.Form().ForgetHeld(beat.input);
      shell.Pop();
      return HandedOn();
    }
    std::optional<plat::InputSnapshot> next;
    try {
      next = script_.Next();
    } catch (const InputScriptError&) {
      next.reset();  // the built-in recording is checked by the tests
    }
    if (next) {
      demoNow_ += kFrameIntervalMs;
      last_ = demo_.Pass(demoNow_, *next);
      fresh_ = true;
    }
    if (!next || last_.gameOver || last_.quit) {
      shell.Pop();
      const TForm1& player = shell.Form();
      passes.DemoPassed(last_, [&player]() -> const plat::TBitmap& { return player.Picture(); });
    } else {
      passes.DemoPassed(last_, [this]() -> const plat::TBitmap& { return demo_.Form().Picture(); });
    }
    return r;
  }

  const plat::TBitmap& Picture(const TShell&) override {
    if (fresh_) ComposeBanner(demo_.Form().Picture(), "Demo", banner_);
    fresh_ = false;
    return banner_;
  }
  bool Stale(const TShell&) const override { return fresh_; }
  std::int64_t NextDue(const TShell&, std::int64_t) const override { return tick_ + kFrameIntervalMs; }

 private:
  std::istringstream text_;
  InputScript script_;
  TShell demo_;
  std::int64_t tick_;       // the demo's last beat, on the host's clock
  std::int64_t demoNow_ = 0;  // the demo shell's own clock, 20 ms a pass
  PassResult last_;
  bool fresh_ = true;       // a pass ran since the banner was composed
  plat::TBitmap banner_;
};

}  // namespace

std::unique_ptr<TScreen> DemoScreen(std::int64_t nowMs, TPasses& passes) {
  return std::make_unique<TDemoScreen>(nowMs, passes);
}

}  // namespace umain
