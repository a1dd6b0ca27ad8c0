#include "stg/catalogue.h"

#include <initializer_list>
#include <stdexcept>

namespace stg {

namespace {

using Lines = std::vector<std::string>;

Lines Repeat(int times, std::initializer_list<const char*> block) {
  Lines out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), block.begin(), block.end());
  return out;
}

Lines Join(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The large enemy's rings. A: nine rings of 11 bullets, the start angle
// turning by 5 degrees, 40 frames apart. B: six rings of 5 bullets at 0, 30,
// 60 degrees, twice, 10 frames apart. The blanks in " 0" and " 5" are part of
// the lines.
Lines BlockA() {
  return {"t360: 0:1:10:-8:0", "w:40:0:0:0:0", "t360: 5:1:10:-8:0", "w:40:0:0:0:0", "t360:10:1:10:-8:0",
          "w:40:0:0:0:0",      "t360:15:1:10:-8:0", "w:40:0:0:0:0", "t360:20:1:10:-8:0", "w:40:0:0:0:0",
          "t360:25:1:10:-8:0", "w:40:0:0:0:0",      "t360:30:1:10:-8:0", "w:40:0:0:0:0", "t360:35:1:10:-8:0",
          "w:40:0:0:0:0",      "t360:40:1:10:-8:0", "w:40:0:0:0:0"};
}

Lines BlockB() {
  return Repeat(2, {"t360:0:1:4:-8:0", "w:10:0:0:0:0", "t360:30:1:4:-8:0", "w:10:0:0:0:0", "t360:60:1:4:-8:0",
                    "w:10:0:0:0:0"});
}

// Lines 0-77: enter, then a square course (down, left, up, right) with rings
// at the corners, looping from line 1.
Lines Enemy5Script() {
  return Join({{"m:50:0:2:0:0"}, BlockA(), {"m:100:0:1:0:0"}, BlockB(), {"m:100:-1:0:0:0"}, BlockB(),
               {"m:100:0:-1:0:0"}, BlockA(), {"m:100:1:0:0:0"}, BlockB(), {"g:1:0:0:0:0"}});
}

// The armoured file of the third stage: five pairs of shots with a drift of
// `drift` between them, a short climb, then the drift `back` for 200 frames.
// The lines after the "g" never run; `tail` keeps them as they are.
Lines Enemy4Script(const char* drift, const char* back, std::initializer_list<const char*> tail) {
  return Join({{"m:30:0:6:0:0", "m:30:0:1:0:0"}, Repeat(4, {"t1:0:0:4:10:0", "t1:0:0:4:-30:0", drift}),
               {"t1:0:0:4:10:0", "t1:0:0:4:-30:0", "m:20:0:-2:0:0"}, Repeat(4, {back}), {"g:1:0:0:0:0"},
               Lines(tail.begin(), tail.end())});
}

template <class T>
TImgSprite& Make(TSprite& parent, int z) {
  return TSprite::Create<T>(parent, z);
}

std::vector<TActorRow> BuildTable() {
  const auto teki1 = &TFormImg::img_teki1, teki2 = &TFormImg::img_teki2, teki3 = &TFormImg::img_teki3,
             teki4 = &TFormImg::img_teki4, teki5 = &TFormImg::img_teki5, pow = &TFormImg::Img_Pow;
  const TRectF box1{4, 4, 60, 60}, box2{8, 4, 55, 59}, box3{4, 4, 68, 68};
  constexpr double F = FrameSize;
  // The TEnemy3 family's hit box reaches 4 pixels past its picture's right and
  // bottom edges; that is how it plays.
  // stage name, depth, class, FName, look, width, height, hit box, hp, score, kind, script
  return {
      {"enemy1", DepthEnemy, &Make<TEnemy1>, "enemy1", teki1, F, F, box1, 1.0, 100, KindEnemy,
       {"m:150:0:2:0:0", "t1:0:0:4:-8:16", "w:30:0:0:0:0", "m:999:0:-2:0:0", "g:0:0:0:0:0"}},
      {"enemy1_0", DepthEnemy, &Make<TEnemy1_0>, "enemy1", teki1, F, F, box1, 1.0, 100, KindEnemy,
       {"m:150:0:2:0:0", "t1:0:0:4:-8:16", "m:30:-2:0:0:0", "m:999:0:-2:0:0", "g:0:0:0:0:0"}},
      {"enemy1_1", DepthEnemy, &Make<TEnemy1_1>, "enemy1", teki1, F, F, box1, 1.0, 100, KindEnemy,
       {"m:150:0:2:0:0", "t1:0:0:4:-8:16", "m:30:2:0:0:0", "m:999:0:-2:0:0", "g:0:0:0:0:0"}},
      {"enemy1_2", DepthEnemy, &Make<TEnemy1_2>, "enemy1", teki1, F, F, box1, 1.0, 100, KindEnemy,
       {"m:100:1:2:0:0", "t1:0:0:4:-8:16", "m:999:2:0:0:0", "g:0:0:0:0:0"}},
      {"enemy1_3", DepthEnemy, &Make<TEnemy1_3>, "enemy1", teki1, F, F, box1, 1.0, 100, KindEnemy,
       {"m:100:-1:2:0:0", "t1:0:0:4:-8:16", "m:999:-2:0:0:0", "g:0:0:0:0:0"}},
      {"enemy2", DepthEnemy, &Make<TEnemy2>, "enemy2", teki2, F, F, box2, 4.0, 400, KindEnemy,
       {"m:120:0:1:0:0", "t2:0:0:3:-8:0", "g:0:0:0:0:0"}},
      {"enemy2_0", DepthEnemy, &Make<TEnemy2_0>, "enemy2", teki2, F, F, box2, 4.0, 400, KindEnemy,
       {"m:60:0:2:0:0", "t2:0:0:3:-8:0", "m:50:1:2:0:0", "m:40:0:2:0:0", "g:1:0:0:0:0"}},
      {"enemy2_1", DepthEnemy, &Make<TEnemy2_1>, "enemy2", teki2, F, F, box2, 4.0, 400, KindEnemy,
       {"m:60:0:2:0:0", "t2:0:0:3:-8:0", "m:50:-1:2:0:0", "m:40:0:2:0:0", "g:1:0:0:0:0"}},
      {"enemy3", DepthEnemy, &Make<TEnemy3>, "enemy3", teki3, F, F, box3, 5.0, 500, KindEnemy,
       {"m:30:0:1:0:0", "t1:0:0:4:20:0", "t1:0:0:4:-20:0", "t1:0:0:-4:-20:0", "g:0:0:0:0:0"}},
      {"enemy3_0", DepthEnemy, &Make<TEnemy3_0>, "enemy3", teki3, F, F, box3, 5.0, 500, KindEnemy,
       {"m:30:0:2:0:0", "t2:0:0:6:-8:0", "w:30:0:0:0:0", "t2:0:0:6:-8:0", "w:30:0:0:0:0", "m:60:-2:0:0:0",
        "t2:0:0:6:-8:0", "g:5:0:0:0:0"}},
      {"enemy3_1", DepthEnemy, &Make<TEnemy3_1>, "enemy3", teki3, F, F, box3, 5.0, 500, KindEnemy,
       {"m:30:0:2:0:0", "t2:0:0:6:-8:0", "w:30:0:0:0:0", "t2:0:0:6:-8:0", "w:30:0:0:0:0", "m:60:2:0:0:0",
        "t2:0:0:6:-8:0", "g:5:0:0:0:0"}},
      {"enemy4", DepthEnemy, &Make<TEnemy4>, "enemy4", teki4, F, F, box1, 40.0, 1000, KindEnemy,
       {"m:30:0:1:0:0", "t1:0:0:4:20:0", "t1:0:0:4:-20:0", "t1:0:0:-4:-20:0", "g:0:0:0:0:0"}},
      {"enemy4_0", DepthEnemy, &Make<TEnemy4_0>, "enemy4", teki4, F, F, box1, 40.0, 1000, KindEnemy,
       Enemy4Script("m:50:1:0:0:0", "m:50:-1:0:0:0", {"w:30:0:2:0:0", "g:0:0:0:0:0"})},
      {"enemy4_1", DepthEnemy, &Make<TEnemy4_1>, "enemy4", teki4, F, F, box1, 40.0, 1000, KindEnemy,
       Enemy4Script("m:50:-1:0:0:0", "m:50:1:0:0:0", {"w:30:0:2:0:0"})},
      {"enemy5", DepthEnemy, &Make<TEnemy5>, "enemy5", teki5, 96, 128, {6, 8, 90, 120}, 200.0, 2000, KindEnemy,
       Enemy5Script()},
      {"pow", DepthItem, &Make<TPow>, "pow", pow, F, F / 2, {2, 0, 62, 32}, 0.0, 100, KindItem, {"m:1000:0:1:0:0"}},
  };
}

const TActorRow& Row(std::string_view stageName) {
  for (const TActorRow& r : ActorTable()) {
    if (r.stageName == stageName) return r;
  }
  throw std::logic_error("no catalogue row \"" + std::string(stageName) + "\"");
}

}  // namespace

const std::vector<TActorRow>& ActorTable() {
  static const std::vector<TActorRow> table = [] {
    std::vector<TActorRow> rows = BuildTable();
    // Every enemy of a kind runs the same lines: parse them once, not for
    // each enemy the stage script creates.
    for (TActorRow& r : rows) r.parsed = TEnemy::ParseScript(r.stageName, r.script);
    return rows;
  }();
  return table;
}

TImgSprite* CreateActor(const std::string& name, TSprite& parent) {
  for (const TActorRow& r : ActorTable()) {
    if (name == r.stageName) return &r.create(parent, r.depth);
  }
  return nullptr;
}

void TEnemy::Apply(const TActorRow& row) {
  FName = row.name;
  FImg = &(FormImg().*row.look);
  FImgD = &FormImg().img_bakufu;
  FWidth = row.width;
  FHeight = row.height;
  Frc = row.rc;
  FHp = row.hp;
  FScore = row.score;
  FKind = row.kind;
  SetParsedScript(row.parsed);
}

// Each class takes its own row whole; a variant's row replaces everything its
// family's constructor set, the script included.
TEnemy1::TEnemy1(TSprite* parent, int z) : TEnemy(parent, z) { Apply(Row("enemy1")); }
TEnemy1_0::TEnemy1_0(TSprite* parent, int z) : TEnemy1(parent, z) { Apply(Row("enemy1_0")); }
TEnemy1_1::TEnemy1_1(TSprite* parent, int z) : TEnemy1(parent, z) { Apply(Row("enemy1_1")); }
TEnemy1_2::TEnemy1_2(TSprite* parent, int z) : TEnemy1(parent, z) { Apply(Row("enemy1_2")); }
TEnemy1_3::TEnemy1_3(TSprite* parent, int z) : TEnemy1(parent, z) { Apply(Row("enemy1_3")); }
TEnemy2::TEnemy2(TSprite* parent, int z) : TEnemy(parent, z) { Apply(Row("enemy2")); }
TEnemy2_0::TEnemy2_0(TSprite* parent, int z) : TEnemy2(parent, z) { Apply(Row("enemy2_0")); }
TEnemy2_1::TEnemy2_1(TSprite* parent, int z) : TEnemy2(parent, z) { Apply(Row("enemy2_1")); }
TEnemy3::TEnemy3(TSprite* parent, int z) : TEnemy(parent, z) { Apply(Row("enemy3")); }
TEnemy3_0::TEnemy3_0(TSprite* parent, int z) : TEnemy3(parent, z) { Apply(Row("enemy3_0")); }
TEnemy3_1::TEnemy3_1(TSprite* parent, int z) : TEnemy3(parent, z) { Apply(Row("enemy3_1")); }
TEnemy4::TEnemy4(TSprite* parent, int z) : TEnemy(parent, z) { Apply(Row("enemy4")); }
TEnemy4_0::TEnemy4_0(TSprite* parent, int z) : TEnemy4(parent, z) { Apply(Row("enemy4_0")); }
TEnemy4_1::TEnemy4_1(TSprite* parent, int z) : TEnemy4(parent, z) { Apply(Row("enemy4_1")); }
TEnemy5::TEnemy5(TSprite* parent, int z) : TEnemy(parent, z) { Apply(Row("enemy5")); }
TPow::TPow(TSprite* parent, int z) : TEnemy(parent, z) { Apply(Row("pow")); }

}  // namespace stg
