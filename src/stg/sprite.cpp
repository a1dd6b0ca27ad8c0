#include "stg/sprite.h"

#include <algorithm>
#include <stdexcept>

namespace stg {

TSprite::TSprite(TSprite* parent, int z) : FParent(parent), Fz(z) {
  // The default hit box is a tenth of the frame in from every side, each
  // product rounded to single precision.
  Frc = {static_cast<float>(0.1 * FWidth), static_cast<float>(0.1 * FHeight), static_cast<float>(0.9 * FWidth),
         static_cast<float>(0.9 * FHeight)};
}

TSprite::~TSprite() {
  // Last child first. Each is unlinked before it is deleted, so no child
  // destructor ever sees itself, or a deleted sibling, in this list.
  while (!FChild.empty()) {
    std::unique_ptr<TSprite> last = std::move(FChild.back());
    FChild.pop_back();
    last.reset();
  }
}

void TSprite::AddChild(std::unique_ptr<TSprite> obj) {
  auto at = std::find_if(FChild.begin(), FChild.end(),
                         [&](const std::unique_ptr<TSprite>& c) { return c->Fz <= obj->Fz; });
  FChild.insert(at, std::move(obj));
}

std::unique_ptr<TSprite> TSprite::DelChild(const TSprite* obj) {
  auto it = std::find_if(FChild.begin(), FChild.end(),
                         [&](const std::unique_ptr<TSprite>& c) { return c.get() == obj; });
  if (it == FChild.end()) return nullptr;
  std::unique_ptr<TSprite> out = std::move(*it);
  FChild.erase(it);
  return out;
}

void TSprite::DestroyChild(const TSprite* obj) {
  // Unlink first, then delete: the list is consistent while the child dies.
  std::unique_ptr<TSprite> gone = DelChild(obj);
}

void TSprite::Free() {
  if (FParent) FParent->DestroyChild(this);
}

TSprite& TSprite::getChild(int index) const {
  if (index < 0 || index >= count()) {
    throw std::out_of_range("sprite child index " + std::to_string(index) + " outside 0.." +
                            std::to_string(count() - 1));
  }
  return *FChild[static_cast<std::size_t>(index)];
}

void TSprite::Move(int) {}

bool TSprite::collisioned(const TSprite& item) const {
  if (&item == this) return false;
  const TRectF a = Frc.Offset(FPoint);
  const TRectF b = item.Frc.Offset(item.FPoint);
  return b.Contains({a.Left, a.Top}) || b.Contains({a.Right, a.Top}) || b.Contains({a.Right, a.Bottom}) ||
         b.Contains({a.Left, a.Bottom}) || a.Contains({b.Left, b.Top}) || a.Contains({b.Right, b.Top}) ||
         a.Contains({b.Right, b.Bottom}) || a.Contains({b.Left, b.Bottom});
}

}  // namespace stg
