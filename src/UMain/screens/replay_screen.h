#pragma once
// A recording watched (skylance --replay): over the title, on a 20 ms beat of
// its own with "Replay" over it. The player's keys do not steer it; fast
// forward plays four passes a beat, Back (Escape) ends it, and what ended it starts
// nothing on the title that follows.
#include <cstdint>
#include <memory>

#include "UMain/screens/replay_view.h"
#include "UMain/screens/screen.h"

namespace umain {

std::unique_ptr<TScreen> ReplayScreen(std::unique_ptr<TReplayView> replay, std::int64_t nowMs, TPasses& passes);

}  // namespace umain
