#include "platform/window/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>

namespace plat {

namespace {

constexpr std::uint32_t kAxisMax = 65535;

constexpr Uint32 kSubsystems = SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;

// Counts the calls that added mappings, so an open SdlJoystick notices that a
// device it reads raw may have become a controller: SDL announces a new
// mapping only to devices already open as controllers.
unsigned g_mappingsAdded = 0;

// A mapping file larger than this is not one (SDL's own is well under 1 MiB);
// reading it line by line could take very long.
constexpr std::uintmax_t kMaxMappingFileBytes = 16u << 20;

std::uint32_t FromSigned(Sint16 v) { return static_cast<std::uint32_t>(v + 32768); }

std::string_view Trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Whether a mapping line is meant for this machine: its platform field names
// SDL's platform, or it has none.
bool ForThisPlatform(std::string_view line) {
  constexpr std::string_view kField = "platform:";
  const std::size_t at = line.find(kField);
  if (at == std::string_view::npos) return true;
  std::string_view value = line.substr(at + kField.size());
  value = Trimmed(value.substr(0, value.find(',')));
  return SameIgnoringCase(value, SDL_GetPlatform());
}

// The shape SDL needs: a 32-digit GUID (or "xinput"), a name, then bindings.
// SDL itself accepts some lines of another shape and reads garbage from them.
bool ShapedLikeMapping(std::string_view line) {
  const std::size_t guidEnd = line.find(',');
  if (guidEnd == std::string_view::npos || line.find(',', guidEnd + 1) == std::string_view::npos) return false;
  const std::string_view guid = line.substr(0, guidEnd);
  if (guid == "xinput") return true;
  return guid.size() == 32 &&
         std::all_of(guid.begin(), guid.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

struct SdlJoystick::Impl {
  bool running = false;                      // the subsystems started for this reader
  std::string warning;                       // why they did not
  SDL_GameController* controller = nullptr;  // joystick 0 through SDL's mapping, or none
  SDL_Joystick* joystick = nullptr;          // joystick 0; the controller's own when there is one
  SDL_JoystickID id = -1;                    // joystick 0's instance id
  unsigned mappingsSeen = 0;                 // g_mappingsAdded when last checked
  ButtonBindings buttons = DefaultButtonBindings();

  bool Held(Action a) const {
    if (!controller || static_cast<int>(a) >= kBindableCount) return false;
    for (int b : buttons[static_cast<std::size_t>(a)]) {
      if (b > SDL_CONTROLLER_BUTTON_INVALID && b < SDL_CONTROLLER_BUTTON_MAX &&
          SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(b)) != 0) {
        return true;
      }
    }
    return false;
  }

  void OpenFirst() {
    if (!running || joystick != nullptr || SDL_NumJoysticks() <= 0) return;
    if (SDL_IsGameController(0)) {
      controller = SDL_GameControllerOpen(0);
      if (controller) joystick = SDL_GameControllerGetJoystick(controller);
    }
    if (!joystick) joystick = SDL_JoystickOpen(0);
    id = joystick ? SDL_JoystickInstanceID(joystick) : -1;
  }

  void Close() {
    if (controller) SDL_GameControllerClose(controller);
    else if (joystick) SDL_JoystickClose(joystick);
    controller = nullptr;
    joystick = nullptr;
    id = -1;
  }

  // Switches a device read raw to its controller mapping once SDL knows one.
  void UseMappingIfKnown() {
    if (!joystick || controller) return;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) != id) continue;
      if (!SDL_IsGameController(i)) return;
      // Opened before the raw handle is closed, so the device stays open.
      if (SDL_GameController* c = SDL_GameControllerOpen(i)) {
        SDL_JoystickClose(joystick);
        controller = c;
        joystick = SDL_GameControllerGetJoystick(c);
      }
      return;
    }
  }
};

SdlJoystick::SdlJoystick(Starter start) : impl_(std::make_unique<Impl>()) {
  impl_->mappingsSeen = g_mappingsAdded;
  if ((start ? start(kSubsystems) : SDL_InitSubSystem(kSubsystems)) != 0) {
    impl_->warning = std::string("no joystick or game controller (") + SDL_GetError() + "); the keyboard still plays";
    return;
  }
  impl_->running = true;
  impl_->OpenFirst();
}

SdlJoystick::~SdlJoystick() {
  impl_->Close();
  if (impl_->running) SDL_QuitSubSystem(kSubsystems);
}

bool SdlJoystick::Running() const { return impl_->running; }

void SdlJoystick::SetButtons(ButtonBindings buttons) { impl_->buttons = std::move(buttons); }

bool SdlJoystick::Held(Action a) const { return impl_->running && impl_->Held(a); }

const std::string& SdlJoystick::Warning() const { return impl_->warning; }

void SdlJoystick::HandleEvent(const SDL_Event& ev) {
  if (!impl_->running) return;
  switch (ev.type) {
    case SDL_JOYDEVICEADDED:
      impl_->OpenFirst();
      break;
    case SDL_JOYDEVICEREMOVED:
      if (impl_->joystick && impl_->id == ev.jdevice.which) {
        impl_->Close();
        impl_->OpenFirst();
      }
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMAPPED:
      impl_->UseMappingIfKnown();
      break;
    default:
      break;
  }
}

void SdlJoystick::Read(InputSnapshot& in) {
  in.joyOk = false;
  in.joy = {};
  if (!impl_->running) return;
  // Also finds joysticks plugged in or pulled out; their events are handled
  // by the next HandleEvent.
  SDL_JoystickUpdate();
  if (impl_->mappingsSeen != g_mappingsAdded) {
    impl_->mappingsSeen = g_mappingsAdded;
    impl_->UseMappingIfKnown();
  }
  if (SDL_GameController* c = impl_->controller) {
    if (!SDL_GameControllerGetAttached(c)) return;
    in.joyOk = true;
    const auto held = [c](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(c, b) != 0; };
    std::uint32_t x = FromSigned(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX));
    std::uint32_t y = FromSigned(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    // Both ways at once on a D-pad made of buttons: right and down win, as
    // with the arrow keys.
    if (held(SDL_CONTROLLER_BUTTON_DPAD_LEFT)) x = 0;
    if (held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) x = kAxisMax;
    if (held(SDL_CONTROLLER_BUTTON_DPAD_UP)) y = 0;
    if (held(SDL_CONTROLLER_BUTTON_DPAD_DOWN)) y = kAxisMax;
    in.joy.wXpos = x;
    in.joy.wYpos = y;
    if (held(SDL_CONTROLLER_BUTTON_A)) in.joy.wButtons |= kJoyButton1;
    if (held(SDL_CONTROLLER_BUTTON_X)) in.joy.wButtons |= kJoyButton4;
    if (held(SDL_CONTROLLER_BUTTON_START)) in.joy.wButtons |= kJoyButton9;
    // The menus' moves, added to the keyboard's: the stick beyond 30 % /
    // 70 % of its range, where the game takes it as held too, and the
    // buttons bound to steering (the D-pad).
    constexpr double kLow = kAxisMax * 0.3, kHigh = kAxisMax * 0.7;
    std::uint32_t steer = 0;
    if (x < kLow) steer |= ActionBit(Action::Left);
    if (x > kHigh) steer |= ActionBit(Action::Right);
    if (y < kLow) steer |= ActionBit(Action::Up);
    if (y > kHigh) steer |= ActionBit(Action::Down);
    for (Action a : {Action::Up, Action::Down, Action::Left, Action::Right}) {
      if (impl_->Held(a)) steer |= ActionBit(a);
    }
    in.actions |= MenuMovesOf(steer);
    // The shell's actions the pad's buttons are bound to (the game's own
    // fire and start are the joystick record's buttons above).
    for (int a = static_cast<int>(Action::Pause); a < kBindableCount; ++a) {
      if (impl_->Held(static_cast<Action>(a))) in.Set(static_cast<Action>(a), true);
    }
    // B leaves a menu but, unlike Escape, never closes the game from the
    // title.
    if (held(SDL_CONTROLLER_BUTTON_B)) in.Set(Action::MenuBack, true);
    return;
  }
  SDL_Joystick* j = impl_->joystick;
  if (j && SDL_JoystickGetAttached(j)) {
    in.joyOk = true;
    in.joy.wXpos = FromSigned(SDL_JoystickGetAxis(j, 0));
    in.joy.wYpos = FromSigned(SDL_JoystickGetAxis(j, 1));
    in.joy.wZpos = SDL_JoystickNumAxes(j) > 2 ? FromSigned(SDL_JoystickGetAxis(j, 2)) : 0;
    const int buttons = std::min(SDL_JoystickNumButtons(j), 32);
    for (int b = 0; b < buttons; ++b) {
      if (SDL_JoystickGetButton(j, b)) in.joy.wButtons |= 1u << b;
    }
  }
}

int AddControllerMappings(const std::string& file, std::string* error) {
  namespace fs = std::filesystem;
  const auto fail = [&](const std::string& why) {
    if (error) *error = "controller mappings '" + file + "': " + why;
  };
  std::error_code ec;
  const fs::file_status st = fs::status(file, ec);
  if (st.type() == fs::file_type::not_found) return 0;
  if (ec) {
    fail(ec.message());
    return 0;
  }
  if (st.type() != fs::file_type::regular) {
    fail("not a file");
    return 0;
  }
  const std::uintmax_t size = fs::file_size(file, ec);
  if (!ec && size > kMaxMappingFileBytes) {
    fail("too large for a mapping file (" + std::to_string(size) + " bytes)");
    return 0;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    fail(std::string("cannot be opened: ") + std::strerror(errno));
    return 0;
  }

  int taken = 0;
  int bad = 0;
  int firstBad = 0;
  int lineNo = 0;
  std::string raw;
  while (std::getline(in, raw)) {
    ++lineNo;
    const std::string_view line = Trimmed(raw);
    if (line.empty() || line.front() == '#' || !ForThisPlatform(line)) continue;
    // SDL 2.26 appends a "crc:" field to some mappings without a comma of
    // its own, which spoils a last binding that has none after it.
    const std::string mapping = std::string(line) + (line.back() == ',' ? "" : ",");
    if (ShapedLikeMapping(line) && SDL_GameControllerAddMapping(mapping.c_str()) >= 0) {
      ++taken;
    } else if (bad++ == 0) {
      firstBad = lineNo;
    }
  }
  if (taken > 0) ++g_mappingsAdded;
  if (in.bad()) {
    fail("read failed after line " + std::to_string(lineNo));
  } else if (bad > 0) {
    std::string why = "line " + std::to_string(firstBad) +
                      " is not a mapping (want a 32-digit GUID, a name and bindings, separated by commas)";
    if (bad > 1) why += "; " + std::to_string(bad - 1) + " more bad line" + (bad > 2 ? "s" : "");
    fail(why);
  }
  return taken;
}

}  // namespace plat
