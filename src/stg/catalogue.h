#pragma once
// The catalogue: the five enemy types, their variants and the power-up item,
// one row each. Every one is a TEnemy that takes its row whole: class name
// (as traces show it), look, size, hit box, hit points, score, kind, name and
// behaviour script. A variant carries its family's name (so "enemy2_0" is
// named "enemy2"): the stage script's waits look actors up by name and must
// see the whole family. The scripts are content, read from the built-in
// script file "assets/scripts/enemies.txt", one section per row.
#include <memory>
#include <string>
#include <vector>

#include "stg/enemy.h"
#include "stg/form_img.h"

namespace stg {

// One row of the catalogue table.
struct TActorRow {
  const char* stageName;  // the name the stage script's "add" uses, and its script's section
  const char* className;  // what ClassName() says
  int depth;              // depth the actor is created with
  const char* name;                    // FName
  TCustomImageList TFormImg::*look;    // FImg, a list of the image holder
  double width, height;                // frame size
  TRectF rc;                           // hit box relative to the point
  double hp;
  int score;
  int kind;
  std::shared_ptr<const TScript> script = {};  // its section of the script file, parsed once
};

// Every row, in stage-script table order. The first call reads the script
// file; a row without a section there, or a file that is not one, is a
// broken installation: it throws TScriptFileError naming the file and line.
const std::vector<TActorRow>& ActorTable();

// Creates the actor the stage script calls `name` (compared whole,
// case-sensitively, untrimmed) as a child of `parent` at its depth, and
// returns it; the caller places it. nullptr, and nothing created, for any
// other name.
TImgSprite* CreateActor(const std::string& name, TSprite& parent);

}  // namespace stg
