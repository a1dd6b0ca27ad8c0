#pragma once
// TEngine: one game. The root of the sprite tree (it owns every actor, the
// player ship included), the stage script, the score and the off-screen
// playfield in which each frame is composed. The shell calls its frame
// operations once per frame, always in this order: DoSenario, DoMove,
// CalcCollision, DoAnimate. DoDraw composes the picture of the last frame
// whenever someone looks, as often as they look, and changes nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pictures/bitmap.h"
#include "platform/text/text_layout.h"
#include "stg/form_img.h"
#include "stg/img_sprite.h"
#include "stg/jiki.h"
#include "stg/script_line.h"

namespace stg {

using plat::TBitmap;

// The playfield: each frame is composed in the window picture, a square of
// this side, pixels, over (0, 0, PlayfieldEdge, PlayfieldEdge), so the last
// row and column of the window picture stay black. Layers are drawn up to
// the same edge.
inline constexpr int PlayfieldSize = 640;
inline constexpr float PlayfieldEdge = PlayfieldSize - 1;
// The last row of a scrolling layer's picture.
inline constexpr float LayerEdge = LayerHeight - 1;

// The scrolling layers: rows each moves up per frame, and how far the
// backdrop's upper wrap piece is stretched over the lower one.
inline constexpr float BackdropStep = 0.5f;
inline constexpr float BackdropOverlap = 0.5f;
inline constexpr float CloudStep = 2.0f;

// The head-up display over the playfield, playfield pixels.
namespace hud {
inline constexpr float ScoreWidth = 160;  // the score's box at the top-left,
inline constexpr float ScoreHeight = 20;  //   text right-aligned in it
inline constexpr float ScoreFontSize = 20;
inline constexpr plat::TAlphaColor Cyan = 0xFF00FFFF;  // the score and the bar
inline constexpr int BarLeft = 435;                    // the hit-point bar:
inline constexpr int BarTop = 5;                       //   from BarLeft, BarPerHitPoint
inline constexpr int BarBottom = 15;                   //   pixels long per hit point
inline constexpr int BarPerHitPoint = 20;
inline constexpr float BarOpacity = 0.7f;
inline constexpr float MessageFontSize = 30;              // the stage message, centred
inline constexpr plat::TAlphaColor MessageColor = 0xFFA52A2A;  //   on the playfield,
inline constexpr float MessageOutline = 3;                     //   in a pale outline: the red-brown
inline constexpr plat::TAlphaColor MessageOutlineColor = 0xFFFFF3E0;  // reads over any of the city
inline constexpr plat::TAlphaColor HudBacking = 0xFF000814;  // the score's and the bar's ground,
inline constexpr float HudBackingOpacity = 0.62f;            //   so the HUD reads apart from the play
inline constexpr plat::TAlphaColor HudFrame = 0xFF3A6EA5;
}  // namespace hud

// "Score " and the score right-aligned in 9 characters (only the last 9
// digits of a longer score).
std::string ScoreText(std::int32_t score);

// Draws one scrolling layer of a LayerWidth x LayerHeight picture that wraps
// top to bottom (row LayerEdge is followed by row 0); `line` is the picture
// row at the playfield's bottom edge. `overlap` stretches the upper wrap
// piece down over the lower one.
void DrawScrollLayer(plat::TCanvas& c, const TBitmap& pic, float line, float overlap);
// Whether DrawScrollLayer covers every pixel of the playfield wholly, so that
// nothing drawn under it shows: `pic` is opaque and its pieces at `line`
// leave no row partly covered.
bool ScrollLayerCovers(const TBitmap& pic, float line, float overlap);
// Moves a layer's line up by `step`, wrapping to LayerEdge.
void StepScrollLine(float& line, float step);

// A stage script, parsed: its lines, and the lines at which a stage begins.
struct TStageScript {
  TScript script;
  std::vector<bool> stageStart;  // per line
};

// Parses `lines` as a stage script whose stages begin at `stageStarts`
// (line indices; others are ignored). Any text is accepted: a line that
// cannot run is reported when it is reached, and does nothing.
std::shared_ptr<const TStageScript> ParseStageScript(std::vector<std::string> lines, std::vector<int> stageStarts = {});
// Reads a stage script from a script file (stg/script_file.h): its sections,
// in order, are the stages, one script; reports name `source` and the line.
// Throws TScriptFileError for a file that is not one.
std::shared_ptr<const TStageScript> ReadStageScript(const std::string& source, std::string_view text);
// The game's own three stages, from "assets/scripts/stages.txt", read once.
// A file that is not one is a broken installation: TScriptFileError.
const std::shared_ptr<const TStageScript>& BuiltInStageScript();

class TEngine : public TSprite {
 public:
  TEngine();
  ~TEngine() override;
  const char* ClassName() const override { return "TEngine"; }

  // Runs the stage script for this frame. Bad lines are reported once and
  // skipped; see the definition for the guard against endless chains.
  void DoSenario();
  // Moves every child once; see the walk rules at its definition.
  void DoMove();
  // Resolves this frame's hits and adds to the score.
  void CalcCollision();
  // The frame's last step, where its picture is fixed: the scroll lines move
  // on and every actor's Animate runs, which ends hit flashes and advances
  // explosion counters, so bullets and enemies reach their end in a later
  // DoMove and the ship's explosion ends the game here (its dead state
  // becomes DeadFinished).
  void DoAnimate();
  // Composes the picture of the last frame, as its DoAnimate fixed it, in
  // `bmp`, the PlayfieldSize-square window picture, over (0, 0,
  // PlayfieldEdge, PlayfieldEdge); every pixel there is drawn anew, none
  // outside it is touched. Changes nothing of the game.
  void DoDraw(TBitmap& bmp) const;

  // The first child, head of the list first, carrying exactly this name.
  TImgSprite* find(const std::string& findname) const;

  TJiki* jiki() const { return Fjiki; }
  // Replaces the stage script and starts it from line 0 with no wait under
  // way: `lines` parsed once here (see ParseStageScript), or a script parsed
  // before, which any number of engines can share.
  void SetSenario(std::vector<std::string> lines, std::vector<int> stageStarts = {});
  void SetSenario(std::shared_ptr<const TStageScript> script);
  // For a game that starts at stage `n` (from 1) rather than at line 0: the
  // script goes to that stage's first line, which runs in the next
  // DoSenario as if the stages before it had been played, so StageReached
  // counts it as stage `n`. Call it on a new engine, before its first
  // frame. False, and nothing changed, when the script has no stage `n`.
  bool StartAtStage(int n);
  // The stage script as written, line 0 first.
  const std::vector<std::string>& Senario() const { return FSenario->script.text; }
  // Stages begun in this game, counted on through the script's loops (4 is
  // the first stage again, after the third): 0 before the first stage's
  // first line has run.
  int StageReached() const { return FStage; }
  int SCount() const { return FSCount; }
  std::int32_t Score() const { return FScore; }
  int WaitNowCount() const { return FWaitNowCount; }
  void setScore(std::int32_t s) { FScore = s; }
  const std::string& PrintString() const { return FPrintString; }
  // What a player should hear, collected since the shell last cleared it.
  TSoundEvents& Sounds() { return FSounds; }
  const TSoundEvents& Sounds() const { return FSounds; }
  void ReportSound(SoundEvent e, float x = kSoundCentreX) override { FSounds.Report(e, x); }
  float BackLine() const { return FBackLine; }
  void setBackLine(float v) { FBackLine = v; }
  float CloudLine() const { return FCloudLine; }
  void setCloudLine(float v) { FCloudLine = v; }

 private:
  // Destroys every enemy bullet (KindEnemyBullet), nothing else.
  void ClearBullets();
  bool DoSenarioSub();
  void NextSenarioLine();
  // Resolves a hit between outer sprite `a` and inner sprite `b`.
  void Resolve(TImgSprite& a, TImgSprite& b);
  // The hit-point exchange of one colliding pair.
  void Exchange(TImgSprite& a, TImgSprite& b);
  void ReportHit(const TImgSprite& s);
  void AddScore(std::int32_t points);

  std::shared_ptr<const TStageScript> FSenario;  // never null; shared
  int FSCount = 0;                    // index of the current line
  bool FArrived = true;               // FSCount was set and its line has not run since
  int FStage = 0;                     // see StageReached
  int FWaitCount = 0;                 // length of the timed wait under way
  int FWaitNowCount = 0;              // frames counted of it; 0 when none
  std::string FPrintString;           // message line over the playfield
  TJiki* Fjiki = nullptr;             // the ship; owned through the child list
  std::int32_t FScore = 0;
  float FBackLine = 0.0f;   // backdrop row at the playfield's bottom edge
  float FCloudLine = 0.0f;  // same for the cloud layer
  float FShownBackLine = 0.0f;   // the lines the last frame's picture shows
  float FShownCloudLine = 0.0f;
  // The score's lettering, kept while it reads the same; drawing's own, no
  // part of the game.
  mutable plat::TTextPicture FScorePicture;
  mutable plat::TTextPicture FMessagePicture;  // the message's, likewise
  TSoundEvents FSounds;     // this frame's sound events, for the shell
};

}  // namespace stg
