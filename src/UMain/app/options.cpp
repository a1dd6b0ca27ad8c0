/*
 * Turns the command line into an Options value, or throws a RunError whose status and text the
 * caller can end the run with. A table pairs each option name with a small function that checks
 * the value and stores it. The parse loop looks each word up there, refuses a setting given twice
 * and fetches the value before calling that function. Rules that span several options wait until
 * the whole line is read, so the order of the options does not matter to them. Text is stored as
 * given: no file is opened here.
 */
#include "UMain/app/options.h"

#include <charconv>

#include "platform/system/printable.h"

namespace umain {

namespace {

using plat::Quoted;

// Written by hand and not derived from the option table, so a new or changed row there needs its
// line here too. The --help row throws it whole with status 0; error messages only point to it.
constexpr const char* kUsage =
    "usage: skylance [--fullscreen] [--scale smooth|sharp|pixel] [--renderer software|gpu]\n"
    "                [--mute] [--config FILE] [--scores FILE] [--trace FILE|-] [--record FILE|-]\n"
    "                [--practice N]\n"
    "       skylance --replay FILE [window options]\n"
    "       skylance --verify FILE\n"
    "       skylance --headless [--input FILE|-] [--frames N] [--trace FILE|-] [--record FILE|-]\n"
    "                [--screenshot N:FILE.png]... [--audio FILE.wav] [--mute] [--attract]\n"
    "                [--draw-every-frame] [--config FILE] [--scores FILE] [--practice N]\n"
    "       skylance --help | --version\n"
    "\n"
    "In a window:\n"
    "  --fullscreen          start in borderless desktop fullscreen (F11 or Alt+Enter toggles)\n"
    "  --scale smooth|sharp|pixel\n"
    "                        smooth: fill the screen, filtered; sharp: fill it with crisp\n"
    "                        pixels; pixel: whole multiples only, black bands around\n"
    "  --renderer software|gpu\n"
    "                        who scales the picture: the CPU with Cairo (the default: quick\n"
    "                        to start, light everywhere) or SDL's GPU renderer (OpenGL)\n"
    "  --mute                start with music and effects off (M and N switch them)\n"
    "  --record FILE|-       write every pass as an input script that replays the run, with\n"
    "                        \"# check FRAME HASH\" state checks (headless too; - for\n"
    "                        standard output)\n"
    "  --replay FILE         watch a recording file (one --record made, or a kept replay) with\n"
    "                        \"Replay\" over it: Tab held plays it 4 times as fast, Escape\n"
    "                        ends it; then the title shows\n"
    "  --config FILE         the settings file (default $XDG_CONFIG_HOME/skylance/settings.toml);\n"
    "                        --verify and --replay read it and never write it\n"
    "  --scores FILE         the high-score table (default $XDG_DATA_HOME/skylance/scores.toml);\n"
    "                        practice scores go beside it, one table per stage\n"
    "                        (scores-practice-N.toml)\n"
    "  --practice N          play stage N (1, 2 or 3) from its start at once, as a practice,\n"
    "                        whether or not a full game has reached it (S on the title\n"
    "                        offers stage 1 and the stages reached); headless too. A\n"
    "                        recording of a practice says \"# practice N\" and plays back\n"
    "                        as one\n"
    "\n"
    "Headless:\n"
    "  --headless            run without a window on a clock that advances 20 ms per pass;\n"
    "                        no settings or score file is read or written unless named with\n"
    "                        --config or --scores\n"
    "  --input FILE|-        what the player does in each pass, one line per pass (- for\n"
    "                        standard input): the game's up down left right kp8 kp2 kp4 kp6\n"
    "                        space return; pause quit; the menus' menu_up menu_down menu_left\n"
    "                        menu_right confirm back menu_back options practice, key=SCANCODE\n"
    "                        (a key pressed to bind); music effects screenshot fullscreen, fast\n"
    "                        (held: a replay plays faster); the window's focus_lost (a game\n"
    "                        pauses) and close (a game ends as quit ends it, then the run);\n"
    "                        joy=X,Y,B, a leading N* repeats the line, a line whose first\n"
    "                        word starts with # is a comment; \"# check FRAME HASH\" lines,\n"
    "                        in frame order, are verified: the first that fails ends the\n"
    "                        run with status 3\n"
    "  --verify FILE         the same as --headless --input FILE, and says how many frames its\n"
    "                        checks covered (status 3 when none held); a kept replay's\n"
    "                        \"# score N\" is held to its replayed game\n"
    "  --frames N            stop after N passes (default: when the input ends)\n"
    "  --trace FILE|-        write one JSON line per pass (- for standard output)\n"
    "  --screenshot N:FILE   after pass N (0 = before the first) save the window picture as PNG\n"
    "  --audio FILE.wav      write what a player would hear, 20 ms a pass, as 16-bit PCM WAV\n"
    "  --attract             after 1500 idle title passes play the demo, as the window does\n"
    "                        after 30 s (trace \"state\":\"demo\"); any input ends it\n"
    "  --draw-every-frame    draw every frame in pixels; otherwise only frames a screenshot\n"
    "                        shows are (the game plays the same either way)\n"
    "\n"
    "  --help                show this text\n"
    "  --version             print the version and exit\n";

// A decimal count from 0 up to the largest long long, or nothing. The end pointer must reach the
// end of the string, so "12x" is refused although 12 was read from it. Too many digits come back
// as an error code and are refused too, as are a leading plus sign or space, which from_chars does
// not skip.
std::optional<long long> WholeNumber(const std::string& s) {
  long long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size() || v < 0) return std::nullopt;
  return v;
}

// One line says what is wrong; the whole text is a --help away.
RunError Bad(const std::string& why) { return RunError{2, why + " (see skylance --help)"}; }

// A file the run writes, refused when its name can only be a folder's: a
// table named "scores/" would put its practice tables at "scores/-practice-1".
std::string OutputFile(const char* option, const std::string& v) {
  // Only the part after the last slash is judged, by its text alone: "out/run.txt" passes, while
  // "out/", "." and "out/.." are refused. A lone "-" passes as well, because some options take it
  // for standard output; those that cannot are caught in CheckTogether.
  const std::size_t slash = v.rfind('/');
  const std::string_view last = slash == std::string::npos ? std::string_view(v) : std::string_view(v).substr(slash + 1);
  if (last.empty() || last == "." || last == "..") {
    throw Bad(std::string(option) + " needs a file, not the folder " + Quoted(v));
  }
  return v;
}

// One option: its name, the setting it gives (two options that give one
// setting are refused), whether it takes a value, and what it does.
struct OptionRow {
  std::string_view name;
  std::string_view setting;  // empty: may be given again (--screenshot)
  bool takesValue;
  // A plain function pointer, so the lambdas in the table must capture nothing; all they know
  // comes through the two arguments. It refuses a value by throwing RunError. For an option that
  // takes no value the string is empty.
  void (*apply)(Options& o, const std::string& value);
};

// The names must be unique, since the lookup stops at the first match. Rows act while the line is
// still being read, so --help throws before any later word is looked at, but an unknown option in
// front of it is reported instead.
constexpr OptionRow kOptions[] = {
    {"--help", "--help", false, [](Options&, const std::string&) { throw RunError{0, kUsage}; }},
    {"--version", "--version", false,
     [](Options&, const std::string&) { throw RunError{0, std::string("skylance ") + SKYLANCE_VERSION + "\n"}; }},
    {"--fullscreen", "--fullscreen", false, [](Options& o, const std::string&) { o.fullscreen = true; }},
    {"--scale", "--scale", true,
     [](Options& o, const std::string& v) {
       o.scale = ScaleNamed(v);
       if (!o.scale) throw Bad("bad value for --scale: " + Quoted(v) + " (want smooth, sharp or pixel)");
     }},
    {"--record", "--record", true, [](Options& o, const std::string& v) { o.record = OutputFile("--record", v); }},
    // --verify FILE is --headless --input FILE with a summary.
    {"--verify", "--input", true,
     [](Options& o, const std::string& v) {
       // Setting headless here lets --verify pass the later rule that --input needs --headless,
       // without the player naming it.
       o.headless = true;
       o.verify = true;
       o.input = v;
     }},
    {"--replay", "--replay", true, [](Options& o, const std::string& v) { o.replay = v; }},
    {"--practice", "--practice", true,
     [](Options& o, const std::string& v) {
       // Compared as whole strings, so "01" or "12" is refused and the next line can rely on a
       // single digit: "2" gives '2' - '0' = 2. The result is never 0, which Options keeps for no
       // practice.
       if (v != "1" && v != "2" && v != "3") throw Bad("bad value for --practice: " + Quoted(v) + " (want 1, 2 or 3)");
       o.practice = v[0] - '0';
     }},
    {"--attract", "--attract", false, [](Options& o, const std::string&) { o.attract = true; }},
    {"--audio", "--audio", true, [](Options& o, const std::string& v) { o.audio = OutputFile("--audio", v); }},
    {"--mute", "--mute", false, [](Options& o, const std::string&) { o.mute = true; }},
    {"--draw-every-frame", "--draw-every-frame", false, [](Options& o, const std::string&) { o.drawEveryFrame = true; }},
    {"--config", "--config", true, [](Options& o, const std::string& v) { o.config = OutputFile("--config", v); }},
    {"--scores", "--scores", true, [](Options& o, const std::string& v) { o.scores = OutputFile("--scores", v); }},
    {"--renderer", "--renderer", true,
     [](Options& o, const std::string& v) {
       if (v == "software") o.presenter = plat::Presenter::Software;
       else if (v == "gpu") o.presenter = plat::Presenter::Accelerated;
       else throw Bad("bad value for --renderer: " + Quoted(v) + " (want software or gpu)");
     }},
    {"--headless", "--headless", false, [](Options& o, const std::string&) { o.headless = true; }},
    {"--input", "--input", true, [](Options& o, const std::string& v) { o.input = v; }},
    {"--frames", "--frames", true,
     [](Options& o, const std::string& v) {
       // The test that follows asks whether a number was read, not whether it is nonzero, so
       // --frames 0 is accepted.
       o.frames = WholeNumber(v);
       if (!o.frames) throw Bad("bad value for --frames: " + Quoted(v));
     }},
    {"--trace", "--trace", true, [](Options& o, const std::string& v) { o.trace = OutputFile("--trace", v); }},
    {"--screenshot", "", true,
     [](Options& o, const std::string& v) {
       // Splits at the first colon, so the file name may hold more of them: "3:a:b.png" is pass 3
       // and the file "a:b.png".
       const auto colon = v.find(':');
       const auto n = colon == std::string::npos ? std::nullopt : WholeNumber(v.substr(0, colon));
       // The test of n has to come first: without a colon, colon is npos and colon + 1 would wrap
       // round to 0. For "5:" the colon is at 1 and the size is 2, so 2 >= 2 refuses the missing
       // file name.
       if (!n || colon + 1 >= v.size()) throw Bad("bad value for --screenshot: " + Quoted(v) + " (want N:FILE.png)");
       // A multimap entry, so one pass may be saved to several files.
       o.screenshots.emplace(*n, OutputFile("--screenshot", v.substr(colon + 1)));
     }},
};

// Exact match only: no shortened names and no "--name=value" form. The pointer leads into the
// constant table and stays valid for the whole run; null means the option is unknown.
const OptionRow* OptionNamed(std::string_view name) {
  for (const OptionRow& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// What the options say together: each was fine on its own.
void CheckTogether(const Options& o) {
  // Standard output carries at most one stream; the sound's header is
  // finished last, which a pipe cannot take.
  if (o.trace == "-" && o.record == "-") throw Bad("--trace - and --record - cannot both write to standard output");
  if (o.audio == "-") throw Bad("--audio needs a file (a WAV's sizes are written last), not -");
  // An option that was not given is an empty optional, which never equals "-", so it passes.
  // --input is left out of this list because it may read standard input.
  for (const auto& [option, path] : {std::pair{"--config", o.config}, std::pair{"--scores", o.scores},
                                     std::pair{"--replay", o.replay}}) {
    if (path == "-") throw Bad(std::string(option) + " needs a file, not -");
  }
  for (const auto& [pass, path] : o.screenshots) {
    if (path == "-") throw Bad("--screenshot needs a file, not -");
  }
  // These look at whether a value is present, so --frames 0 without --headless is refused as well.
  if (!o.headless && o.input) throw Bad("--input needs --headless");
  if (!o.headless && o.frames) throw Bad("--frames needs --headless");
  if (!o.headless && o.audio) throw Bad("--audio needs --headless");
  if (o.practice && o.replay) throw Bad("--practice and --replay cannot both start the run");
  // Also refuses --verify with --replay, since --verify has set headless by now.
  if (o.headless && o.replay) throw Bad("--replay is for the window; headless, --verify FILE plays a recording");
}

}  // namespace

Options ParseOptions(int argc, char** argv) {
  Options o;
  // Which option set each setting, so that a second one is refused rather
  // than silently taking its place.
  std::map<std::string_view, std::string> given;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const OptionRow* option = OptionNamed(a);
    if (!option) throw Bad("unknown option " + Quoted(a));
    if (!option->setting.empty()) {
      // emplace leaves an existing entry alone, so on a clash the iterator still gives the option
      // that came first. For "--verify a --input b" the key "--input" already holds "--verify",
      // and the message names both. The wording about the input fits because no other two rows
      // share a setting.
      const auto [it, fresh] = given.emplace(option->setting, a);
      if (!fresh) {
        throw Bad(it->second == a ? "option " + a + " is given twice"
                                  : "options " + it->second + " and " + a + " both name the input");
      }
    }
    std::string value;
    if (option->takesValue) {
      if (i + 1 >= argc) throw Bad("option " + plat::Printable(a) + " needs a value");
      // Takes the next word whatever it looks like and steps over it, so in "--input --mute" the
      // file is named "--mute" and the sound stays on.
      value = argv[++i];
      // No row that takes a value ever sees an empty one, so their functions need not check for
      // it.
      if (value.empty()) throw Bad("option " + a + " needs a value, not an empty one");
    }
    option->apply(o, value);
  }
  // Must follow the loop: in "--frames 5 --headless" the headless flag is not yet set when
  // --frames is read.
  CheckTogether(o);
  return o;
}

}  // namespace umain
