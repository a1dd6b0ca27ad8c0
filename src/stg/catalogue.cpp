/*
 * Turns table rows into live actors, so enemy types differ by data instead of by class. The first
 * ActorTable call builds the rows, joins each to its script section by stage name and keeps the
 * result for the rest of the run. CreateActor searches the rows for that same name and hands the
 * match to TEnemy::Create, which writes it over the constructor's defaults.
 */
#include "stg/catalogue.h"

#include <map>

#include "platform/system/embedded.h"
#include "stg/script_file.h"

namespace stg {

namespace {

// Names the source in reports; the bytes themselves come from the embedded asset "enemies".
constexpr const char* kScriptFile = "assets/scripts/enemies.txt";

std::vector<TActorRow> BuildTable() {
  // Pointers to members, not to lists: building the table needs no picture holder, and Create
  // resolves them against FormImg().
  const auto teki1 = &TFormImg::img_teki1, teki2 = &TFormImg::img_teki2, teki3 = &TFormImg::img_teki3,
             teki4 = &TFormImg::img_teki4, teki5 = &TFormImg::img_teki5, pow = &TFormImg::Img_Pow;
  const TRectF box1{4, 4, 60, 60}, box2{8, 4, 55, 59}, box3{4, 4, 68, 68};
  constexpr double F = FrameSize;
  constexpr int E = DepthEnemy;
  // The TEnemy3 family's hit box reaches 4 pixels past its picture's right and
  // bottom edges; that is how it plays.
  // stage name, class, depth, FName, look, width, height, hit box, hp, score, kind
  return {
      {"enemy1", "TEnemy1", E, "enemy1", teki1, F, F, box1, 1.0, 100, KindEnemy},
      {"enemy1_0", "TEnemy1_0", E, "enemy1", teki1, F, F, box1, 1.0, 100, KindEnemy},
      {"enemy1_1", "TEnemy1_1", E, "enemy1", teki1, F, F, box1, 1.0, 100, KindEnemy},
      {"enemy1_2", "TEnemy1_2", E, "enemy1", teki1, F, F, box1, 1.0, 100, KindEnemy},
      {"enemy1_3", "TEnemy1_3", E, "enemy1", teki1, F, F, box1, 1.0, 100, KindEnemy},
      {"enemy2", "TEnemy2", E, "enemy2", teki2, F, F, box2, 4.0, 400, KindEnemy},
      {"enemy2_0", "TEnemy2_0", E, "enemy2", teki2, F, F, box2, 4.0, 400, KindEnemy},
      {"enemy2_1", "TEnemy2_1", E, "enemy2", teki2, F, F, box2, 4.0, 400, KindEnemy},
      {"enemy3", "TEnemy3", E, "enemy3", teki3, F, F, box3, 5.0, 500, KindEnemy},
      {"enemy3_0", "TEnemy3_0", E, "enemy3", teki3, F, F, box3, 5.0, 500, KindEnemy},
      {"enemy3_1", "TEnemy3_1", E, "enemy3", teki3, F, F, box3, 5.0, 500, KindEnemy},
      {"enemy4", "TEnemy4", E, "enemy4", teki4, F, F, box1, 40.0, 1000, KindEnemy},
      {"enemy4_0", "TEnemy4_0", E, "enemy4", teki4, F, F, box1, 40.0, 1000, KindEnemy},
      {"enemy4_1", "TEnemy4_1", E, "enemy4", teki4, F, F, box1, 40.0, 1000, KindEnemy},
      {"enemy5", "TEnemy5", E, "enemy5", teki5, 96, 128, {6, 8, 90, 120}, 200.0, 2000, KindEnemy},
      {"pow", "TPow", DepthItem, "pow", pow, F, F / 2, {2, 0, 62, 32}, 0.0, 100, KindItem},
  };
}

}  // namespace

const std::vector<TActorRow>& ActorTable() {
  // If this throws, the static stays uninitialised and the next call builds the table again.
  static const std::vector<TActorRow> table = [] {
    std::vector<TActorRow> rows = BuildTable();
    const auto bytes = plat::EmbeddedAsset("enemies");
    std::map<std::string, TScriptSection> sections;
    for (TScriptSection& s :
         ReadScriptFile(kScriptFile, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
      // emplace keeps the first section should a name repeat.
      sections.emplace(s.name, std::move(s));
    }
    // Every enemy of a kind runs the same lines: parse them once, not for
    // each enemy the stage script creates.
    for (TActorRow& r : rows) {
      // Looked up by stage name, not family name: "enemy2_0" needs a section of its own even
      // though its FName is "enemy2".
      const auto found = sections.find(r.stageName);
      if (found == sections.end()) {
        throw TScriptFileError(std::string(kScriptFile) + ": no section [" + r.stageName + "]");
      }
      r.script = TEnemy::ParseScript(r.stageName, found->second, kScriptFile);
    }
    return rows;
  }();
  return table;
}

TImgSprite* CreateActor(const std::string& name, TSprite& parent) {
  for (const TActorRow& r : ActorTable()) {
    if (name == r.stageName) return &TEnemy::Create(parent, r);
  }
  return nullptr;
}

TEnemy& TEnemy::Create(TSprite& parent, const TActorRow& row) {
  TEnemy& e = TSprite::Create<TEnemy>(parent, row.depth);
  e.FClassName = row.className;
  e.FName = row.name;
  e.FImg = &(FormImg().*row.look);
  e.FImgD = &FormImg().img_bakufu;
  e.FWidth = row.width;
  e.FHeight = row.height;
  e.Frc = row.rc;
  e.FHp = row.hp;
  e.FScore = row.score;
  e.FKind = row.kind;
  // The parsed script is shared with the row, while the line index and frame count belong to the
  // enemy and restart at 0 here.
  e.SetParsedScript(row.script);
  return e;
}

}  // namespace stg
