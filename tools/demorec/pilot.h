#pragma once
// The demo's pilot. It flies as a player would, from what is on the field:
// under the lowest enemy (or onto a power-up item), firing as fast as the
// ship allows, and before every move it looks where each enemy bullet will
// be over the next frames and takes the direction that stays clear longest.
// It never touches the game, only the input.
#include "platform/window/input.h"
#include "stg.engine/engine.h"

namespace demorec {

// The input for game frame `frame` (from 1). `nudge` other than 0 varies
// where it likes to be, so that a retry of the same moment flies another way.
plat::InputSnapshot Fly(const stg::TEngine& engine, int frame, unsigned nudge);

}  // namespace demorec
