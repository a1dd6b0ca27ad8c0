#pragma once
// The catalogue: the five enemy types, their variants and the power-up item.
// The classes differ only in the data of their row in the catalogue table:
// look, size, hit box, hit points, score, kind, name and behaviour script.
// A variant carries its family's name (so "enemy2_0" is named "enemy2"): the
// stage script's waits look actors up by name and must see the whole family.
#include <memory>
#include <string>
#include <vector>

#include "stg/enemy.h"
#include "stg/form_img.h"

namespace stg {

// One row of the catalogue table.
struct TActorRow {
  const char* stageName;  // the name the stage script's "add" uses
  int depth;              // depth the actor is created with
  TImgSprite& (*create)(TSprite& parent, int z);
  const char* name;                    // FName
  TCustomImageList TFormImg::*look;    // FImg, a list of the image holder
  double width, height;                // frame size
  TRectF rc;                           // hit box relative to the point
  double hp;
  int score;
  int kind;
  std::vector<std::string> script;
  std::shared_ptr<const TScript> parsed = {};  // `script` parsed once, when the table is built
};

// Every row, in stage-script table order.
const std::vector<TActorRow>& ActorTable();

// Creates the actor the stage script calls `name` (compared whole,
// case-sensitively, untrimmed) as a child of `parent` at its depth, and
// returns it; the caller places it. nullptr, and nothing created, for any
// other name.
TImgSprite* CreateActor(const std::string& name, TSprite& parent);

class TEnemy1 : public TEnemy {
 public:
  const char* ClassName() const override { return "TEnemy1"; }

 protected:
  friend class TSprite;
  TEnemy1(TSprite* parent, int z);
};

class TEnemy1_0 : public TEnemy1 {
 public:
  const char* ClassName() const override { return "TEnemy1_0"; }

 protected:
  friend class TSprite;
  TEnemy1_0(TSprite* parent, int z);
};

class TEnemy1_1 : public TEnemy1 {
 public:
  const char* ClassName() const override { return "TEnemy1_1"; }

 protected:
  friend class TSprite;
  TEnemy1_1(TSprite* parent, int z);
};

class TEnemy1_2 : public TEnemy1 {
 public:
  const char* ClassName() const override { return "TEnemy1_2"; }

 protected:
  friend class TSprite;
  TEnemy1_2(TSprite* parent, int z);
};

class TEnemy1_3 : public TEnemy1 {
 public:
  const char* ClassName() const override { return "TEnemy1_3"; }

 protected:
  friend class TSprite;
  TEnemy1_3(TSprite* parent, int z);
};

class TEnemy2 : public TEnemy {
 public:
  const char* ClassName() const override { return "TEnemy2"; }

 protected:
  friend class TSprite;
  TEnemy2(TSprite* parent, int z);
};

class TEnemy2_0 : public TEnemy2 {
 public:
  const char* ClassName() const override { return "TEnemy2_0"; }

 protected:
  friend class TSprite;
  TEnemy2_0(TSprite* parent, int z);
};

class TEnemy2_1 : public TEnemy2 {
 public:
  const char* ClassName() const override { return "TEnemy2_1"; }

 protected:
  friend class TSprite;
  TEnemy2_1(TSprite* parent, int z);
};

class TEnemy3 : public TEnemy {
 public:
  const char* ClassName() const override { return "TEnemy3"; }

 protected:
  friend class TSprite;
  TEnemy3(TSprite* parent, int z);
};

class TEnemy3_0 : public TEnemy3 {
 public:
  const char* ClassName() const override { return "TEnemy3_0"; }

 protected:
  friend class TSprite;
  TEnemy3_0(TSprite* parent, int z);
};

class TEnemy3_1 : public TEnemy3 {
 public:
  const char* ClassName() const override { return "TEnemy3_1"; }

 protected:
  friend class TSprite;
  TEnemy3_1(TSprite* parent, int z);
};

class TEnemy4 : public TEnemy {
 public:
  const char* ClassName() const override { return "TEnemy4"; }

 protected:
  friend class TSprite;
  TEnemy4(TSprite* parent, int z);
};

class TEnemy4_0 : public TEnemy4 {
 public:
  const char* ClassName() const override { return "TEnemy4_0"; }

 protected:
  friend class TSprite;
  TEnemy4_0(TSprite* parent, int z);
};

class TEnemy4_1 : public TEnemy4 {
 public:
  const char* ClassName() const override { return "TEnemy4_1"; }

 protected:
  friend class TSprite;
  TEnemy4_1(TSprite* parent, int z);
};

// The large enemy.
class TEnemy5 : public TEnemy {
 public:
  const char* ClassName() const override { return "TEnemy5"; }

 protected:
  friend class TSprite;
  TEnemy5(TSprite* parent, int z);
};

// The power-up item: KindItem, so collision lets the ship collect it rather
// than shoot it.
class TPow : public TEnemy {
 public:
  const char* ClassName() const override { return "TPow"; }

 protected:
  friend class TSprite;
  TPow(TSprite* parent, int z);
};

}  // namespace stg
