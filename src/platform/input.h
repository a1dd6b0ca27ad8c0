#pragma once
// What the player holds during one idle pass: the keys the game reads and one
// read of joystick 0. The shell is handed one snapshot per pass, from SDL in
// the window and from an input script in headless runs and tests.
#include <cstdint>

namespace plat {

// The keys the game reads, then the shell's own: Pause toggles pause during a
// game, Quit ends a paused game; the menus' keys move through a menu, take
// or leave it, and open the options or the practice from the title. The
// menus' keys are apart from the game's (an arrow key in the window holds
// both Up and MenuUp), so what steers the game never moves a menu and a
// script of the game's keys alone plays as it always did. The shell reacts
// to its keys when they go down, not while they are held.
enum class Key : std::uint8_t {
  Up, Down, Left, Right, Numpad8, Numpad2, Numpad4, Numpad6, Space, Return,
  Pause, Quit,
  MenuUp, MenuDown, MenuLeft, MenuRight, Confirm, Back, Options, Practice,
};
inline constexpr int kKeyCount = 20;
// The bits of the game's own keys in InputSnapshot::keys.
inline constexpr std::uint32_t kGameKeyMask = (1u << 10) - 1;

// Joystick 0's button bits the game reads: buttons 1 and 4 fire and start
// a game, button 9 only starts one. A recognised game controller sets them
// too (A, X and Start), so the game reads every pad the same way.
inline constexpr std::uint32_t kJoyButton1 = 0x0001;
inline constexpr std::uint32_t kJoyButton4 = 0x0008;
inline constexpr std::uint32_t kJoyButton9 = 0x0100;

// One joystick read: axes 0..65535 (centre 32768), button n is bit 1 << n.
struct TJoyInfo {
  std::uint32_t wXpos = 0;
  std::uint32_t wYpos = 0;
  std::uint32_t wZpos = 0;
  std::uint32_t wButtons = 0;
  bool operator==(const TJoyInfo&) const = default;
};

struct InputSnapshot {
  std::uint32_t keys = 0;  // bit (1 << Key) per held key
  bool joyOk = false;      // whether this pass's read of joystick 0 succeeded
  TJoyInfo joy;            // the read; meaningful only when joyOk
  // A keyboard key (SDL scancode) that went down in this pass, whatever it
  // is bound to: what the options bind when they ask for a key. 0: none.
  std::uint16_t pressedKey = 0;

  bool Held(Key k) const { return (keys >> static_cast<int>(k)) & 1u; }
  void Set(Key k, bool held) {
    const std::uint32_t bit = 1u << static_cast<int>(k);
    keys = held ? (keys | bit) : (keys & ~bit);
  }
  bool operator==(const InputSnapshot&) const = default;
};

}  // namespace plat
