// Faults from outside the game, each made to happen: a clock that jumps, a
// window shrunk to a pixel or one that cannot be made, signals that end the
// game, and the files it writes going to a full disk or a read-only folder.
#include <gtest/gtest.h>

#include <SDL.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "UMain/files/scores.h"
#include "UMain/files/screenshots.h"
#include "UMain/screens/screen.h"
#include "UMain/shell/form1.h"
#include "platform/system/files.h"
#include "platform/window/sdl_window.h"
#include "support/run_program.h"
#include "support/text_files.h"

namespace {

using testsupport::Slurp;
using testsupport::Lines;

namespace fs = std::filesystem;
using plat::InputSnapshot;
using plat::Action;
using plat::TBitmap;

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

bool Has(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

// How many lines of the file are whole (ended by a line break).
std::size_t WholeLines(const fs::path& p) {
  const std::string text = Slurp(p);
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A picture of noise: its PNG is about as large as its pixels.
TBitmap Noise(int size) {
  TBitmap p(size, size);
  std::uint32_t state = 12345;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      state = state * 1664525u + 1013904223u;
      p.Row(y)[x] = 0xFF000000u | (state >> 8);
    }
  }
  p.MarkDirty();
  return p;
}

// A picture whose four quarters differ, so a scaled copy shows where it went.
TBitmap Quarters(int size) {
  TBitmap p(size, size);
  const std::uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) p.Row(y)[x] = colours[(y >= size / 2) * 2 + (x >= size / 2)];
  }
  p.MarkDirty();
  return p;
}

// ---------------------------------------------------------------------------
// The clock

// The window's loop calls idle again at once whenever it ran nothing; a
// shell that made up lost time would run every missed frame in a burst.
TEST(FaultClock, AJumpForwardRunsOneFrameNotTheMissedOnes) {
  std::int64_t now = 5000;
  umain::TShell formShell(now, {});
  formShell.Start();
  umain::TForm1& form = formShell.Form();
  InputSnapshot fire;
  fire.Set(Action::Fire, true);
  now += 20;
  ASSERT_TRUE(formShell.Pass(now, fire).started);
  now += 20;
  ASSERT_TRUE(formShell.Pass(now, fire).frame);
  const int before = form.GameFrame();

  now += 10'000;
  int frames = 0;
  for (int call = 0; call < 600; ++call) frames += formShell.Pass(now, fire).frame ? 1 : 0;
  EXPECT_EQ(frames, 1);
  // The beat starts again from the jump.
  EXPECT_FALSE(formShell.Pass(now + 19, fire).done);
  EXPECT_TRUE(formShell.Pass(now + 20, fire).frame);
  EXPECT_EQ(form.GameFrame(), before + 2);
}

// ---------------------------------------------------------------------------
// The window, on SDL's dummy video driver: no display needed, and the window
// surface can be read back.

class DummyWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* was = std::getenv("SDL_VIDEODRIVER")) saved_ = was;
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  }
  void TearDown() override {
    if (saved_) ::setenv("SDL_VIDEODRIVER", saved_->c_str(), 1);
    else ::unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(SDL_WasInit(0), 0u) << "the window left SDL running";
  }
  static plat::WindowSetup Setup(plat::Presenter presenter) {
    plat::WindowSetup s;
    s.presenter = presenter;
    return s;
  }
  // The window the test made: the only one, and the first since SDL started.
  static SDL_Window* Sdl() { return SDL_GetWindowFromID(1); }
  static void Resize(plat::SdlWindow& w, int width, int height) {
    SDL_SetWindowSize(Sdl(), width, height);
    w.ProcessMessages();
  }
  // The window surface's pixel, as 0xRRGGBB.
  static std::uint32_t Shown(int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(Sdl());
    if (!s || x >= s->w || y >= s->h) return 0xDEADBEEF;
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch);
    return row[x] & 0xFFFFFFu;
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(DummyWindow, AConstructorThatFailsHalfwayLeavesNoSdlRunning) {
  plat::WindowSetup bad = Setup(plat::Presenter::Accelerated);
  bad.pictureSize = 0;  // no texture can be made for it, after the window and renderer were
  try {
    plat::SdlWindow window(bad);
    FAIL() << "a window for a 0 x 0 picture was made";
  } catch (const plat::PlatformError& e) {
    EXPECT_TRUE(Has(e.what(), "cannot create the frame texture")) << e.what();
    EXPECT_FALSE(Has(e.what(), "\n")) << e.what();
  }
  EXPECT_EQ(SDL_WasInit(0), 0u) << "SDL still runs after the failed start";
  // And a second start finds nothing left over.
  plat::SdlWindow window(Setup(plat::Presenter::Accelerated));
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), static_cast<Uint32>(SDL_INIT_VIDEO));
}

// A window squeezed to one pixel and given its size back shows the picture
// as before, with either presenter. SDL does not make a 0 x 0 window; one
// asked for gets a pixel.
TEST_F(DummyWindow, PresentCopesWithAOnePixelWindowAndComesBack) {
  const TBitmap picture = Quarters(640);
  for (plat::Presenter presenter : {plat::Presenter::Software, plat::Presenter::Accelerated}) {
    SCOPED_TRACE(presenter == plat::Presenter::Software ? "software" : "accelerated");
    testing::internal::CaptureStderr();
    {
      plat::SdlWindow window(Setup(presenter));
      window.ProcessMessages();
      window.Present(picture);
      EXPECT_EQ(Shown(80 + 10, 10), 0xFF0000u);
      for (auto [w, h] : {std::pair{1, 1}, std::pair{0, 0}, std::pair{1, 640}}) {
        Resize(window, w, h);
        window.Present(picture);
        window.Present(picture);
      }
      Resize(window, 800, 640);
      EXPECT_TRUE(window.NeedsRepaint());
      window.Present(picture);
      EXPECT_FALSE(window.NeedsRepaint());
      const struct {
        int x, y;
        std::uint32_t rgb;
      } points[] = {{40, 320, 0}, {760, 320, 0}, {80 + 10, 10, 0xFF0000}, {80 + 630, 10, 0x00FF00},
                    {80 + 10, 630, 0x0000FF}, {80 + 630, 630, 0xFFFF00}};
      for (const auto& p : points) EXPECT_EQ(Shown(p.x, p.y), p.rgb) << p.x << "," << p.y;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

// A picture of another size than the window was made for is one warning and
// is not shown; the accelerated presenter would read past its end.
TEST_F(DummyWindow, AWrongSizedPictureIsOneWarning) {
  for (plat::Presenter presenter : {plat::Presenter::Software, plat::Presenter::Accelerated}) {
    testing::internal::CaptureStderr();
    {
      plat::SdlWindow window(Setup(presenter));
      window.Present(Quarters(320));
      window.Present(TBitmap(640, 320));
      window.Present(Quarters(640));
      EXPECT_EQ(Shown(80 + 10, 10), 0xFF0000u) << "the right picture still shows";
    }
    const auto lines = Lines(testing::internal::GetCapturedStderr());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(Has(lines[0], "320 x 320 picture")) << lines[0];
  }
}

// A due time far off comes back after a short wait, whatever the clock did;
// one long past returns at once.
// What the window's events become: actions in the next pass's snapshot,
// each press seen once, and the key the keys screen may bind only when it
// is one key alone. Events are pushed as the window system would send them.
TEST_F(DummyWindow, EventsBecomeActionsAndOnlyAKeyAloneIsAKeyToBind) {
  struct Event {
    Uint32 type;  // SDL_KEYDOWN, SDL_KEYUP, or SDL_WINDOWEVENT with `code` its event
    int code;
    Uint16 mod = KMOD_NONE;
  };
  const struct {
    const char* what;
    std::vector<Event> events;
    std::vector<plat::Action> seen, unseen;
    int pressedKey;
  } cases[] = {
      {"Alt+F4, then the window closes",
       {{SDL_KEYDOWN, SDL_SCANCODE_LALT, KMOD_LALT}, {SDL_KEYDOWN, SDL_SCANCODE_F4, KMOD_LALT},
        {SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE}},
       {plat::Action::Close}, {plat::Action::FocusLost}, 0},
      {"Left Shift pressed and let go alone", {{SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT},
                                               {SDL_KEYUP, SDL_SCANCODE_LSHIFT}}, {}, {}, SDL_SCANCODE_LSHIFT},
      {"Alt+Enter is fullscreen, not confirm",
       {{SDL_KEYDOWN, SDL_SCANCODE_LALT, KMOD_LALT}, {SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT}},
       {plat::Action::Fullscreen}, {plat::Action::Confirm, plat::Action::Start}, 0},
      {"F11 tapped between passes", {{SDL_KEYDOWN, SDL_SCANCODE_F11}, {SDL_KEYUP, SDL_SCANCODE_F11}},
       {plat::Action::Fullscreen}, {plat::Action::Screenshot}, SDL_SCANCODE_F11},
      {"M, N and Escape tapped",
       {{SDL_KEYDOWN, SDL_SCANCODE_M}, {SDL_KEYUP, SDL_SCANCODE_M}, {SDL_KEYDOWN, SDL_SCANCODE_N},
        {SDL_KEYUP, SDL_SCANCODE_N}, {SDL_KEYDOWN, SDL_SCANCODE_ESCAPE}, {SDL_KEYUP, SDL_SCANCODE_ESCAPE}},
       {plat::Action::Music, plat::Action::Effects, plat::Action::Back, plat::Action::Pause}, {plat::Action::MenuBack},
       SDL_SCANCODE_ESCAPE},
      {"focus lost", {{SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST}}, {plat::Action::FocusLost}, {plat::Action::Close},
       0},
  };
  plat::SdlWindow window(Setup(plat::Presenter::Software));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Event& e : c.events) {
      SDL_Event ev{};
      ev.type = e.type;
      if (e.type == SDL_WINDOWEVENT) {
        ev.window.windowID = SDL_GetWindowID(Sdl());
        ev.window.event = static_cast<Uint8>(e.code);
      } else {
        ev.key.windowID = SDL_GetWindowID(Sdl());
        ev.key.state = e.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        ev.key.keysym.scancode = static_cast<SDL_Scancode>(e.code);
        ev.key.keysym.mod = e.mod;
      }
      ASSERT_EQ(SDL_PushEvent(&ev), 1);
    }
    window.ProcessMessages();
    const plat::InputSnapshot in = window.Input();
    for (plat::Action a : c.seen) EXPECT_TRUE(in.Held(a)) << static_cast<int>(a);
    for (plat::Action a : c.unseen) EXPECT_FALSE(in.Held(a)) << static_cast<int>(a);
    EXPECT_EQ(in.pressedKey, c.pressedKey);
    window.InputTaken();
    // Seen once: the next pass has none of it.
    window.ProcessMessages();
    const plat::InputSnapshot next = window.Input();
    EXPECT_EQ(next.actions & ~plat::kGameActionMask, 0u);
    EXPECT_EQ(next.pressedKey, 0);
    window.InputTaken();
  }
}

TEST_F(DummyWindow, WaitUntilNeverSleepsForAges) {
  plat::SdlWindow window(Setup(plat::Presenter::Software));
  window.ProcessMessages();
  const std::int64_t due = plat::SdlWindow::NowMs() + 3'600'000;
  window.WaitUntil(due);
  EXPECT_LT(plat::SdlWindow::NowMs(), due);
  window.WaitUntil(std::numeric_limits<std::int64_t>::max());
  window.WaitUntil(plat::SdlWindow::NowMs() - 10'000'000);
  window.WaitUntil(std::numeric_limits<std::int64_t>::min());
}

// ---------------------------------------------------------------------------
// The program: signals, and files it cannot write.

using testsupport::Outcome;
using testsupport::RunOptions;

class FaultProgram : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("skylance_faults_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Open to the unprivileged user some runs drop to.
    fs::permissions(dir, fs::perms::all);
  }
  void TearDown() override {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
      if (e.is_directory()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(dir, ec);
  }

  fs::path Put(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
  }
  // A folder the program cannot write in. Root writes anywhere, so a run
  // that needs one is made as the unprivileged user (RunOptions::asNobody).
  fs::path ReadOnlyFolder(const std::string& name) {
    fs::create_directories(dir / name);
    fs::permissions(dir / name, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    return dir / name;
  }

  // A run whose player files are the test's own, with no sound device; the
  // window's runs need no display either (SDL's dummy driver). SDL and the
  // window system keep allocations for the life of a window game; a
  // headless run is checked for leaks on its error paths too.
  RunOptions Options(bool headless, bool asNobody = false) const {
    RunOptions o;
    o.env = {headless ? "ASAN_OPTIONS=" : "ASAN_OPTIONS=detect_leaks=0", "ALSOFT_DRIVERS=null",
             "SDL_VIDEODRIVER=dummy", "XDG_CONFIG_HOME=" + (dir / "config").string(),
             "XDG_DATA_HOME=" + (dir / "data").string(), "HOME=" + dir.string()};
    o.unset = {"XDG_*"};
    o.asNobody = asNobody;
    return o;
  }

  // Whether a run as the unprivileged user can start the program: as root,
  // a build folder only root may enter would keep it out.
  static bool NobodyCanRun() {
    RunOptions nobody;
    nobody.asNobody = true;
    const Outcome r = testsupport::RunInChild(
        [] { return ::access(SKYLANCE_BIN, X_OK) == 0 ? "yes" : "no"; },
        nobody);
    return r.exited && r.status == 0 && r.out == "yes";
  }

  static bool Sanitized(const std::string& err) {
    return Has(err, "AddressSanitizer") || Has(err, "LeakSanitizer") || Has(err, "runtime error");
  }
};

// SIGTERM and SIGINT close the window game the way its close button does:
// status 0, the recording written whole at the end, nothing else said. A
// headless run keeps the default: the signal ends it where it stands, with
// every trace line it wrote complete.
TEST_F(FaultProgram, SignalsCloseTheWindowGameAndEndAHeadlessRun) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    const fs::path trace = dir / "window.jsonl", record = dir / "window.txt";
    fs::remove(trace);
    fs::remove(record);
    testsupport::TProgram game({"--trace", trace.string(), "--record", record.string()}, Options(false));
    if (!game.WaitFor([&] { return WholeLines(trace) >= 5; }, std::chrono::seconds(60))) {
      ::kill(game.Pid(), SIGKILL);
      FAIL() << "the window game ran no passes: " << game.Finish().err;
    }
    ::kill(game.Pid(), sig);
    const Outcome r = game.Finish();
    EXPECT_TRUE(r.exited) << "ended by signal " << r.status;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(Sanitized(r.err)) << r.err;
    EXPECT_TRUE(Has(Slurp(record), "# skylance ")) << "the recording was not written at the close";
    EXPECT_EQ(r.err, "");
  }

  // The run waits for its first input line; the title's first pass is not
  // traced before it. The signal comes once it stands in that read.
  RunOptions waiting = Options(true);
  waiting.inputOpen = true;
  testsupport::TProgram run({"--headless", "--input", "-", "--trace", (dir / "headless.jsonl").string()}, waiting);
  if (!run.WaitFor([&] { return testsupport::WaitsOnInput(run.Pid()); }, std::chrono::seconds(60))) {
    ::kill(run.Pid(), SIGKILL);
    FAIL() << "the headless run never waited for its input: " << run.Finish().err;
  }
  ::kill(run.Pid(), SIGTERM);
  const Outcome r = run.Finish();
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.status, SIGTERM);
  EXPECT_FALSE(Sanitized(r.err)) << r.err;
}

// Every file the game writes, sent where it cannot go: one line on standard
// error, status 1, and what stood there before is still there.
TEST_F(FaultProgram, OutputsThatCannotBeWrittenCostOneLineAndKeepWhatWasThere) {
  const fs::path ro = ReadOnlyFolder("readonly");
  // Made before the folder was closed: a file it already held.
  fs::permissions(ro, fs::perms::owner_all, fs::perm_options::add);
  const std::string old = "an earlier picture";
  std::ofstream(ro / "kept.png") << old;
  fs::permissions(ro, fs::perms::owner_write, fs::perm_options::remove);

  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool asNobody;
  } cases[] = {
      {"trace to a full disk", {"--headless", "--frames", "3", "--trace", "/dev/full"}, false},
      {"screenshot to a full disk", {"--headless", "--frames", "0", "--screenshot", "0:/dev/full"}, false},
      {"recording to a full disk", {"--headless", "--frames", "3", "--record", "/dev/full"}, false},
      {"sound to a full disk", {"--headless", "--frames", "3", "--audio", "/dev/full"}, false},
      {"trace in a read-only folder", {"--headless", "--frames", "3", "--trace", (ro / "t.jsonl").string()}, true},
      {"screenshot in a read-only folder",
       {"--headless", "--frames", "0", "--screenshot", "0:" + (ro / "s.png").string()}, true},
      {"recording in a read-only folder", {"--headless", "--frames", "3", "--record", (ro / "r.txt").string()}, true},
      {"sound in a read-only folder", {"--headless", "--frames", "3", "--audio", (ro / "a.wav").string()}, true},
      {"window trace to a full disk", {"--trace", "/dev/full"}, false},
  };
  const bool nobodyCanRun = NobodyCanRun();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.asNobody && !nobodyCanRun) {
      std::printf("skipped \"%s\": the unprivileged user cannot run %s\n", c.what, SKYLANCE_BIN);
      continue;
    }
    const bool headless = std::find(c.args.begin(), c.args.end(), "--headless") != c.args.end();
    const Outcome r = testsupport::RunProgram(c.args, Options(headless, c.asNobody));
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_TRUE(Has(r.err, "skylance: ")) << r.err;
    EXPECT_FALSE(Sanitized(r.err)) << r.err;
  }
  struct stat st {};
  ASSERT_EQ(::stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/full is no longer the device";
  EXPECT_EQ(Names(ro), std::set<std::string>{"kept.png"});
  EXPECT_EQ(Slurp(ro / "kept.png"), old);
}

// A disk that fills while a screenshot replaces an older one at the same
// name (a file-size limit makes it real, for root too): the old picture
// stays whole and nothing half-written is left beside it. Without the game
// ignoring SIGXFSZ the limit would kill it instead.
TEST_F(FaultProgram, AFullDiskMidScreenshotKeepsTheOldPicture) {
  const std::string old(64 * 1024, 'p');
  const fs::path shot = Put("shot.png", old);
  RunOptions limited = Options(true);
  limited.fileSizeLimit = 16 * 1024;
  const Outcome r = testsupport::RunProgram({"--headless", "--frames", "0", "--screenshot", "0:" + shot.string()}, limited);
  EXPECT_TRUE(r.exited) << "ended by signal " << r.status;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
  EXPECT_EQ(Slurp(shot), old);
  EXPECT_EQ(Names(dir), std::set<std::string>{"shot.png"});
}

// The screenshot key's picture, into a folder the game may not write or on
// a disk that fills: one line, no file, the folder's pictures untouched.
// Saved in a child of the test, which may drop root and limit its file size.
TEST_F(FaultProgram, ScreenshotKeyIntoAFolderThatWillNotTakeIt) {
  const fs::path ro = ReadOnlyFolder("pictures_ro");
  fs::create_directories(dir / "pictures_full");
  const std::string old = "an earlier picture";
  std::ofstream(dir / "pictures_full" / "kept.png") << old;
  fs::permissions(dir / "pictures_full", fs::perms::all);
  struct Case {
    const char* what;
    fs::path folder;
    bool asNobody;
    std::optional<rlim_t> limit;
    std::set<std::string> after;
  } cases[] = {
      {"read-only folder", ro, true, std::nullopt, {}},
      {"full disk", dir / "pictures_full", false, 64 * 1024, {"kept.png"}},
  };
  const TBitmap picture = Noise(640);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions limits;
    limits.asNobody = c.asNobody;
    limits.fileSizeLimit = c.limit;
    const Outcome r = testsupport::RunInChild(
        [&] { return umain::SaveScreenshot(picture, c.folder.string()) ? "saved" : "not saved"; }, limits);
    ASSERT_TRUE(r.exited && r.status == 0) << r.err;
    EXPECT_EQ(r.out, "not saved") << "a screenshot was said to be saved";
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_TRUE(Has(r.err, "no screenshot")) << r.err;
    EXPECT_EQ(Names(c.folder), c.after);
  }
  EXPECT_EQ(Slurp(dir / "pictures_full" / "kept.png"), old);
}

// A score table that cannot be written when the game ends (a file-size
// limit makes it real, for root too): said once, when the game ends, and
// the run ends with status 1 without saying it again.
TEST_F(FaultProgram, AScoreThatCannotBeWrittenIsSaidOnce) {
  const fs::path script = Put("in.txt", "2000* space\npause\nquit\n");
  const std::string table = (dir / "scores.toml").string();
  RunOptions limited = Options(true);
  limited.fileSizeLimit = 64;
  const Outcome r = testsupport::RunProgram({"--headless", "--input", script.string(), "--scores", table}, limited);
  EXPECT_TRUE(r.exited) << "ended by signal " << r.status;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
  EXPECT_TRUE(Has(r.err, "cannot write " + table + ": File too large")) << r.err;
  EXPECT_FALSE(Sanitized(r.err)) << r.err;
}

// Only a file is ever replaced: a device or a pipe at the path stays what it
// was, and the write is an error.
TEST_F(FaultProgram, AtomicWritesLeaveDevicesAndPipesAlone) {
  const fs::path pipe = dir / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(plat::WriteFileAtomically(pipe.string(), "text"), "cannot write " + pipe.string() + ": not a regular file");
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_EQ(Names(dir), std::set<std::string>{"pipe"});
}

}  // namespace
