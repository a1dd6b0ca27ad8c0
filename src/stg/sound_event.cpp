/*
 * Turns a sound event into its trace name by indexing a table that must keep the enum's order.
 */
#include "stg/sound_event.h"

namespace stg {

const char* SoundName(SoundEvent e) {
  static constexpr const char* kNames[kSoundEventCount] = {
      "shot",          "enemy_hit", "enemy_destroyed", "large_destroyed", "ship_hit",
      "ship_destroyed", "powerup",  "stage",           "game_start",      "game_over",
  };
  return kNames[static_cast<int>(e)];
}

}  // namespace stg
