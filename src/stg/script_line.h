#pragma once
// The scripts' one front half. The stage script and the enemies' behaviour
// scripts share a line form: six fields split at every ":" (no quoting), a
// command word first, integers after it. Each script is parsed once into
// TScriptLine, whose opcode the two interpreters (TEngine::DoSenario,
// TEnemy::Move) switch on; nothing is split or converted while a game runs.
// TReports is where bad script content is told.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace stg {

// Splits at every ":"; k colons give k + 1 fields, adjacent ones an empty field.
std::vector<std::string> SplitFields(std::string_view line);

// Integer conversion of a script field: leading blanks (spaces only), an
// optional sign, decimal digits and nothing after them, within 32 signed bits.
// Nothing for anything else, including an empty or all-blank field. (Scripts
// carry no hexadecimal numbers, so none is accepted.)
std::optional<std::int32_t> StrToInt(std::string_view field);

// Removes characters of code 32 or below from both ends.
std::string Trim(std::string_view s);

// The two languages: the same line form, their own words and field meanings.
enum class TDialect : std::uint8_t {
  Stage,  // the engine's stage script: field 2 is text, fields 3 to 6 integers
  Enemy,  // an enemy's behaviour script: fields 2 to 6 are integers
};

// What a parsed line does. f[k] below is field k + 2.
enum class TOp : std::uint8_t {
  Bad,      // cannot run (see `fault`): does nothing and takes no frame
  Unknown,  // a word the dialect does not know: the stage script moves on,
            // an enemy stays on the line for good
  // The stage script.
  WaitFor,       // "wait" naming a sprite: hold while a child carries `arg`
  WaitFrames,    // "wait" with a blank name: hold for f[1] frames
  Print,         // "print": the message line becomes `arg`, untrimmed
  Add,           // "add": create the actor `arg` at (f[1], f[2])
  ClearBullets,  // "clbullet": destroy every enemy bullet
  Go,            // "go": line f[1] runs in the next frame
  // The enemy behaviour script.
  Move,   // "m": move by (f[1], f[2]) in each of f[0] frames
  Stand,  // "w": stand still for f[0] frames
  Fire1,  // "t1", "t2", "t3": one TBullett, TBullett2 or TBullett3 from the
  Fire2,  //   centre plus (f[3], f[4]) with step (f[1], f[2])
  Fire3,
  Ring,  // "t360": f[2] directions of TBullett3 at speed f[1], from angle f[0]
  Jump,  // "g": line f[0]
};

// One line of a script, parsed.
struct TScriptLine {
  TOp op = TOp::Bad;
  std::string arg;         // stage script: field 2 as text ("wait": trimmed)
  std::int32_t f[5] = {};  // fields 2 to 6 as integers; 0 where a field is text or did not convert
  std::string fault;       // what is wrong with a Bad line, as reported; empty otherwise
};

// A script: the lines as written (reports quote them) and the same parsed.
struct TScript {
  std::string name;                // what reports call it, e.g. "stage script"
  std::vector<std::string> text;   // line 0 first
  std::vector<TScriptLine> lines;  // text[i] parsed
  std::string source;              // the file it was read from, if any...
  std::vector<int> fileLines;      // ...and where each line stands there, from 1
};

// Parses one line of a script of `lineCount` lines (jump targets are checked
// against it). Total: any text gives a line, at worst a Bad one.
TScriptLine ParseLine(TDialect dialect, std::string_view text, std::size_t lineCount);
// Parses every line. Reports nothing: each interpreter tells faults when its
// own policy says so.
TScript ParseScript(TDialect dialect, std::string name, std::vector<std::string> text);

// Where bad script content is told: one line of text per fault (no newline),
// each fault once for the life of this object however often it is met, so a
// bad line that is met every frame is told the first time only.
class TReports {
 public:
  using Sink = std::function<void(std::string_view line)>;
  explicit TReports(Sink sink);
  TReports(const TReports&) = delete;
  TReports& operator=(const TReports&) = delete;

  // Line `line` of `script`: once per (script, line, text, why). A script
  // read from a file is told as "FILE:LINE: " first.
  void Line(const TScript& script, int line, const std::string& why);
  // A fault of `script` as a whole: once per (script, why). A script read
  // from a file is told as "FILE: " first.
  void Script(const TScript& script, const std::string& why);

  // Writes each line to standard error, "skylance: " first.
  static void ToStderr(std::string_view line);

 private:
  Sink sink_;
  std::set<std::tuple<std::string, int, std::string, std::string>> toldLines_;
  std::set<std::pair<std::string, std::string>> toldScripts_;
};

// The reports in force: the process's own, on standard error, unless a
// TScopedReports is alive.
TReports& Reports();

// Puts a fresh TReports with its own memory in force for its lifetime, then
// restores the one before; scopes nest and must end in reverse order. Tests
// catch reports with it, and a tool can silence them.
class TScopedReports {
 public:
  explicit TScopedReports(TReports::Sink sink);
  ~TScopedReports();
  TScopedReports(const TScopedReports&) = delete;
  TScopedReports& operator=(const TScopedReports&) = delete;

 private:
  TReports reports_;
  TReports* previous_;
};

}  // namespace stg
