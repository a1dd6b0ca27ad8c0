/*
 * Builds the default keyboard and pad bindings, and turns actions and scancodes into text and
 * back. Both binding tables are indexed by an action's numeric value, as is the name table that
 * ActionName and ActionNamed share, so the two lookups invert each other. Key names come from SDL
 * instead. Nothing here keeps changing state: each call returns a fresh value or a pointer to
 * constant text.
 */
#include "platform/window/keys.h"

#include <SDL.h>

namespace plat {

namespace {

// An entry's position is its action's value, so the order must match Action. One entry too few
// would leave a null pointer for ActionNamed to compare against.
constexpr const char* kActionNames[kBindableCount] = {
    "up", "down", "left", "right", "fire", "start", "pause", "quit_to_title", "fullscreen", "screenshot",
    "fast_forward", "back", "music", "effects", "confirm", "options", "practice",
};

}  // namespace

KeyBindings DefaultBindings() {
  KeyBindings b;
  auto set = [&](Action a, std::initializer_list<SDL_Scancode> codes) {
    // Appending lets one action hold several keys, and a key may serve several actions: Escape
    // lands under both Pause and Back.
    for (SDL_Scancode c : codes) b[static_cast<int>(a)].push_back(c);
  };
  set(Action::Up, {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8});
  set(Action::Down, {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2});
  set(Action::Left, {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4});
  set(Action::Right, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6});
  set(Action::Fire, {SDL_SCANCODE_SPACE});
  set(Action::Start, {SDL_SCANCODE_SPACE, SDL_SCANCODE_RETURN});
  set(Action::Pause, {SDL_SCANCODE_P, SDL_SCANCODE_PAUSE, SDL_SCANCODE_ESCAPE});
  set(Action::QuitToTitle, {SDL_SCANCODE_Q});
  set(Action::Fullscreen, {SDL_SCANCODE_F11});
  set(Action::Screenshot, {SDL_SCANCODE_F12});
  set(Action::FastForward, {SDL_SCANCODE_TAB});
  set(Action::Back, {SDL_SCANCODE_ESCAPE});
  set(Action::Music, {SDL_SCANCODE_M});
  set(Action::Effects, {SDL_SCANCODE_N});
  set(Action::Confirm, {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER});
  set(Action::Options, {SDL_SCANCODE_O});
  set(Action::Practice, {SDL_SCANCODE_S});
  return b;
}

// Actions not assigned here keep an empty list, which SdlJoystick::Held reads as not held.
ButtonBindings DefaultButtonBindings() {
  ButtonBindings b;
  b[static_cast<int>(Action::Pause)] = {SDL_CONTROLLER_BUTTON_START};
  b[static_cast<int>(Action::QuitToTitle)] = {SDL_CONTROLLER_BUTTON_BACK};
  b[static_cast<int>(Action::Confirm)] = {SDL_CONTROLLER_BUTTON_A};
  b[static_cast<int>(Action::Up)] = {SDL_CONTROLLER_BUTTON_DPAD_UP};
  b[static_cast<int>(Action::Down)] = {SDL_CONTROLLER_BUTTON_DPAD_DOWN};
  b[static_cast<int>(Action::Left)] = {SDL_CONTROLLER_BUTTON_DPAD_LEFT};
  b[static_cast<int>(Action::Right)] = {SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
  b[static_cast<int>(Action::Options)] = {SDL_CONTROLLER_BUTTON_Y};
  b[static_cast<int>(Action::Practice)] = {SDL_CONTROLLER_BUTTON_LEFTSHOULDER};
  b[static_cast<int>(Action::FastForward)] = {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER};
  return b;
}

const char* ActionName(Action a) {
  const int i = static_cast<int>(a);
  return i < kBindableCount ? kActionNames[i] : "";
}

// The match is exact and case-sensitive, unlike key names: "up" gives Action::Up, "Up" gives
// nothing.
std::optional<Action> ActionNamed(std::string_view name) {
  for (int i = 0; i < kBindableCount; ++i) {
    if (name == kActionNames[i]) return static_cast<Action>(i);
  }
  return std::nullopt;
}

std::optional<int> ScancodeNamed(const std::string& name) {
  // A NUL ends the name for SDL, which would take "Z\0junk" for Z: no
  // key's name holds one.
  if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
  const SDL_Scancode c = SDL_GetScancodeFromName(name.c_str());
  if (c == SDL_SCANCODE_UNKNOWN) return std::nullopt;
  return static_cast<int>(c);
}

std::string ScancodeName(int scancode) {
  // The bounds are checked before the cast; an in-range scancode that SDL has no name for also
  // gives an empty string.
  if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES) return {};
  return SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
}

}  // namespace plat
