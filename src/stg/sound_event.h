#pragma once
// What a player should hear: the game reports these where they happen (the
// ship firing, collision, the stage script; the shell adds a game's start and
// end) and the shell hands each frame's list to the audio side. Reporting
// never allocates and never changes what the game does.
#include <array>
#include <cstdint>
#include <span>

namespace stg {

enum class SoundEvent : std::uint8_t {
  Shot,            // the ship's volley leaves
  EnemyHit,        // an enemy is hit and survives
  EnemyDestroyed,  // a small enemy is destroyed
  LargeDestroyed,  // a large enemy is destroyed
  ShipHit,         // an enemy bullet hits the ship, which survives
  ShipDestroyed,   // the ship is destroyed
  PowerUp,         // a power-up item is collected
  Stage,           // a stage message appears ("Stage1", "Stage1 Clear")
  GameStart,       // a game starts
  GameOver,        // a game ends
};
inline constexpr int kSoundEventCount = 10;

// The name used in traces: "shot", "enemy_hit", ...
const char* SoundName(SoundEvent e);

// The events of one frame, in the order they happened. The busiest frames
// hold a few dozen; past the capacity further events are counted as dropped
// rather than stored.
class TSoundEvents {
 public:
  static constexpr int kCapacity = 256;
  void Report(SoundEvent e) {
    if (count_ < kCapacity) events_[static_cast<std::size_t>(count_++)] = e;
    else ++dropped_;
  }
  void Clear() { count_ = dropped_ = 0; }
  std::span<const SoundEvent> Events() const { return {events_.data(), static_cast<std::size_t>(count_)}; }
  bool Empty() const { return count_ == 0; }
  int Dropped() const { return dropped_; }

 private:
  std::array<SoundEvent, kCapacity> events_{};
  int count_ = 0;
  int dropped_ = 0;
};

}  // namespace stg
