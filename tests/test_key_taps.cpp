#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/key_taps.h"

namespace {

using plat::TKeyTaps;

constexpr std::uint32_t kBack = 1u << 17;

// Steps between passes: 'd' the key goes down, 'u' it goes up, 'p' a pass
// looks at it (held as the last d or u left it) and takes what it sees. The
// expected string has one letter per pass: 'D' seen down, '.' seen up.
std::string Passes(const std::string& steps) {
  TKeyTaps taps;
  bool held = false;
  std::string seen;
  for (char c : steps) {
    if (c == 'd') {
      held = true;
      taps.Down(kBack);
    } else if (c == 'u') {
      held = false;
      taps.Up(kBack);
    } else {
      // A pass may look more than once before it takes the keys.
      taps.Seen(held ? kBack : 0);
      seen += (taps.Seen(held ? kBack : 0) & kBack) ? 'D' : '.';
      taps.Taken();
    }
  }
  return seen;
}

TEST(KeyTaps, EveryPressAndReleaseBetweenPassesIsSeen) {
  struct Case {
    const char* what;
    const char* steps;
    const char* seen;
  } cases[] = {
      {"held across passes", "pdppupp", ".DD.."},
      {"tapped between two passes", "pdupp", ".D."},
      {"let go and pressed again between two passes", "pdpudp", ".D."},
      {"let go, pressed and let go again between two passes", "pdpuduppp", ".D.D."},
      {"let go, pressed again and held on", "pdpudppp", ".D.DD"},
      {"let go between passes, pressed at the next", "pdpuppdp", ".D..D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Passes(c.steps), c.seen);
  }
}

}  // namespace
