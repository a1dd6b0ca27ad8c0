#pragma once
// What the window's run and a headless run share: the files and streams of
// a run, screenshots, the player's files.
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "UMain/app/options.h"
#include "UMain/files/scores.h"
#include "UMain/files/screenshots.h"
#include "UMain/files/settings.h"
#include "UMain/record/input_script.h"
#include "UMain/record/replay.h"
#include "UMain/record/trace.h"
#include "UMain/shell/form1.h"
#include "platform/system/files.h"
#include "platform/system/warn.h"

namespace umain {

// Files and streams the run reads and writes, opened before anything runs.
struct Io {
  std::unique_ptr<plat::ReadStream> input;
  std::ofstream traceFile;
  std::unique_ptr<InputScript> script;
  std::unique_ptr<TraceWriter> trace;
  std::unique_ptr<TVerifier> verifier;  // the script's state checks
  std::unique_ptr<TRecorder> recorder;  // --record, and the window's kept replays
};
// Opens them; throws RunError naming the file that cannot be had.
void OpenIo(const Options& o, Io& io);

// Saves the screenshots asked for after pass `pass` of the picture `shown`
// gives, which is only composed when one is due; throws RunError.
void SaveShots(const Options& o, long long pass, const std::function<const plat::TBitmap&()>& shown);
// Hooks the trace, the recording and the state checks onto the shell's
// frames and the end of its games (TForm1::AfterFrame and OnGameEnd: a
// later hook calls these first).
void Hook(TForm1& form, Io& io);

// The settings file the run reads: the one --config names, else the
// player's own in the window; headless runs read none unless asked.
struct SettingsFile {
  std::optional<std::string> path;
  SettingsLoad loaded;
  // A run that plays a recording (--verify, --replay) reads the file but
  // never writes it: what the recording's menus did is not the player's.
  bool writable = true;
  std::set<std::string> said;  // why writes failed, each said once
};
SettingsFile ReadSettings(const Options& o, const std::string& configDir);

// Writes what changed from what was read to `now` into the settings file,
// in place, when the file was fully understood (see WriteSettingsChanges):
// the player's own text, and any edit made while the game ran, stay. A
// failure is a warning, said once however often the same cause stops a
// write. The next write starts from the file as written and the settings
// this run held then: a setting changed and then changed back is written
// back too, and a hand edit of a setting the run has not changed since
// stays the player's.
void WriteBackSettings(SettingsFile& file, const Settings& now);

// A folder of the player's, or nothing (after a warning) when there is none.
std::string PlayerFolder(std::string (*which)(const plat::Environment&));

}  // namespace umain
