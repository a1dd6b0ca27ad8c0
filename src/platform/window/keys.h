#pragma once
// Key bindings: which keyboard keys perform each of the player's actions.
// Keys are physical keys (SDL scancodes), named as SDL names them ("Up",
// "Keypad 8", "Space", "Return", "F11"), so a binding file reads naturally
// and means the same key on every keyboard layout.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/input.h"

namespace plat {

// For each bindable action (indexed by Action), the scancodes that perform it.
using KeyBindings = std::array<std::vector<int>, kBindableCount>;

// The keys the game has always used, plus P / Pause / Escape for pause, Q to
// quit a paused game, F11 for fullscreen, F12 for a screenshot, Tab to speed
// a replay up, Escape to go back, M for the music, N for the effects,
// Return to confirm, O for the options and S for the practice.
KeyBindings DefaultBindings();

// For each action, the game controller buttons (SDL_GameControllerButton
// values) that perform it.
using ButtonBindings = std::array<std::vector<int>, kBindableCount>;

// The buttons a recognised pad has for the shell's actions: Start pauses
// and resumes, Back quits a paused game, A confirms, the D-pad moves through
// a menu, Y opens the options and the left shoulder the practice, the right
// shoulder speeds a replay up. No button goes back: on the title that closes the
// game, which no pad should do by a stray press. (The pad steers and fires as joystick 0: its
// stick and D-pad, A, X and Start are read into the joystick's record, which
// the game's steering reads as it reads any joystick.)
ButtonBindings DefaultButtonBindings();

// A bindable action's name in settings files: "up", "quit_to_title", ...
const char* ActionName(Action a);
// The bindable action of that name.
std::optional<Action> ActionNamed(std::string_view name);

// A key's scancode from its SDL name (case-insensitive); nothing for a name
// SDL does not know, or one holding a NUL.
std::optional<int> ScancodeNamed(const std::string& name);
// The SDL name of a scancode.
std::string ScancodeName(int scancode);

}  // namespace plat
