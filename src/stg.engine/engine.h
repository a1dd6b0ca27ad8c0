#pragma once
// TEngine: one game. The root of the sprite tree (it owns every actor, the
// player ship included), the stage script, the score and the off-screen
// playfield in which each frame is composed. The shell calls its four frame
// operations once per frame, always in this order: DoSenario, DoMove,
// CalcCollision, DoDraw.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "stg/img_sprite.h"
#include "stg/jiki.h"

namespace stg {

using plat::TBitmap;

// "Score " and the score right-aligned in 9 characters (only the last 9
// digits of a longer score).
std::string ScoreText(std::int32_t score);

// Draws one scrolling layer of a 640 x 1280 picture that wraps top to bottom
// (row 1279 is followed by row 0); `line` is the picture row at the
// playfield's bottom edge and moves up by `step`, wrapping to 1279. `overlap`
// stretches the upper wrap piece down over the lower one.
void DrawScrollLayer(plat::TCanvas& c, const TBitmap& pic, float& line, float overlap, float step);

class TEngine : public TSprite {
 public:
  TEngine();
  ~TEngine() override;
  const char* ClassName() const override { return "TEngine"; }

  // Runs the stage script for this frame. Bad lines are reported once and
  // skipped; see the definition for the guard against endless chains.
  void DoSenario();
  // Append the blocks of enemy waves to the script; each is appended whole.
  void AddPattern1(std::vector<std::string>& stl);
  void AddPattern2(std::vector<std::string>& stl);
  void AddPattern3(std::vector<std::string>& stl);
  // Moves every child once; see the walk rules at its definition.
  void DoMove();
  // Resolves this frame's hits and adds to the score.
  void CalcCollision();
  // Composes the frame in the playfield and copies it into `bmp`, the 640 x
  // 640 window picture, over (0, 0, 639, 639).
  void DoDraw(TBitmap& bmp);

  // The first child, head of the list first, carrying exactly this name.
  TImgSprite* find(const std::string& findname) const;

  TJiki* jiki() const { return Fjiki; }
  std::vector<std::string>& Senario() { return FSenario; }
  int SCount() const { return FSCount; }
  std::int32_t Score() const { return FScore; }
  int WaitNowCount() const { return FWaitNowCount; }
  void setScore(std::int32_t s) { FScore = s; }
  const std::string& PrintString() const { return FPrintString; }
  // What a player should hear, collected since the shell last cleared it.
  TSoundEvents& Sounds() { return FSounds; }
  const TSoundEvents& Sounds() const { return FSounds; }
  void ReportSound(SoundEvent e) override { FSounds.Report(e); }
  // Whether DoDraw makes pixels. Without, it still takes every step of a
  // frame's drawing that the game's state depends on (scroll lines,
  // animation and explosion counters, the ship's end), so a run that looks
  // at no picture plays exactly the same game, many times faster.
  void SetDrawPixels(bool on) { FDrawPixels = on; }
  bool DrawPixels() const { return FDrawPixels; }
  float BackLine() const { return FBackLine; }
  void setBackLine(float v) { FBackLine = v; }
  float CloudLine() const { return FCloudLine; }
  void setCloudLine(float v) { FCloudLine = v; }
  const TBitmap& TmpBmp() const { return FTmpBmp; }

 private:
  // Destroys every enemy bullet (kind 3), nothing else.
  void ClearBullets();
  void BuildStages();
  // Parses the current line into Fs1..Fs6; false (reported) for a bad line.
  bool ReadSenario();
  bool DoSenarioSub();
  void NextSenarioLine();
  // Resolves a hit between outer sprite `a` and inner sprite `b`.
  void Resolve(TImgSprite& a, TImgSprite& b);
  // The hit-point exchange of one colliding pair.
  void Exchange(TImgSprite& a, TImgSprite& b);
  void ReportHit(const TImgSprite& s);
  void AddScore(std::int32_t points);

  // The current stage-script line, parsed.
  std::string Fs1;
  std::string Fs2;
  std::int32_t Fs3 = 0, Fs4 = 0, Fs5 = 0, Fs6 = 0;
  std::vector<std::string> FSenario;  // the stage script, one line per entry
  int FSCount = 0;                    // index of the current line
  int FWaitCount = 0;                 // length of the timed wait under way
  int FWaitNowCount = 0;              // frames counted of it; 0 when none
  std::string FPrintString;           // message line over the playfield
  TJiki* Fjiki = nullptr;             // the ship; owned through the child list
  std::int32_t FScore = 0;
  float FBackLine = 0.0f;   // backdrop row at the playfield's bottom edge
  float FCloudLine = 0.0f;  // same for the cloud layer
  TBitmap FTmpBmp;          // 640 x 640 playfield
  TSoundEvents FSounds;     // this frame's sound events, for the shell
  bool FDrawPixels = true;
};

}  // namespace stg
