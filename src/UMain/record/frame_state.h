#pragma once
// The state of a game after a frame, as the trace shows it and the state
// hash covers it: one walk over the same fields in the same order, so the
// two can never see different things.
#include <cstdint>
#include <string_view>

#include "stg.engine/engine.h"

namespace umain {

// `v` is handed, in this order: Int frame, Int score, Text message, Int line;
// Sprites(count); then for each sprite, head of the list first,
// Sprite(index), Text class, Text name, Int kind, Int z, Float x, Float y,
// Double hp, Int dead, Ship(is the ship) and for the ship Int shot and Int
// shotLevel, then EndSprite(); then EndSprites().
template <class Visitor>
void VisitFrameState(int frame, const stg::TEngine& e, Visitor& v) {
  v.Int("frame", frame);
  v.Int("score", e.Score());
  v.Text("message", e.PrintString());
  v.Int("line", e.SCount());
  v.Sprites(e.count());
  for (int i = 0; i < e.count(); ++i) {
    const stg::TSprite& s = e.getChild(i);
    v.Sprite(i);
    v.Text("class", s.ClassName());
    v.Text("name", s.name());
    v.Int("kind", s.kind());
    v.Int("z", s.z());
    v.Float("x", s.point().X);
    v.Float("y", s.point().Y);
    v.Double("hp", s.hp());
    v.Int("dead", s.dead());
    const auto* ship = dynamic_cast<const stg::TJiki*>(&s);
    v.Ship(ship != nullptr);
    if (ship) {
      v.Int("shot", ship->Shot());
      v.Int("shotLevel", ship->ShotLevel());
    }
    v.EndSprite();
  }
  v.EndSprites();
}

}  // namespace umain
