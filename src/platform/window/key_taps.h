#pragma once
// What each pass sees of the shell's keys (pause, quit, back), from the keys
// held when it looks and the presses and releases in between. Passes can be
// far apart (a paused game looks at its keys five times a second), and a key
// state read at the pass alone would lose what happened meanwhile:
//   - a key tapped between two passes is seen down for one pass;
//   - a key let go and pressed again between two passes is seen up for one
//     pass and down at the next, so a screen that waits for a held key to be
//     let go before it listens sees both the release and the new press.
#include <cstdint>

namespace plat {

class TKeyTaps {
 public:
  // Keys (bits of InputSnapshot::keys) that went down, or up, just now.
  void Down(std::uint32_t bits) { down_ |= bits; }
  void Up(std::uint32_t bits) { up_ |= bits; }

  // The keys a pass sees, given those held now. May be asked again before
  // the pass takes them; the last answer is the one Taken settles.
  std::uint32_t Seen(std::uint32_t held) {
    std::uint32_t keys = held | down_ | carried_;
    // Seen held, let go, pressed again: up now, down at the next pass.
    pending_ = up_ & down_ & seen_ & ~carried_;
    keys &= ~pending_;
    last_ = keys;
    return keys;
  }
  // A pass took the keys of the last Seen.
  void Taken() {
    seen_ = last_;
    carried_ = pending_;
    pending_ = down_ = up_ = 0;
  }

 private:
  std::uint32_t down_ = 0, up_ = 0;  // since the last pass took its keys
  std::uint32_t seen_ = 0;           // what that pass saw
  std::uint32_t last_ = 0;           // the last answer of Seen
  std::uint32_t pending_ = 0;        // presses held back from that answer
  std::uint32_t carried_ = 0;        // presses held back from the last pass, shown at this one
};

}  // namespace plat
