#include "stg/enemy.h"

#include <climits>
#include <cmath>
#include <numbers>

#include "stg/bullet.h"
#include "stg/form_img.h"
#include "stg/script_line.h"

namespace stg {

namespace {

TEnemyLine ParseLine(const std::string& text, std::size_t lineCount) {
  TEnemyLine line;
  const std::vector<std::string> fields = SplitFields(text);
  if (fields.size() < 6) {
    line.fault = "fewer than six fields";
    return line;
  }
  line.word = fields[0];
  for (int k = 0; k < 5; ++k) {
    const std::string& field = fields[static_cast<std::size_t>(k) + 1];
    if (std::optional<std::int32_t> v = StrToInt(field)) {
      line.f[k] = *v;
    } else if (line.fault.empty()) {
      line.fault = "field " + std::to_string(k + 2) + " \"" + field + "\" is not a 32-bit integer";
    }
  }
  if (!line.fault.empty()) return line;
  // A jump outside the script, or a ring whose angle step is not positive
  // (a count of 0 divides by zero; a count over 360 or below 1 never ends the
  // ring), could not play at all.
  if (line.word == "g" && (line.f[0] < 0 || static_cast<std::size_t>(line.f[0]) >= lineCount)) {
    line.fault = "jump target " + std::to_string(line.f[0]) + " is not a line of the script (0.." +
                 std::to_string(static_cast<long long>(lineCount) - 1) + ")";
    return line;
  }
  if (line.word == "t360" && (line.f[2] < 1 || line.f[2] > 360)) {
    line.fault = "ring count " + std::to_string(line.f[2]) + " is outside 1..360";
    return line;
  }
  line.valid = true;
  return line;
}

// How scripts are named in reports.
std::string ReportName(const std::string& scriptName) { return "enemy script " + scriptName; }

}  // namespace

TEnemy::TEnemy(TSprite* parent, int z) : TImgSprite(parent, z) {
  FImgD = &FormImg().img_bakufu;
  FWidth = 64.0;
  FHeight = 64.0;
  FName = "enemy1";
  Frc = {4, 4, 60, 60};
  FHp = 10.0;
  FKind = 2;
  FScore = 100;
}

std::vector<TEnemyLine> TEnemy::ParseScript(const std::string& scriptName, std::span<const std::string> lines) {
  std::vector<TEnemyLine> parsed;
  parsed.reserve(lines.size());
  for (const std::string& text : lines) parsed.push_back(ParseLine(text, lines.size()));
  // Faults are a property of the content, not of a frame: each is told once
  // per process, however many enemies run the script.
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    if (parsed[i].valid) continue;
    ReportScriptLine(ReportName(scriptName), static_cast<int>(i), lines[i], parsed[i].fault + "; line skipped");
  }
  return parsed;
}

void TEnemy::SetScript(std::string scriptName, std::span<const std::string> lines) {
  std::vector<TEnemyLine> parsed = ParseScript(scriptName, lines);
  SetParsedScript(std::move(scriptName), lines, std::move(parsed));
}

void TEnemy::SetParsedScript(std::string scriptName, std::span<const std::string> lines,
                             std::vector<TEnemyLine> parsed) {
  FScriptName = std::move(scriptName);
  Fsenario.assign(lines.begin(), lines.end());
  FParsed = std::move(parsed);
  FScount = 0;
  Fcount = 0;
}

void TEnemy::SetScript(std::string scriptName, std::initializer_list<const char*> lines) {
  const std::vector<std::string> copy(lines.begin(), lines.end());
  SetScript(std::move(scriptName), copy);
}

void TEnemy::ParseSenario() {
  if (FParsed.empty()) {
    // No script: an enemy that does nothing, like a line of an unknown word.
    Fs1.clear();
    Fs2 = Fs3 = Fs4 = Fs5 = Fs6 = 0;
    FLineValid = true;
    return;
  }
  // FScount is always a line of the script: it starts at 0, Advance wraps it,
  // and a "g" outside the script never plays.
  const TEnemyLine& line = FParsed[static_cast<std::size_t>(FScount)];
  Fs1 = line.word;
  Fs2 = line.f[0];
  Fs3 = line.f[1];
  Fs4 = line.f[2];
  Fs5 = line.f[3];
  Fs6 = line.f[4];
  FLineValid = line.valid;
}

void TEnemy::Advance() {
  if (FScount < static_cast<std::int32_t>(Fsenario.size()) - 1) {
    ++FScount;
  } else {
    FScount = 0;
  }
}

template <class T>
void TEnemy::FireOne() {
  if (!FParent) return;
  T& b = TSprite::Create<T>(*FParent, 5);
  b.point() = {static_cast<float>(FPoint.X + FWidth / 2 + Fs5), static_cast<float>(FPoint.Y + FHeight / 2 + Fs6)};
  b.MoveP() = {static_cast<float>(Fs3), static_cast<float>(Fs4)};
}

void TEnemy::FireRing() {
  if (!FParent) return;
  // Fs4 is 1..360 here (other counts never play), so the step is 1..360.
  // Angles are 64-bit: a start angle near the top of 32 bits plus 360 must
  // not wrap.
  const std::int64_t step = 360 / Fs4;
  const std::int64_t limit = std::int64_t{Fs2} + 360;
  std::int64_t a = Fs2;
  const TPointF at{static_cast<float>(FPoint.X + FWidth / 2 + Fs5), static_cast<float>(FPoint.Y + FHeight / 2 + Fs6)};
  // The angle moves on before each bullet takes it, and the ring closes with
  // the angle one step past the start plus 360: the first and the last bullet
  // share a heading.
  do {
    TBullett3& b = TSprite::Create<TBullett3>(*FParent, 5);
    b.point() = at;
    a += step;
    const long double rad = static_cast<long double>(a) * std::numbers::pi_v<long double> / 180.0L;
    b.MoveP() = {static_cast<float>(std::cos(rad) * Fs3), static_cast<float>(std::sin(rad) * Fs3)};
  } while (a <= limit);
}

// A line that takes no frame hands the step on to the next line in the same
// frame; the loop below runs those lines one after the other. A step that
// terminates runs each line at most once, except the line it started on,
// which can finish and then, reached again, begin: at most (lines + 1) lines.
// A step that has run more lines than the script holds and still wants to go
// on is therefore in a cycle that takes no frame; it stops for this frame
// (reported once per script) and the next frame goes on from the line it
// stopped at.
void TEnemy::Move(int ct) {
  TImgSprite::Move(ct);
  const std::size_t lines = Fsenario.size();
  std::size_t ran = 0;
  for (;;) {
    ParseSenario();
    if (FDead == 1 && FDeadFrame >= FImgD->Count() - 1) {
      FDead = 2;
      Free();
      return;  // this enemy is gone
    }
    if (FDead == 1) return;  // exploding: no script

    if (!FLineValid) {
      // A line that cannot play (reported when the script was built) does
      // nothing and takes no frame, so one bad line does not stall the enemy.
      Fcount = 0;
      Advance();
    } else if (Fs1 == "g") {
      FScount = Fs2;
      Fcount = 0;
    } else if (Fs1 == "m") {
      if (Fcount >= Fs2) {
        Fcount = 0;
        Advance();
      } else {
        FPoint.X = static_cast<float>(FPoint.X + static_cast<double>(Fs3));
        FPoint.Y = static_cast<float>(FPoint.Y + static_cast<double>(Fs4));
        if (!InLivingArea(FPoint)) {
          Free();
          return;  // this enemy is gone
        }
        ++Fcount;
        return;
      }
    } else if (Fs1 == "t1" || Fs1 == "t2" || Fs1 == "t3") {
      Fcount = 0;
      if (Fs1 == "t1") {
        FireOne<TBullett>();
      } else if (Fs1 == "t2") {
        FireOne<TBullett2>();
      } else {
        FireOne<TBullett3>();
      }
      Advance();
    } else if (Fs1 == "t360") {
      Fcount = 0;
      FireRing();
      Advance();
    } else if (Fs1 == "w") {
      if (Fcount < Fs2) {
        ++Fcount;
        return;
      }
      Fcount = 0;
      Advance();
    } else {
      return;  // an unknown word: the enemy stays on this line
    }

    if (++ran > lines) {
      ReportScript(ReportName(FScriptName),
                   "a cycle of lines never takes a frame; each step stops after " + std::to_string(lines + 1) +
                       " lines and goes on from there in the next frame");
      return;
    }
  }
}

void TEnemy::Draw(TCanvas& canvas) {
  TImgSprite::Draw(canvas);
  const TRectF dst{FPoint.X, FPoint.Y, static_cast<float>(FPoint.X + FWidth), static_cast<float>(FPoint.Y + FHeight)};
  if (FDead == 0) {
    if (FImg) FImg->Draw(canvas, dst, 0, FHitting);
  } else {
    FImgD->Draw(canvas, dst, FDeadFrame, 1.0f);  // an explosion never flashes
    if (FDeadFrame < INT_MAX) ++FDeadFrame;
  }
  FHitting = 1.0f;
  if (ShowHitBoxes) OutlineHitBox(canvas);
}

}  // namespace stg
