#pragma once
// One whole game through the shell, flown once per run of the test binary
// and read by every test that needs a whole game: the autopilot flies an
// unbreakable ship through the three stages until the first comes round
// again; then the ship is mortal (3 hit points) and flies into the enemy
// fire until the game is over; then the title has 150 passes. The sound is
// the window's sound board at the default volumes (the level the mix is made
// for), mixed through the loopback device, pass by pass, and weighed as a
// whole. Flying it costs seconds (more in the sanitizer
// build), so no test flies its own.
#include <map>
#include <string>
#include <vector>

#include "stg/sound_event.h"

namespace testsupport {

struct WholeGame {
  // One pass of the shell, from the pass after the one that started the game.
  struct Pass {
    bool frame = false;                   // it ran a frame of the game
    bool gameOver = false;                // ... and that frame ended the game
    std::vector<stg::SoundEvent> sounds;  // what the player hears of it, in order
    double peak = 0;                      // the loudest sample of its mix, 1 = full scale
  };
  // A stage's message appeared: the stage count then and the music.
  struct StageChange {
    int pass;        // index into `passes`
    int stage;       // as TForm1::StageReached counts, from 1 through the loops
    int music;       // the track playing after that pass
    int stageTrack;  // the board's track for that stage
  };
  // What collision turned to exploding, from each frame's sprites: every
  // sprite whose explosion shows its first image after the frame. Enemies
  // made and shot down in the same frame count too.
  struct Tally {
    long long score = 0;                // the scores of the enemies destroyed, summed
    std::map<std::string, int> killed;  // enemies destroyed, by class
    int collected = 0;                  // power-up items
  };

  // The whole mix from the first pass to the last.
  struct Mix {
    double lufs = -200;          // integrated loudness (EBU R128), LUFS
    double truePeakDb = 200;     // the highest true peak of either side, dBTP
    double correlation = 1;      // of left and right over the whole run: 1 for mono
  };

  bool started = false;             // the first pass on the title started a game
  Mix mix;
  std::vector<Pass> passes;
  std::vector<std::string> boardWarnings;  // what the sound board asked to print (it should not)

  // The unbreakable part: it ends with the pass whose frame made the first
  // stage come round again (-1: it never did, within 40000 passes).
  int looped = -1;
  std::vector<std::string> messages;  // the message line over the playfield, each time it changed
  std::vector<StageChange> stages;
  Tally tally;                        // up to the loop
  long long score = 0;                // the game's score at the loop
  int shotLevel = 0;                  // the ship's volley at the loop
  std::vector<std::string> reports;   // what the built-in content reported (bad script lines, missing fonts)

  // The mortal part: the pass whose frame ended the game (-1: the ship lived
  // through 5000 passes of enemy fire). The title's passes follow it.
  int over = -1;
};

// The game, flown on the first call.
const WholeGame& TheWholeGame();

}  // namespace testsupport
