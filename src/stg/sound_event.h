#pragma once
// What a player should hear: the game reports these where they happen (the
// ship firing, collision, the stage script; the shell adds a game's start and
// end), each with the place across the playfield it came from, and the shell
// hands each frame's list to the audio side. Reporting never allocates and
// never changes what the game does.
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

// Where a sound comes from across the playfield, pixels from its left edge:
// its width is that of the backdrop. What happens nowhere in particular (a
// stage, a game's start and end) sounds from the middle.
inline constexpr float kSoundFieldWidth = 640;
inline constexpr float kSoundCentreX = kSoundFieldWidth / 2;

// The name used in traces: "shot", "enemy_hit", ...
const char* SoundName(SoundEvent e);

// The events of one frame, in the order they happened. The busiest frames
// hold a few dozen; past the capacity further events are counted as dropped
// rather than stored.
class TSoundEvents {
 public:
  static constexpr int kCapacity = 256;
  void Report(SoundEvent e, float x = kSoundCentreX) {
    if (count_ < kCapacity) {
      xs_[static_cast<std::size_t>(count_)] = x;
      events_[static_cast<std::size_t>(count_++)] = e;
    } else {
      ++dropped_;
    }
  }
  void Clear() { count_ = dropped_ = 0; }
  std::span<const SoundEvent> Events() const { return {events_.data(), static_cast<std::size_t>(count_)}; }
  // Where each of Events() came from, in the same order (see kSoundFieldWidth).
  std::span<const float> Xs() const { return {xs_.data(), static_cast<std::size_t>(count_)}; }
  bool Empty() const { return count_ == 0; }
  int Dropped() const { return dropped_; }

 private:
  std::array<SoundEvent, kCapacity> events_{};
  std::array<float, kCapacity> xs_{};
  int count_ = 0;
  int dropped_ = 0;
};

}  // namespace stg
