#pragma once
// The attract demo: after 30 s on the title with nothing held, the title
// plays a recording of a strong game, shown with "Demo" over it, until any
// input (which then does nothing more until let go), the recording's end or
// its game's end; then the title returns and the count starts over. The
// demo plays in a shell of its own, so it never touches the player's game,
// score table or replays.
#include <memory>
#include <optional>
#include <sstream>

#include "UMain/form1.h"
#include "UMain/input_script.h"

namespace umain {

class TAttract {
 public:
  static constexpr int kIdlePasses = 1500;  // 30 s of 20 ms passes

  // What the pass did with the demo: nothing (Off), started it (the pass is
  // still the title's), played a pass of it (Played, and Ended when that
  // pass was its last), or stopped it for the player's input (Interrupted:
  // the pass is the title's again).
  enum class Step { Off, Started, Played, Ended, Interrupted };

  // One pass of the shell, before the player's own. Played and Ended
  // passes are the demo's: the player's shell must not run them. The demo
  // shell's frames are handed to AfterFrame (for the trace).
  Step Pass(std::int64_t nowMs, const plat::InputSnapshot& input, TForm1& player);
  bool Playing() const { return demo_ != nullptr; }
  // The demo's shell while it plays (its picture, its engine).
  const TForm1* Demo() const { return demo_.get(); }
  // The demo shell's last pass.
  const PassResult& LastPass() const { return last_; }
  std::function<void(const TForm1&, const stg::TEngine&)> AfterFrame;

 private:
  void Stop();

  int idle_ = 0;  // title passes in a row with nothing held
  std::unique_ptr<TForm1> demo_;
  std::unique_ptr<std::istringstream> text_;
  std::unique_ptr<InputScript> script_;
  std::int64_t demoNow_ = 0;
  PassResult last_;
};

// Nothing held: no key, no button, the stick inside its dead zone.
bool NothingHeld(const plat::InputSnapshot& in);

}  // namespace umain
