#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "UMain/screens/options_screen.h"
#include "UMain/screens/screen.h"
#include "UMain/shell/form1.h"
#include "platform/window/sdl_input.h"

namespace {

using plat::AddControllerMappings;
using plat::InputSnapshot;
using plat::Action;
using plat::SdlJoystick;
using plat::TJoyInfo;

// The test pad's raw layout and its controller mapping. The bindings sit away
// from the raw numbering (A is raw button 2, the left stick raw axes 3 and 4),
// so a controller read as a raw joystick gives other bits and axes, and B, Y
// and Guide sit on the raw buttons that would give the shell's own bits.
enum PadButton : int { kB = 0, kLeftStick = 1, kA = 2, kY = 3, kRightStick = 4, kX = 5, kBack = 6, kStart = 7,
                       kGuide = 8, kLeftShoulder = 9, kRightShoulder = 10, kPadButtons = 11 };
enum PadAxis : int { kRightX = 0, kRightY = 1, kLeftTrigger = 2, kLeftX = 3, kLeftY = 4, kRightTrigger = 5,
                     kPadAxes = 6 };
constexpr const char* kPadBindings =
    "a:b2,b:b0,x:b5,y:b3,back:b6,start:b7,guide:b8,leftstick:b1,rightstick:b4,leftshoulder:b9,"
    "rightshoulder:b10,leftx:a3,lefty:a4,rightx:a0,righty:a1,lefttrigger:a2,righttrigger:a5,"
    "dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8";
constexpr std::uint16_t kPadProduct = 0x0001;
constexpr std::uint16_t kOtherProduct = 0x0002;  // a device no mapping names

std::optional<int> DeviceIndexOf(SDL_JoystickID id) {
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
  }
  return std::nullopt;
}

// A virtual device plugged in for a test, with the test's own handle to move
// its sticks and buttons; pulled out again when it goes.
class VirtualDevice {
 public:
  VirtualDevice(std::uint16_t product, int axes, int buttons, int hats) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    // A virtual device of controller type would get a mapping from SDL itself.
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = static_cast<Uint16>(axes);
    desc.nbuttons = static_cast<Uint16>(buttons);
    desc.nhats = static_cast<Uint16>(hats);
    desc.vendor_id = 0x7e57;
    desc.product_id = product;
    desc.name = "Skylance test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) throw std::runtime_error(std::string("cannot attach a virtual joystick: ") + SDL_GetError());
    handle_ = SDL_JoystickOpen(index);
    if (!handle_) throw std::runtime_error(std::string("cannot open a virtual joystick: ") + SDL_GetError());
    id_ = SDL_JoystickInstanceID(handle_);
  }
  ~VirtualDevice() { Unplug(); }
  VirtualDevice(const VirtualDevice&) = delete;
  VirtualDevice& operator=(const VirtualDevice&) = delete;

  std::string Guid() const {
    char text[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(handle_), text, sizeof text);
    return text;
  }
  std::string Mapping(const char* bindings) const { return Guid() + ",Skylance test pad," + bindings; }
  bool IsController() const { return DeviceIndexOf(id_) && SDL_IsGameController(*DeviceIndexOf(id_)); }

  void Axis(int axis, Sint16 value) { ASSERT_EQ(SDL_JoystickSetVirtualAxis(handle_, axis, value), 0); }
  void Button(int button, bool down) { ASSERT_EQ(SDL_JoystickSetVirtualButton(handle_, button, down ? 1 : 0), 0); }
  void Hat(Uint8 value) { ASSERT_EQ(SDL_JoystickSetVirtualHat(handle_, 0, value), 0); }

  void Unplug() {
    if (!handle_) return;
    if (const auto index = DeviceIndexOf(id_)) SDL_JoystickDetachVirtual(*index);
    SDL_JoystickClose(handle_);
    handle_ = nullptr;
  }

 private:
  SDL_Joystick* handle_ = nullptr;
  SDL_JoystickID id_ = -1;
};

// SDL's joystick and controller subsystems without video, set up as the
// window sets them: joysticks refresh only when Read asks.
class Controller : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    if (SDL_NumJoysticks() > 0) GTEST_SKIP() << "a real joystick is plugged in; these tests need joystick 0 virtual";
  }
  void TearDown() override {
    reader_.reset();
    SDL_Quit();  // also pulls out the virtual devices a test left plugged in
  }

  // The test pad, known to SDL as a controller.
  std::unique_ptr<VirtualDevice> PlugPad() {
    auto pad = std::make_unique<VirtualDevice>(kPadProduct, kPadAxes, kPadButtons, 1);
    // The trailing comma keeps SDL's own "crc:" field off the last binding.
    EXPECT_GE(SDL_GameControllerAddMapping((pad->Mapping(kPadBindings) + ",").c_str()), 0) << SDL_GetError();
    EXPECT_TRUE(pad->IsController());
    return pad;
  }

  SdlJoystick& reader() {
    if (!reader_) reader_ = std::make_unique<SdlJoystick>();
    return *reader_;
  }
  // One pass as the window makes it: SDL's events first, then the read.
  InputSnapshot Pass(InputSnapshot in = {}) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) reader().HandleEvent(ev);
    reader().Read(in);
    return in;
  }

 private:
  std::unique_ptr<SdlJoystick> reader_;
};

// A mapping file in a folder of its own, removed with it.
class MappingFile {
 public:
  MappingFile() {
    static int made = 0;
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("skylance_pad_" + std::to_string(getpid()) + "_" + std::to_string(++made));
    std::filesystem::create_directories(dir_);
  }
  ~MappingFile() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Write(const std::string& text) const {
    std::ofstream(Path(), std::ios::binary) << text;
    return Path();
  }
  std::string Path() const { return (dir_ / "gamecontrollerdb.txt").string(); }
  std::string Dir() const { return dir_.string(); }

 private:
  std::filesystem::path dir_;
};

TEST_F(Controller, LeftStickAndDpadSteer) {
  const auto pad = PlugPad();
  constexpr Uint8 kCentre = SDL_HAT_CENTERED;
  struct Case {
    const char* what;
    Sint16 x, y;                  // left stick
    Uint8 hat;                    // D-pad
    Sint16 rightX;                // the right stick steers nothing
    std::uint32_t wantX, wantY;
  } cases[] = {
      {"centred", 0, 0, kCentre, 0, 32768, 32768},
      {"full left and up", -32768, -32768, kCentre, 0, 0, 0},
      {"full right and down", 32767, 32767, kCentre, 0, 65535, 65535},
      {"x 19660: left in the shell", -13108, 0, kCentre, 0, 19660, 32768},
      {"x 19661: keys decide", -13107, 0, kCentre, 0, 19661, 32768},
      {"x 45874: keys decide", 13106, 0, kCentre, 0, 45874, 32768},
      {"x 45875: right", 13107, 0, kCentre, 0, 45875, 32768},
      {"y 19660: up", 0, -13108, kCentre, 0, 32768, 19660},
      {"y 45875: down", 0, 13107, kCentre, 0, 32768, 45875},
      {"right stick alone", 0, 0, kCentre, -32768, 32768, 32768},
      {"D-pad left", 0, 0, SDL_HAT_LEFT, 0, 0, 32768},
      {"D-pad right beats stick left", -32768, 0, SDL_HAT_RIGHT, 0, 65535, 32768},
      {"D-pad up beats stick down, stick keeps x", 20000, 32767, SDL_HAT_UP, 0, 52768, 0},
      {"D-pad diagonal", 0, 0, SDL_HAT_RIGHTDOWN, 0, 65535, 65535},
      {"D-pad released: stick again", -32768, 0, kCentre, 0, 0, 32768},
  };
  for (const Case& c : cases) {
    pad->Axis(kLeftX, c.x);
    pad->Axis(kLeftY, c.y);
    pad->Axis(kRightX, c.rightX);
    pad->Hat(c.hat);
    const InputSnapshot in = Pass();
    ASSERT_TRUE(in.joyOk) << c.what;
    EXPECT_EQ(in.joy, (TJoyInfo{c.wantX, c.wantY, 0, 0})) << c.what;
    // The stick and the D-pad move a menu where the game takes them as held;
    // no game key is ever set.
    InputSnapshot menu;
    menu.Set(plat::Action::MenuLeft, c.wantX < umain::kJoyLow);
    menu.Set(plat::Action::MenuRight, c.wantX > umain::kJoyHigh);
    menu.Set(plat::Action::MenuUp, c.wantY < umain::kJoyLow);
    menu.Set(plat::Action::MenuDown, c.wantY > umain::kJoyHigh);
    EXPECT_EQ(in.actions, menu.actions) << c.what;
  }
}

TEST_F(Controller, ButtonsGiveTheShellsBitsAndKeys) {
  const auto pad = PlugPad();
  struct Case {
    const char* what;
    std::initializer_list<int> held;
    std::uint32_t bits;
    bool pause, quit;
  } cases[] = {
      {"nothing", {}, 0, false, false},
      {"A fires and starts", {kA}, plat::kJoyButton1, false, false},
      {"X fires and starts", {kX}, plat::kJoyButton4, false, false},
      {"Start starts and pauses", {kStart}, plat::kJoyButton9, true, false},
      {"Back quits", {kBack}, 0, false, true},
      {"B", {kB}, 0, false, false},
      {"Y", {kY}, 0, false, false},
      {"Guide", {kGuide}, 0, false, false},
      {"shoulders and stick clicks", {kLeftShoulder, kRightShoulder, kLeftStick, kRightStick}, 0, false, false},
      {"A, X, Start and Back", {kA, kX, kStart, kBack}, plat::kJoyButton1 | plat::kJoyButton4 | plat::kJoyButton9, true,
       true},
  };
  for (const Case& c : cases) {
    for (int b = 0; b < kPadButtons; ++b) pad->Button(b, false);
    for (int b : c.held) pad->Button(b, true);
    const InputSnapshot in = Pass();
    ASSERT_TRUE(in.joyOk) << c.what;
    EXPECT_EQ(in.joy.wButtons, c.bits) << c.what;
    EXPECT_EQ(in.Held(Action::Pause), c.pause) << c.what;
    EXPECT_EQ(in.Held(Action::QuitToTitle), c.quit) << c.what;
    // The shell's other actions are read through the same button table.
    const auto holds = [&c](int button) { return std::find(c.held.begin(), c.held.end(), button) != c.held.end(); };
    EXPECT_EQ(reader().Held(plat::Action::Confirm), holds(kA)) << c.what;
    EXPECT_EQ(reader().Held(plat::Action::FastForward), holds(kRightShoulder)) << c.what;
    EXPECT_FALSE(reader().Held(plat::Action::Back)) << c.what << ": no pad button closes the game from the title";
    // The menus' keys: A takes, B leaves, Y and the left shoulder open the
    // options and the practice.
    EXPECT_EQ(in.Held(Action::Confirm), holds(kA)) << c.what;
    EXPECT_EQ(in.Held(Action::MenuBack), holds(kB)) << c.what;
    EXPECT_FALSE(in.Held(Action::Back)) << c.what << ": no pad button closes the game from the title";
    EXPECT_EQ(in.Held(Action::Options), holds(kY)) << c.what;
    EXPECT_EQ(in.Held(Action::Practice), holds(kLeftShoulder)) << c.what;
  }

  // Bound elsewhere, the pause follows its button; Start still starts a game.
  plat::ButtonBindings moved = plat::DefaultButtonBindings();
  moved[static_cast<std::size_t>(plat::Action::Pause)] = {kY};
  reader().SetButtons(moved);
  for (int b = 0; b < kPadButtons; ++b) pad->Button(b, false);
  pad->Button(kStart, true);
  EXPECT_FALSE(Pass().Held(Action::Pause));
  EXPECT_EQ(Pass().joy.wButtons, plat::kJoyButton9);
  pad->Button(kY, true);
  EXPECT_TRUE(Pass().Held(Action::Pause));
  reader().SetButtons(plat::DefaultButtonBindings());

  // The read adds to the keyboard's keys and takes none away.
  for (int b = 0; b < kPadButtons; ++b) pad->Button(b, false);
  InputSnapshot keyboard;
  keyboard.Set(Action::Fire, true);
  keyboard.Set(Action::QuitToTitle, true);
  keyboard.Set(Action::MenuUp, true);  // an arrow moves a menu with the stick at rest
  InputSnapshot in = Pass(keyboard);
  EXPECT_EQ(in.actions, keyboard.actions);
  pad->Button(kStart, true);
  in = Pass(keyboard);
  EXPECT_TRUE(in.Held(Action::Fire) && in.Held(Action::QuitToTitle) && in.Held(Action::Pause));
}

TEST_F(Controller, UnmappedJoystickReadsRawAsBefore) {
  // 33 buttons: the 33rd has no bit.
  VirtualDevice stick(kOtherProduct, 3, 33, 1);
  ASSERT_FALSE(stick.IsController());

  struct ButtonCase {
    int button;
    std::uint32_t bit;
  } buttons[] = {{0, 0x1}, {3, 0x8}, {8, 0x100}, {kStart, 0x80}, {kBack, 0x40}, {31, 0x80000000u}, {32, 0}};
  for (const ButtonCase& c : buttons) {
    for (int b = 0; b < 33; ++b) stick.Button(b, b == c.button);
    const InputSnapshot in = Pass();
    ASSERT_TRUE(in.joyOk) << "button " << c.button;
    EXPECT_EQ(in.joy.wButtons, c.bit) << "button " << c.button;
    EXPECT_EQ(in.actions, 0) << "button " << c.button << ": a raw joystick holds no keys";
  }
  stick.Button(32, false);

  struct AxisCase {
    Sint16 a0, a1, a2;
    TJoyInfo want;
  } axes[] = {
      {0, 0, 0, {32768, 32768, 32768, 0}},
      {-32768, 32767, -13108, {0, 65535, 19660, 0}},
      {13107, -1, 32767, {45875, 32767, 65535, 0}},
  };
  for (const AxisCase& c : axes) {
    stick.Axis(0, c.a0);
    stick.Axis(1, c.a1);
    stick.Axis(2, c.a2);
    stick.Hat(SDL_HAT_LEFTUP);  // hats are not read raw
    const InputSnapshot in = Pass();
    ASSERT_TRUE(in.joyOk);
    EXPECT_EQ(in.joy, c.want) << "axes " << c.a0 << ", " << c.a1 << ", " << c.a2;
  }
}

TEST_F(Controller, RawJoystickWithTwoAxesHasNoZ) {
  VirtualDevice stick(kOtherProduct, 2, 4, 0);
  stick.Axis(0, -32768);
  stick.Axis(1, 100);
  stick.Button(3, true);
  const InputSnapshot in = Pass();
  ASSERT_TRUE(in.joyOk);
  EXPECT_EQ(in.joy, (TJoyInfo{0, 32868, 0, 0x8}));
}

TEST_F(Controller, UnplugMidGameThenPlugInAgain) {
  auto pad = PlugPad();
  pad->Button(kA, true);
  EXPECT_TRUE(Pass().joyOk);

  pad->Unplug();
  // Read before the removal's event is handled: the device is already gone.
  InputSnapshot in;
  reader().Read(in);
  EXPECT_FALSE(in.joyOk);
  EXPECT_EQ(in.joy, TJoyInfo{});
  EXPECT_FALSE(Pass().joyOk);
  EXPECT_FALSE(Pass().joyOk);

  pad = PlugPad();
  pad->Button(kA, true);
  in = Pass();
  EXPECT_TRUE(in.joyOk);
  EXPECT_EQ(in.joy.wButtons, plat::kJoyButton1) << "read through its mapping again";
}

// The pad pulled out mid-game while A holds fire, then plugged in again: the
// shell must not go on firing from the last read, nor crash on the read of
// a device that is gone, and plays from the pad once it is back.
TEST_F(Controller, PadPulledOutWithFireHeldStopsFiringAndPlaysWhenBack) {
  auto pad = PlugPad();
  std::int64_t now = 1000;
  umain::TShell formShell(now, {});
  formShell.Start();
  umain::TForm1& form = formShell.Form();
  const auto pass = [&] {
    now += umain::kFrameIntervalMs;
    return formShell.Pass(now, Pass());
  };
  pad->Button(kStart, true);
  ASSERT_TRUE(pass().started);
  pad->Button(kStart, false);
  pad->Button(kA, true);
  ASSERT_TRUE(pass().frame);
  ASSERT_TRUE(pass().frame);
  stg::TJiki& ship = *form.engine()->jiki();
  ASSERT_EQ(ship.Shot(), 2) << "A holds fire";

  pad->Unplug();
  for (int frame = 0; frame < 5; ++frame) {
    ASSERT_TRUE(pass().frame);
    EXPECT_EQ(ship.Shot(), 0) << "fire still held " << frame + 1 << " frames after the pad left";
    EXPECT_EQ(form.JoyInfo().wButtons, 0u);
  }

  pad = PlugPad();
  ASSERT_TRUE(pass().frame);
  EXPECT_EQ(ship.Shot(), 0) << "the new pad holds nothing";
  const float x = ship.point().X;
  pad->Axis(kLeftX, -32768);
  pad->Button(kA, true);
  ASSERT_TRUE(pass().frame);
  EXPECT_EQ(ship.point().X - x, -4) << "the replugged pad steers";
  EXPECT_EQ(ship.Shot(), 1) << "and fires";
}

// Joystick subsystems that will not start (no devices the system will give,
// say) leave a reader that reads nothing, one warning line, and a shell the
// keyboard plays.
TEST(ControllerStart, SubsystemsThatWillNotStartLeaveTheKeyboard) {
  const SdlJoystick::Starter refuse = [](std::uint32_t) {
    SDL_SetError("joysticks are out of order");
    return -1;
  };
  SdlJoystick reader(refuse);
  EXPECT_FALSE(reader.Running());
  EXPECT_EQ(reader.Warning(), "no joystick or game controller (joysticks are out of order); the keyboard still plays");
  EXPECT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0u);

  SDL_Event added{};
  added.type = SDL_JOYDEVICEADDED;
  reader.HandleEvent(added);
  std::int64_t now = 1000;
  umain::TShell formShell(now, {});
  formShell.Start();
  umain::TForm1& form = formShell.Form();
  const auto pass = [&](std::initializer_list<Action> keys) {
    InputSnapshot in;
    for (Action k : keys) in.Set(k, true);
    in.joyOk = true;  // a stale read: the reader must clear it
    in.joy.wButtons = plat::kJoyButton1;
    reader.Read(in);
    EXPECT_FALSE(in.joyOk);
    EXPECT_EQ(in.joy, TJoyInfo{});
    now += umain::kFrameIntervalMs;
    return formShell.Pass(now, in);
  };
  ASSERT_TRUE(pass({Action::Fire}).started);
  ASSERT_TRUE(pass({Action::Left}).frame);
  EXPECT_EQ(form.engine()->jiki()->point().X, 284) << "the keyboard steers";
}

// A reader starts the subsystems for its own life, so the window needs no
// more than its video.
TEST(ControllerStart, TheReaderStartsAndStopsItsSubsystems) {
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
  {
    SdlJoystick reader;
    ASSERT_TRUE(reader.Running()) << reader.Warning();
    EXPECT_EQ(reader.Warning(), "");
    EXPECT_NE(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
  }
  EXPECT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0u);
  SDL_Quit();
}

TEST_F(Controller, FirstRemainingDeviceBecomesJoystick0) {
  auto pad = PlugPad();
  VirtualDevice stick(kOtherProduct, 2, 4, 0);
  pad->Button(kA, true);
  stick.Axis(0, -32768);
  stick.Button(1, true);
  EXPECT_EQ(Pass().joy, (TJoyInfo{32768, 32768, 0, plat::kJoyButton1})) << "the pad plugged in first";

  pad->Unplug();
  const InputSnapshot in = Pass();
  EXPECT_TRUE(in.joyOk);
  EXPECT_EQ(in.joy, (TJoyInfo{0, 32768, 0, 0x2})) << "the other device, read raw";

  pad = PlugPad();
  pad->Button(kA, true);
  EXPECT_EQ(Pass().joy, in.joy) << "a device plugged in later does not take over";
}

TEST_F(Controller, MappingsFromAFileApplyToAnOpenJoystick) {
  VirtualDevice device(kPadProduct, kPadAxes, kPadButtons, 1);
  device.Button(kA, true);
  device.Axis(kLeftX, -32768);
  InputSnapshot in = Pass();
  ASSERT_TRUE(in.joyOk);
  EXPECT_EQ(in.joy.wButtons, 1u << kA) << "unknown: read raw";

  MappingFile file;
  std::string error;
  EXPECT_EQ(AddControllerMappings(file.Write(device.Mapping(kPadBindings) + ",platform:Linux,\n"), &error), 1);
  EXPECT_EQ(error, "");
  in = Pass();
  ASSERT_TRUE(in.joyOk);
  EXPECT_EQ(in.joy, (TJoyInfo{0, 32768, 0, plat::kJoyButton1})) << "the same device, now through its mapping";

  // A later file that changes the mapping: SDL re-reads it for the open
  // controller. A and B swap places; the line ends without a comma, after
  // the D-pad's left binding.
  const std::string swapped = std::string(kPadBindings).replace(0, 9, "a:b0,b:b2");
  EXPECT_EQ(AddControllerMappings(file.Write(device.Mapping(swapped.c_str()) + "\n"), &error), 1);
  EXPECT_EQ(Pass().joy.wButtons, 0u);
  device.Button(kB, true);
  device.Hat(SDL_HAT_LEFT);
  device.Axis(kLeftX, 32767);
  EXPECT_EQ(Pass().joy, (TJoyInfo{0, 32768, 0, plat::kJoyButton1}));
}

TEST_F(Controller, MappingFilesGoodAndBad) {
  const std::string good1 = "03000000d00d0000f00d000000000000,Fake pad one,a:b0,x:b1,platform:Linux,";
  const std::string good2 = "03000000d00d0000f00e000000000000,Fake pad two,a:b0,x:b1";  // no platform: counts
  const std::string windows = "03000000d00d0000f00f000000000000,Fake pad three,a:b0,platform:Windows,";
  struct Case {
    const char* what;
    std::optional<std::string> text;  // none: no file at all
    int taken;
    std::string error;  // empty: none; otherwise a part of it
  } cases[] = {
      {"no file", std::nullopt, 0, ""},
      {"empty file", "", 0, ""},
      {"comments, blanks, other platforms", "# pads\n\n   \n" + windows + "\n", 0, ""},
      {"good lines", "# pads\n" + good1 + "\n" + good2 + "\n" + windows, 2, ""},
      {"CRLF and a last platform without comma", good1 + "\r\n" + good2 + ",platform:linux\r\n", 2, ""},
      {"a bad line among good ones", good1 + "\nnot a mapping\n" + good2 + "\n", 2, "line 2 is not a mapping"},
      {"short GUID", "0300,Fake,a:b0\n", 0, "line 1 is not a mapping"},
      {"GUID only", "03000000d00d0000f00d000000000000\n", 0, "line 1 is not a mapping"},
      {"no bindings", "03000000d00d0000f00d000000000000,Fake\n", 0, "line 1 is not a mapping"},
      {"several bad lines", "x\n" + good1 + "\ny\nz\n", 1, "line 1 is not a mapping (want a 32-digit GUID, a name "
                                                            "and bindings, separated by commas); 2 more bad lines"},
      {"binary junk", std::string("\x01\x02\0\xff,\xfe\n", 7) + good1, 1, "line 1 is not a mapping"},
  };
  for (const Case& c : cases) {
    MappingFile file;
    if (c.text) file.Write(*c.text);
    std::string error = "untouched";
    EXPECT_EQ(AddControllerMappings(file.Path(), &error), c.taken) << c.what;
    if (c.error.empty()) {
      EXPECT_EQ(error, "untouched") << c.what;
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
      EXPECT_NE(error.find(file.Path()), std::string::npos) << c.what << ": names the file";
      EXPECT_EQ(error.find('\n'), std::string::npos) << c.what << ": one line";
    }
  }

  MappingFile folder;
  std::string error;
  EXPECT_EQ(AddControllerMappings(folder.Dir(), &error), 0);
  EXPECT_NE(error.find("not a file"), std::string::npos) << error;
  EXPECT_EQ(AddControllerMappings(folder.Path(), nullptr), 0) << "no error wanted, none given";
}

// The shell played from the pad's reads alone: Start starts a game, the stick
// steers the ship 4 pixels a frame, A fires.
TEST_F(Controller, PadDrivesTheShell) {
  const auto pad = PlugPad();
  std::int64_t now = 1000;
  umain::TShell formShell(now, {});
  formShell.Start();
  umain::TForm1& form = formShell.Form();
  const auto pass = [&] {
    now += umain::kFrameIntervalMs;
    return formShell.Pass(now, Pass());
  };

  ASSERT_FALSE(pass().started);
  pad->Button(kStart, true);
  ASSERT_TRUE(pass().started);
  pad->Button(kStart, false);
  ASSERT_TRUE(pass().frame);
  stg::TJiki& ship = *form.engine()->jiki();

  struct Step {
    const char* what;
    Sint16 x, y;
    Uint8 hat;
    float dx, dy;
  } steps[] = {
      {"stick left", -32768, 0, SDL_HAT_CENTERED, -4, 0},
      {"stick right and down", 32767, 20000, SDL_HAT_CENTERED, 4, 4},
      {"stick barely off centre", 10000, -10000, SDL_HAT_CENTERED, 0, 0},
      {"D-pad up", 0, 0, SDL_HAT_UP, 0, -4},
  };
  for (const Step& s : steps) {
    pad->Axis(kLeftX, s.x);
    pad->Axis(kLeftY, s.y);
    pad->Hat(s.hat);
    const stg::TPointF before = ship.point();
    ASSERT_TRUE(pass().frame);
    EXPECT_EQ(ship.point().X - before.X, s.dx) << s.what;
    EXPECT_EQ(ship.point().Y - before.Y, s.dy) << s.what;
  }
  pad->Hat(SDL_HAT_CENTERED);

  pad->Button(kA, true);
  for (int frame = 1; frame <= 3; ++frame) {
    ASSERT_TRUE(pass().frame);
    EXPECT_EQ(ship.Shot(), frame);
  }
  pad->Button(kA, false);
  ASSERT_TRUE(pass().frame);
  EXPECT_EQ(ship.Shot(), 0);

  // Start pauses and resumes; Back leaves a paused game for the title.
  const int frame = form.GameFrame();
  pad->Button(kStart, true);
  EXPECT_TRUE(pass().pausedNow);
  pad->Button(kStart, false);
  EXPECT_TRUE(pass().paused);
  pad->Button(kStart, true);
  EXPECT_TRUE(pass().resumed);
  pad->Button(kStart, false);
  EXPECT_TRUE(pass().frame);
  EXPECT_EQ(form.GameFrame(), frame + 1);
  pad->Button(kStart, true);
  EXPECT_TRUE(pass().pausedNow);
  pad->Button(kStart, false);
  pad->Button(kBack, true);
  EXPECT_TRUE(pass().quit);
  EXPECT_EQ(form.engine(), nullptr);
}

}  // namespace

namespace {

// Settings kept in memory, for a shell with options.
class MemorySettings : public umain::TSettingsAccess {
 public:
  const umain::Settings& Current() const override { return s_; }
  void Change(const umain::Settings& now) override { s_ = now; }
  void Keep() override { ++kept_; }
  int Kept() const { return kept_; }

 private:
  umain::Settings s_;
  int kept_ = 0;
};

// The menus by the pad alone, from SDL's controller events to the screens:
// a game started with A, Start pauses, the D-pad chooses Options, A takes
// it, the D-pad turns the music down, B leaves the options, Start resumes;
// Y opens the options from the title.
TEST_F(Controller, TheMenusAnswerThePadAlone) {
  const auto pad = PlugPad();
  MemorySettings settings;
  std::int64_t now = 1000;
  umain::TShell shell(now, {nullptr, nullptr, nullptr, false, &settings});
  shell.Start();
  // A pass with `held` down on the pad and everything else let go.
  auto pass = [&](std::initializer_list<int> held, Uint8 hat = SDL_HAT_CENTERED) {
    for (int b = 0; b < kPadButtons; ++b) pad->Button(b, false);
    for (int b : held) pad->Button(b, true);
    pad->Hat(hat);
    now += 20;
    return shell.Pass(now, Pass());
  };
  ASSERT_TRUE(pass({kA}).started);
  pass({});
  ASSERT_TRUE(pass({kStart}).pausedNow);
  pass({});
  EXPECT_EQ(pass({}, SDL_HAT_DOWN).item, "options");
  pass({});
  EXPECT_EQ(pass({kA}).screen, "pause");
  EXPECT_EQ(shell.Top().Pausing(), true);
  pass({});
  pass({}, SDL_HAT_LEFT);
  EXPECT_EQ(settings.Current().audio.musicVolume, 60) << "the D-pad turns the music down a step";
  pass({});
  EXPECT_EQ(pass({kB}).item, "music_volume");
  EXPECT_EQ(settings.Kept(), 1) << "leaving the options keeps what changed";
  pass({});
  EXPECT_TRUE(pass({kStart}).resumed);
  EXPECT_TRUE(pass({}).frame);

  umain::TShell title(now, {nullptr, nullptr, nullptr, false, &settings});
  title.Start();
  now += 20;
  title.Pass(now, Pass());
  for (int b = 0; b < kPadButtons; ++b) pad->Button(b, false);
  pad->Button(kY, true);
  now += 20;
  title.Pass(now, Pass());
  now += 20;
  EXPECT_EQ(title.Pass(now, Pass()).screen, "options") << "Y opened the options from the title";
}

}  // namespace
