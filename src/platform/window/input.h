#pragma once
// What the player does during one idle pass: the actions held or happened
// and one read of joystick 0. The shell is handed one snapshot per pass,
// from SDL in the window and from an input script in headless runs and
// tests; the recorder writes it down as it is.
#include <cstdint>

namespace plat {

// Everything the player can do, in one vocabulary: keys, pad buttons and the
// window's own events all arrive as actions in one snapshot a pass, read
// through one binding table, and a recording or a script says each of them
// with a token of its own (input_script.h).
//
// The first kBindableCount are the player's to bind, in the order the keys
// screen lists them and the settings file names them. After them:
//   - steering's second keys (keypad 8, 2, 4, 6), which steer as Up..Right
//     do but are pressed and let go on their own;
//   - the menus' moves, which follow Up..Right's keys and the pad's D-pad
//     and stick but stand apart from steering, so what steers the game
//     never moves a menu and a script of the game's keys alone plays as it
//     always did; and the pad's own way out of a menu;
//   - the window's events that change what happens.
// The shell reacts to an action when it goes down, not while it is held
// (FastForward, held, is the exception).
enum class Action : std::uint8_t {
  Up, Down, Left, Right,
  Fire,         // fires during a game, and starts one from the title
  Start,        // starts a game from the title; never fires
  Pause,        // pauses and resumes a game
  QuitToTitle,  // ends a paused game
  Fullscreen, Screenshot,
  FastForward,  // held: a replay plays faster
  Back,         // leaves what is on screen: a menu, a replay; on the title, the game closes
  Music,        // music off and on
  Effects,      // sound effects off and on
  Confirm,      // takes what a menu offers
  Options,      // the options, from the title
  Practice,     // the stage practice, from the title
  KeypadUp, KeypadDown, KeypadLeft, KeypadRight,
  MenuUp, MenuDown, MenuLeft, MenuRight,
  MenuBack,     // leaves a menu as Back does, but never the game (the pad's B)
  FocusLost,    // the game cannot be seen or steered: a game under way pauses
  Close,        // the window was closed (or the process told to end): a game under way
                // ends as the quit key ends it, its score and replay kept, and the run ends
};
inline constexpr int kBindableCount = 17;
inline constexpr int kActionCount = 28;
static_assert(kActionCount <= 32, "a snapshot holds every action as a bit of its 32");

constexpr std::uint32_t ActionBit(Action a) { return 1u << static_cast<int>(a); }
// The actions the game itself reads: what a pause leaves unheard until let go.
inline constexpr std::uint32_t kGameActionMask =
    ActionBit(Action::Up) | ActionBit(Action::Down) | ActionBit(Action::Left) | ActionBit(Action::Right) |
    ActionBit(Action::Fire) | ActionBit(Action::Start) | ActionBit(Action::KeypadUp) |
    ActionBit(Action::KeypadDown) | ActionBit(Action::KeypadLeft) | ActionBit(Action::KeypadRight);
// The window's events: no key or button the player holds.
inline constexpr std::uint32_t kEventMask = ActionBit(Action::FocusLost) | ActionBit(Action::Close);

// The menus' moves that the steering actions among `bits` make: what steers
// the ship (an arrow, a pad's D-pad or stick) moves a menu too.
constexpr std::uint32_t MenuMovesOf(std::uint32_t bits) {
  constexpr Action kSteer[] = {Action::Up, Action::Down, Action::Left, Action::Right};
  constexpr Action kMove[] = {Action::MenuUp, Action::MenuDown, Action::MenuLeft, Action::MenuRight};
  std::uint32_t moves = 0;
  for (int i = 0; i < 4; ++i) {
    if (bits & ActionBit(kSteer[i])) moves |= ActionBit(kMove[i]);
  }
  return moves;
}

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
  std::uint32_t actions = 0;  // ActionBit(a) per action held (or, for a pulse, happened)
  bool joyOk = false;      // whether this pass's read of joystick 0 succeeded
  TJoyInfo joy;            // the read; meaningful only when joyOk
  // A keyboard key (SDL scancode) that went down in this pass, whatever it
  // is bound to: what the options bind when they ask for a key. 0: none.
  std::uint16_t pressedKey = 0;

  bool Held(Action a) const { return (actions & ActionBit(a)) != 0; }
  void Set(Action a, bool held) { actions = held ? (actions | ActionBit(a)) : (actions & ~ActionBit(a)); }
  bool operator==(const InputSnapshot&) const = default;
};

}  // namespace plat
