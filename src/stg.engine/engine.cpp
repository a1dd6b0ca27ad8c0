#include "stg.engine/engine.h"

namespace stg {

TEngine::TEngine() : TSprite(nullptr, 0) {
  Fjiki = &TSprite::Create<TJiki>(*this, DepthShip);
  SetSenario(BuiltInStageScript());
}

TEngine::~TEngine() = default;

// The move walk. Rules that every actor keeps, and that make this walk safe:
// - it runs by index from the last child to the first over the live list,
//   with the count taken once at the start;
// - a Move may free only its own sprite: that removes index i and leaves all
//   lower indices where they were;
// - a Move may add any number of sprites; bullets (the highest depth) land at
//   the head and push every other child one index back. So when the child at
//   index i fires k bullets, the k children just in front of it skip this
//   frame's move, and the min(i, k) newest bullets move at once.
// The list is never copied. An index that a rule-breaking Move pushed past the
// end is skipped rather than read.
void TEngine::DoMove() {
  const int n = count();
  for (int i = n - 1; i >= 0; --i) {
    if (i >= count()) continue;
    TSprite& s = getChild(i);
    s.Move(1);  // `s` may be gone now
  }
}

TImgSprite* TEngine::find(const std::string& findname) const {
  const int n = count();
  for (int i = 0; i < n; ++i) {
    TSprite& c = getChild(i);
    if (c.name() == findname) return dynamic_cast<TImgSprite*>(&c);
  }
  return nullptr;
}

void TEngine::ClearBullets() {
  const int n = count();
  for (int i = n - 1; i >= 0; --i) {
    TSprite& c = getChild(i);
    if (c.kind() == KindEnemyBullet) c.Free();
  }
}

}  // namespace stg
