#pragma once
// TEnemy: the base of every scripted actor (the enemies and the power-up
// item). Each owns a behaviour script of six-field lines, "word:a:b:c:d:e",
// and its move step runs that script one line at a time: move or wait for a
// number of frames, fire one bullet or a ring of bullets, jump to a line.
//
//   "m:n:dx:dy:_:_"       move by (dx, dy) in each of n frames; frees the
//                         enemy once its point leaves the living area
//   "w:n:_:_:_:_"         stand still for n frames
//   "t1|t2|t3:_:vx:vy:ox:oy"  fire one TBullett / TBullett2 / TBullett3 from
//                         the centre plus (ox, oy) with step (vx, vy)
//   "t360:a:v:n:ox:oy"    fire a ring of TBullett3 at speed v, n directions,
//                         starting one step after angle a (degrees, clockwise
//                         on screen, 0 pointing right)
//   "g:i:_:_:_:_"         jump to line i (lines count from 0)
//   any other word        nothing; the enemy stays on that line for good
//
// "m" and "w" with a count n >= 1 take n frames; every other line, and "m" or
// "w" with n <= 0, takes none: the next line runs in the same frame. After the
// last line the script starts again at line 0.
//
// Scripts are parsed once, when they are built; fields 2 to 6 are decimal
// 32-bit integers (stg/script_line.h: leading spaces and a sign allowed, no
// hexadecimal). A line that cannot run (fewer than six fields, a field that is
// not such an integer, a "g" outside the script, a "t360" count outside
// 1..360) is reported on standard error once per process when the script is
// built, and plays as a line that does nothing and takes no frame.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "stg/img_sprite.h"

namespace stg {

// One line of a behaviour script, parsed.
struct TEnemyLine {
  std::string word;            // field 1, compared whole and case-sensitively
  std::int32_t f[5] = {};      // fields 2 to 6; 0 where a field did not convert
  bool valid = false;          // false: the line plays as a no-op (see above)
  std::string fault;           // why not, for the report; empty when valid
};

struct TActorRow;  // a row of the catalogue (stg/catalogue.h)

class TEnemy : public TImgSprite {
 public:
  // One step of the script. May free the enemy; the caller must then not
  // touch it. Final: lines that take no frame are run by a loop in here, which
  // stands for the step running itself again, and that is only the same thing
  // while no subclass changes the step.
  void Move(int ct) final;
  void Draw(TCanvas& canvas) override;
  const char* ClassName() const override { return "TEnemy"; }

  const std::vector<std::string>& Senario() const { return Fsenario; }
  const std::vector<TEnemyLine>& ParsedSenario() const { return FParsed; }
  // The name the script is reported under (the stage-script name of its class).
  const std::string& ScriptName() const { return FScriptName; }
  int SCount() const { return FScount; }
  int Count() const { return Fcount; }

  // Parses `lines` and reports, once per process, the lines that cannot run
  // under `scriptName`.
  static std::vector<TEnemyLine> ParseScript(const std::string& scriptName, std::span<const std::string> lines);

 protected:
  friend class TSprite;
  TEnemy(TSprite* parent, int z);

  // Replaces the script with `lines`, parses them and reports the lines that
  // cannot run under `scriptName`. Starts again at line 0.
  void SetScript(std::string scriptName, std::span<const std::string> lines);
  void SetScript(std::string scriptName, std::initializer_list<const char*> lines);
  // The same with lines already parsed by ParseScript.
  void SetParsedScript(std::string scriptName, std::span<const std::string> lines, std::vector<TEnemyLine> parsed);
  // Takes the look, size, hit box, hit points, score, kind, name and script of
  // a catalogue row (defined with the catalogue).
  void Apply(const TActorRow& row);

 private:
  void ParseSenario();
  void Advance();
  // Fires one bullet of type T from the centre plus (Fs5, Fs6).
  template <class T>
  void FireOne();
  void FireRing();

  std::vector<std::string> Fsenario;  // the script, line 0 first
  std::vector<TEnemyLine> FParsed;    // the same lines, parsed
  std::string FScriptName;
  // The current line, reloaded at the start of every step.
  std::string Fs1;
  std::int32_t Fs2 = 0, Fs3 = 0, Fs4 = 0, Fs5 = 0, Fs6 = 0;
  bool FLineValid = false;
  std::int32_t FScount = 0;  // index of the current line
  std::int32_t Fcount = 0;   // frames counted on the current "m" or "w" line
};

}  // namespace stg
