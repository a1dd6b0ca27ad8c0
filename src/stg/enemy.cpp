#include "stg/enemy.h"

#include <climits>

#include "stg/bullet.h"
#include "stg/form_img.h"
#include "stg/ring_table.h"
#include "stg/script_line.h"

namespace stg {

namespace {

// How scripts are named in reports.
std::string ReportName(const std::string& scriptName) { return "enemy script " + scriptName; }

// The script of an enemy that has none: nothing to run, like a line of an
// unknown word.
const std::shared_ptr<const TScript>& NoScript() {
  static const std::shared_ptr<const TScript> none = std::make_shared<const TScript>(TScript{ReportName(""), {}, {}, {}, {}});
  return none;
}

}  // namespace

TEnemy::TEnemy(TSprite* parent, int z) : TImgSprite(parent, z), FScript(NoScript()) {
  FImgD = &FormImg().img_bakufu;
  FWidth = FrameSize;
  FHeight = FrameSize;
  FName = "enemy1";
  Frc = {4, 4, 60, 60};  // every type sets its own (stg/catalogue.h)
  FHp = 10.0;
  FKind = KindEnemy;
  FScore = 100;
}

namespace {

// Faults are a property of the content, not of a frame: each is told once,
// when the script is built, however many enemies run it.
std::shared_ptr<const TScript> Told(TScript parsed) {
  auto script = std::make_shared<const TScript>(std::move(parsed));
  for (std::size_t i = 0; i < script->lines.size(); ++i) {
    if (script->lines[i].op == TOp::Bad) Reports().Line(*script, static_cast<int>(i), script->lines[i].fault);
  }
  return script;
}

}  // namespace

std::shared_ptr<const TScript> TEnemy::ParseScript(const std::string& scriptName, std::vector<std::string> lines) {
  return Told(stg::ParseScript(TDialect::Enemy, ReportName(scriptName), std::move(lines)));
}

std::shared_ptr<const TScript> TEnemy::ParseScript(const std::string& scriptName, const TScriptSection& section,
                                                   const std::string& source) {
  TScript parsed = stg::ParseScript(TDialect::Enemy, ReportName(scriptName), section.text);
  parsed.source = source;
  parsed.fileLines = section.fileLines;
  return Told(std::move(parsed));
}

void TEnemy::SetScript(const std::string& scriptName, std::span<const std::string> lines) {
  SetParsedScript(ParseScript(scriptName, std::vector<std::string>(lines.begin(), lines.end())));
}

void TEnemy::SetScript(const std::string& scriptName, std::initializer_list<const char*> lines) {
  SetParsedScript(ParseScript(scriptName, std::vector<std::string>(lines.begin(), lines.end())));
}

void TEnemy::SetParsedScript(std::shared_ptr<const TScript> script) {
  FScript = script ? std::move(script) : NoScript();
  FScount = 0;
  Fcount = 0;
}

void TEnemy::Advance() {
  if (FScount < static_cast<std::int32_t>(FScript->lines.size()) - 1) {
    ++FScount;
  } else {
    FScount = 0;
  }
}

template <class T>
void TEnemy::FireOne(const TScriptLine& line) {
  if (!FParent) return;
  T& b = TSprite::Create<T>(*FParent, DepthBullet);
  b.point() = {static_cast<float>(FPoint.X + FWidth / 2 + line.f[3]),
               static_cast<float>(FPoint.Y + FHeight / 2 + line.f[4])};
  b.MoveP() = {static_cast<float>(line.f[1]), static_cast<float>(line.f[2])};
}

void TEnemy::FireRing(const TScriptLine& line) {
  if (!FParent) return;
  // The count is 1..360 here (other counts never parse), so the step is
  // 1..360. Angles are 64-bit: a start angle near the top of 32 bits plus a
  // full turn must not wrap.
  constexpr std::int64_t kFullTurn = 360;  // degrees
  const std::int64_t step = kFullTurn / line.f[2];
  const std::int64_t limit = std::int64_t{line.f[0]} + kFullTurn;
  std::int64_t a = line.f[0];
  const std::int32_t speed = line.f[1];
  const TPointF at{static_cast<float>(FPoint.X + FWidth / 2 + line.f[3]),
                   static_cast<float>(FPoint.Y + FHeight / 2 + line.f[4])};
  // The angle moves on before each bullet takes it, and the ring closes with
  // the angle one step past the start plus a full turn: the first and the
  // last bullet share a heading.
  do {
    TBullett3& b = TSprite::Create<TBullett3>(*FParent, DepthBullet);
    b.point() = at;
    a += step;
    // (cos, sin) * speed from a table, not the platform's trigonometry, so
    // that a ring takes the same bits on every platform (stg/ring_table.h).
    b.MoveP() = RingVelocity(a, speed);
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
  // `script` dies with the enemy if nothing else shares it: a branch that
  // frees the enemy returns at once and reads nothing more.
  const std::vector<TScriptLine>& script = FScript->lines;
  const std::size_t lines = script.size();
  std::size_t ran = 0;
  for (;;) {
    if (FDead == DeadExploding && FDeadFrame >= FImgD->Count() - 1) {
      FDead = DeadFinished;
      Free();
      return;  // this enemy is gone
    }
    if (FDead == DeadExploding) return;  // no script while exploding
    if (lines == 0) return;              // no script: stands like an unknown word

    // FScount is always a line of the script: it starts at 0, Advance wraps
    // it, and a "g" outside the script never parses.
    const TScriptLine& line = script[static_cast<std::size_t>(FScount)];
    switch (line.op) {
      case TOp::Bad:
        // Reported when the script was built; does nothing and takes no
        // frame, so one bad line does not stall the enemy.
        Fcount = 0;
        Advance();
        break;
      case TOp::Jump:
        FScount = line.f[0];
        Fcount = 0;
        break;
      case TOp::Move:
        if (Fcount >= line.f[0]) {
          Fcount = 0;
          Advance();
          break;
        }
        FPoint.X = static_cast<float>(FPoint.X + static_cast<double>(line.f[1]));
        FPoint.Y = static_cast<float>(FPoint.Y + static_cast<double>(line.f[2]));
        if (!InLivingArea(FPoint)) {
          Free();
          return;  // this enemy is gone
        }
        ++Fcount;
        return;
      case TOp::Fire1:
      case TOp::Fire2:
      case TOp::Fire3:
        Fcount = 0;
        if (line.op == TOp::Fire1) {
          FireOne<TBullett>(line);
        } else if (line.op == TOp::Fire2) {
          FireOne<TBullett2>(line);
        } else {
          FireOne<TBullett3>(line);
        }
        Advance();
        break;
      case TOp::Ring:
        Fcount = 0;
        FireRing(line);
        Advance();
        break;
      case TOp::Stand:
        if (Fcount < line.f[0]) {
          ++Fcount;
          return;
        }
        Fcount = 0;
        Advance();
        break;
      case TOp::Unknown:
      case TOp::WaitFor:  // the stage script's words are unknown words here
      case TOp::WaitFrames:
      case TOp::Print:
      case TOp::Add:
      case TOp::ClearBullets:
      case TOp::Go:
        return;  // the enemy stays on this line
    }

    if (++ran > lines) {
      Reports().Script(*FScript, "a cycle of lines never takes a frame; each step stops after " +
                                          std::to_string(lines + 1) +
                                          " lines and goes on from there in the next frame");
      return;
    }
  }
}

void TEnemy::Animate() {
  TImgSprite::Animate();
  if (FDead == DeadAlive) {
    FShownOpacity = FHitting;
  } else {
    FShownOpacity = 1.0f;  // an explosion never flashes
    FShownFrame = FDeadFrame;
    if (FDeadFrame < INT_MAX) ++FDeadFrame;
  }
  FHitting = 1.0f;
}

void TEnemy::Draw(TCanvas& canvas) const {
  TImgSprite::Draw(canvas);
  const TRectF dst{FPoint.X, FPoint.Y, static_cast<float>(FPoint.X + FWidth), static_cast<float>(FPoint.Y + FHeight)};
  if (FDead == DeadAlive) {
    if (FImg) FImg->Draw(canvas, dst, 0, FShownOpacity);
  } else {
    FImgD->Draw(canvas, dst, FShownFrame, FShownOpacity);
  }
  if (ShowHitBoxes) OutlineHitBox(canvas);
}

}  // namespace stg
