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
// Scripts are parsed once, when they are built (stg/script_line.h), and
// shared by every enemy that runs them; fields 2 to 6 are decimal 32-bit
// integers (leading spaces and a sign allowed, no hexadecimal). A line that
// cannot run (fewer than six fields, a field that is not such an integer, a
// "g" outside the script, a "t360" count outside 1..360) is reported once
// when the script is built, and plays as a line that does nothing and takes
// no frame.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "stg/img_sprite.h"
#include "stg/script_file.h"
#include "stg/script_line.h"

namespace stg {

struct TActorRow;  // a row of the catalogue (stg/catalogue.h)

class TEnemy : public TImgSprite {
 public:
  // One step of the script. May free the enemy; the caller must then not
  // touch it. Final: lines that take no frame are run by a loop in here, which
  // stands for the step running itself again, and that is only the same thing
  // while no subclass changes the step.
  void Move(int ct) final;
  void Animate() override;
  void Draw(TCanvas& canvas) const override;
  const char* ClassName() const override { return FClassName; }

  // Creates the actor of a catalogue row (stg/catalogue.h) as a child of
  // `parent` at the row's depth, with the row's look, size, hit box, hit
  // points, score, kind, names and script.
  static TEnemy& Create(TSprite& parent, const TActorRow& row);

  const std::vector<std::string>& Senario() const { return FScript->text; }
  const std::vector<TScriptLine>& ParsedSenario() const { return FScript->lines; }
  // The name the script is reported under ("enemy script " and the
  // stage-script name of its class).
  const std::string& ScriptName() const { return FScript->name; }
  int SCount() const { return FScount; }
  int Count() const { return Fcount; }

  // Parses `lines` as a behaviour script and reports the lines that cannot
  // run under `scriptName`. The result can be shared by any number of enemies.
  static std::shared_ptr<const TScript> ParseScript(const std::string& scriptName, std::vector<std::string> lines);
  // The same for a section of the script file `source`, whose reports then
  // name the file and line.
  static std::shared_ptr<const TScript> ParseScript(const std::string& scriptName, const TScriptSection& section,
                                                    const std::string& source);

 protected:
  friend class TSprite;
  TEnemy(TSprite* parent, int z);

  // Replaces the script with `lines`, parses them and reports the lines that
  // cannot run under `scriptName`. Starts again at line 0.
  void SetScript(const std::string& scriptName, std::span<const std::string> lines);
  void SetScript(const std::string& scriptName, std::initializer_list<const char*> lines);
  // The same with a script already parsed by ParseScript.
  void SetParsedScript(std::shared_ptr<const TScript> script);

 private:
  void Advance();
  // Fires one bullet of type T from the centre plus (f[3], f[4]) of `line`.
  template <class T>
  void FireOne(const TScriptLine& line);
  void FireRing(const TScriptLine& line);

  const char* FClassName = "TEnemy";       // a catalogue row's class name
  std::shared_ptr<const TScript> FScript;  // never null; shared with the catalogue row
  std::int32_t FScount = 0;  // index of the current line
  std::int32_t Fcount = 0;   // frames counted on the current "m" or "w" line
};

}  // namespace stg
