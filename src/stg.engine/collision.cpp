// Collision resolution and scoring.
#include "stg.engine/engine.h"

namespace stg {

void TEngine::CalcCollision() {}

}  // namespace stg
