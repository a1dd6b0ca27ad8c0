// The stage script: which enemy enters where and when, the stage messages,
// the waits, and the loop back to the first stage.
#include "stg.engine/engine.h"

namespace stg {

void TEngine::ReadSenario() {}

void TEngine::DoSenarioSub() {}

void TEngine::DoSenario() {
  if (FSenario.empty()) return;
  DoSenarioSub();
}

}  // namespace stg
