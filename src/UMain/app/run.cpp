#include "UMain/app/run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

#include "UMain/app/kept_replays.h"
#include "platform/system/printable.h"

namespace umain {

namespace {

using plat::FolderOf;

std::string Shown(const std::string& path) { return plat::PrintableName(path); }

// Runs `read` over the input script: a script that breaks its rules is
// status 2, a file that cannot be read status 1.
template <class Read>
void ReadingScript(Read read) {
  try {
    read();
  } catch (const InputScriptError& e) {
    throw RunError{2, e.what()};
  } catch (const InputReadError& e) {
    throw RunError{1, e.what()};
  }
}

// Whether a file can be made in `folder`: tried for real, as a permission
// check says yes to root where a read-only or virtual file system says no.
int ProbeFolder(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  const std::string probe = folder + "/.skylance-probe-" + std::to_string(::getpid());
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? 0 : errno;
  ::close(fd);
  ::unlink(probe.c_str());
  return 0;
}

// One file the run writes, named on the command line.
struct Output {
  std::string path;
  bool replaced;     // written whole at once (rename): only a file can stand there
  bool foldersMade;  // missing folders are made when it is written
  bool locked;       // a score table: written under PATH.lock
};

// The longest name a folder takes (NAME_MAX where the system says nothing).
std::size_t LongestName(const std::string& folder) {
  const long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return most > 0 ? static_cast<std::size_t>(most) : 255;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Every output's place must be there and writable before the first pass,
// not found wanting after an hour of play.
void CheckOutput(const Output& out) {
  auto cannot = [&](const std::string& why) { throw RunError{1, "cannot write " + Shown(out.path) + ": " + why}; };
  // A replaced file is written through the links that lead to it.
  std::string target = out.path;
  if (out.replaced) {
    if (auto err = plat::FollowLinks(out.path, target)) cannot(*err);
  }
  const bool linked = target != out.path;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) cannot(std::strerror(EISDIR));
    if (out.replaced && !S_ISREG(st.st_mode)) cannot("not a regular file");
  } else if (errno != ENOENT && errno != ENOTDIR) {
    cannot(std::strerror(errno));  // a loop, a name too long, a folder closed to us
  }
  std::string folder = FolderOf(target);
  // Folders the game would make: the nearest one that is there decides. A
  // link's file is made where the link says, in a folder that must be there.
  while (out.foldersMade && !linked && folder != "/" && folder != "." && ::stat(folder.c_str(), &st) != 0 &&
         (errno == ENOENT || errno == ENOTDIR)) {
    folder = FolderOf(folder);
  }
  if (const int err = ProbeFolder(folder)) cannot(Shown(folder) + ": " + std::strerror(err));
  const std::size_t longest = LongestName(folder);
  if (out.replaced && BaseName(plat::LongestTempName(target)).size() > longest) cannot(std::strerror(ENAMETOOLONG));
  if (!out.locked) return;
  const std::string lockPath = out.path + ".lock";
  if (BaseName(lockPath).size() > longest) cannot(Shown(lockPath) + ": " + std::strerror(ENAMETOOLONG));
  // A lock file that is there may be held by a copy of the game that has
  // stopped: waited for as a write would, and said now.
  if (::stat(lockPath.c_str(), &st) == 0) {
    const plat::FileLock lock(out.path, ScoreKeeper::kLockWaitMs);
    if (!lock.Held()) throw RunError{1, lock.Error()};
  }
}

// A path that writes to standard output whatever stands at it.
bool NamesStandardOutput(const std::string& path) {
  if (path == "-") return true;
  const std::string p = std::filesystem::path(path).lexically_normal().string();
  return p == "/dev/stdout" || p == "/dev/fd/1" || p == "/proc/self/fd/1" || p == "/proc/thread-self/fd/1" ||
         p == "/proc/" + std::to_string(::getpid()) + "/fd/1";
}

// What a path names: the file itself when it is there, else where it would be.
struct FileIdentity {
  bool exists = false;
  bool device = false;          // a character or block device (/dev/null): several outputs may share it
  bool standardOutput = false;  // named as standard output (-, /dev/stdout, ...): one stream only
  dev_t dev = 0;
  ino_t ino = 0;
  std::string resolved;
  bool SameFile(const FileIdentity& o) const {
    return exists == o.exists && (exists ? dev == o.dev && ino == o.ino : resolved == o.resolved);
  }
  // Whether two outputs would be lost in each other.
  bool Clashes(const FileIdentity& o) const {
    return (standardOutput && o.standardOutput) || (!device && !o.device && SameFile(o));
  }
};

FileIdentity Identify(const std::string& path) {
  FileIdentity id;
  id.standardOutput = NamesStandardOutput(path);
  struct stat st {};
  if (id.standardOutput ? ::fstat(STDOUT_FILENO, &st) == 0 : ::stat(path.c_str(), &st) == 0) {
    id.exists = true;
    id.device = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode);
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    return id;
  }
  if (id.standardOutput) {
    id.resolved = "standard output";
    return id;
  }
  std::error_code ec;
  id.resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec).string();
  if (ec) id.resolved = path;
  return id;
}

// A file the command line names, or one the run writes because of it.
struct Named {
  std::string what;  // "--record", "the stage 2 practice table of --scores", ...
  std::string path;
  enum class Kind { Input, Output, Kept } kind;
};

// The window's own files that a named output could destroy: the score
// table and its practice tables (when --scores names none) and the kept
// replays. Nothing when the player has no data folder.
void AddWindowFiles(const Options& o, std::vector<Named>& named) {
  std::string data;
  try {
    data = plat::DataDir(plat::ProcessEnvironment());
  } catch (const plat::FileError&) {
    return;  // said when the window starts
  }
  if (!o.scores) {
    const std::string table = data + "/scores.toml";
    named.push_back({"the score table", table, Named::Kind::Kept});
    for (int stage = 1; stage <= kPracticeStages; ++stage) {
      named.push_back({"the stage " + std::to_string(stage) + " practice table", PracticeScoresPath(table, stage),
                       Named::Kind::Kept});
    }
  }
  for (const std::string name : {"last.txt", "best.txt"}) {
    named.push_back({"the kept replay", data + "/replays/" + name, Named::Kind::Kept});
  }
  for (int stage = 1; stage <= kPracticeStages; ++stage) {
    named.push_back({"the kept replay", data + "/replays/" + PracticeReplayName(stage), Named::Kind::Kept});
  }
}

// Everything the command line names, and what the run writes because of it.
std::vector<Named> NamedFiles(const Options& o) {
  std::vector<Named> named;
  auto add = [&](const char* option, const std::optional<std::string>& path, Named::Kind kind) {
    if (path && (*path != "-" || kind == Named::Kind::Output)) named.push_back({option, *path, kind});
  };
  add(o.verify ? "--verify" : "--input", o.input, Named::Kind::Input);
  add("--replay", o.replay, Named::Kind::Input);
  add("--config", o.config, Named::Kind::Output);
  add("--scores", o.scores, Named::Kind::Output);
  add("--trace", o.trace, Named::Kind::Output);
  add("--record", o.record, Named::Kind::Output);
  add("--audio", o.audio, Named::Kind::Output);
  for (const auto& [pass, path] : o.screenshots) named.push_back({"--screenshot", path, Named::Kind::Output});
  if (o.scores) {
    for (int stage = 1; stage <= kPracticeStages; ++stage) {
      named.push_back({"the stage " + std::to_string(stage) + " practice table of --scores",
                       PracticeScoresPath(*o.scores, stage), Named::Kind::Output});
    }
  }
  if (!o.headless) AddWindowFiles(o, named);
  return named;
}

// An output that names an input, or another output, would destroy it or
// be lost in it: refused before anything is opened. Devices (/dev/null)
// may take several outputs; standard output, however it is named, one.
void CheckDistinct(const Options& o) {
  const std::vector<Named> named = NamedFiles(o);
  std::vector<FileIdentity> ids;
  for (const Named& n : named) ids.push_back(Identify(n.path));
  for (std::size_t i = 0; i < named.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      // Said from the option the player gave, not the file it brought along.
      const bool swap = !named[i].what.starts_with("--");
      const Named &a = swap ? named[i] : named[j], &b = swap ? named[j] : named[i];
      // Files the window keeps may be read by the run (--replay best.txt);
      // only an output would destroy them.
      if (a.kind != Named::Kind::Output && b.kind != Named::Kind::Output) continue;
      if (!ids[i].Clashes(ids[j])) continue;
      // Two screenshots at one name: the later one wins, as asked.
      if (a.what == "--screenshot" && b.what == "--screenshot") continue;
      if (ids[i].standardOutput && ids[j].standardOutput) {
        throw RunError{2, a.what + " " + Shown(a.path) + " and " + b.what + " " + Shown(b.path) +
                              " both write to standard output"};
      }
      throw RunError{2, b.what + " " + Shown(b.path) + " names the same file as " + a.what + " " + Shown(a.path)};
    }
  }
}

}  // namespace

void OpenIo(const Options& o, Io& io) {
  CheckDistinct(o);
  std::vector<Output> outputs;
  if (o.trace && *o.trace != "-") outputs.push_back({*o.trace, false, false, false});
  if (o.record && *o.record != "-") outputs.push_back({*o.record, true, false, false});
  if (o.audio) outputs.push_back({*o.audio, false, false, false});
  if (o.scores) {
    outputs.push_back({*o.scores, true, true, true});
    // A practice that ends must find its table as writable as the main one.
    for (int stage = 1; stage <= kPracticeStages; ++stage) outputs.push_back({PracticeScoresPath(*o.scores, stage), true, true, true});
  }
  for (const auto& [pass, path] : o.screenshots) outputs.push_back({path, true, false, false});
  for (const Output& out : outputs) CheckOutput(out);
  if (o.input) {
    try {
      io.input = std::make_unique<plat::ReadStream>(*o.input);
    } catch (const plat::FileError& e) {
      throw RunError{1, e.what()};
    }
    io.script = std::make_unique<InputScript>(io.input->Stream(), *o.input);
    io.verifier = std::make_unique<TVerifier>(*o.input);
    io.script->SetCheckHandler([v = io.verifier.get()](const StateCheck& c) { v->Expect(c); });
    // A file is checked whole before the first pass (holding one line at a
    // time); a pipe or standard input is read as the passes need it.
    if (io.input->Rereadable()) ReadingScript([&] { io.script->CheckAll(); });
    // A practice recording says so before its first pass: known before the
    // shell is made.
    ReadingScript([&] { io.script->ReadHead(); });
    const int says = io.script->Practice();
    if (o.practice && says && says != o.practice) {
      throw RunError{2, std::string("--practice ").append(std::to_string(o.practice)).append(" but ").append(
                            Shown(*o.input)).append(" is a practice of stage ").append(std::to_string(says))};
    }
  }
  if (o.record) {
    io.recorder = std::make_unique<TRecorder>();
    if (*o.record == "-") {
      io.recorder->WriteTo(std::cout, "standard output");
    } else {
      io.recorder->WriteToFile(*o.record);
    }
  }
  if (o.trace) {
    std::ostream* out = &std::cout;
    if (*o.trace != "-") {
      io.traceFile.open(*o.trace);
      if (!io.traceFile) throw RunError{1, "cannot write " + *o.trace + ": " + std::strerror(errno)};
      out = &io.traceFile;
    }
    io.trace = std::make_unique<TraceWriter>(*out, *o.trace);
  }
}

void SaveShots(const Options& o, long long pass, const std::function<const plat::TBitmap&()>& shown) {
  auto [from, to] = o.screenshots.equal_range(pass);
  for (auto it = from; it != to; ++it) {
    try {
      shown().SavePng(it->second);
    } catch (const plat::PictureError& e) {
      throw RunError{1, e.what()};
    }
  }
}

void Hook(TForm1& form, Io& io) {
  form.AfterFrame = [&form, &io](const stg::TEngine& e) {
    if (io.trace) io.trace->CaptureFrame(form, e);
    if (io.recorder) io.recorder->CaptureFrame(form, e);
  };
  // Hashing every frame would be most of a run that draws nothing: with
  // the game's end hooked, only the frames the checks name are hashed.
  form.OnGameEnd = [&form, &io](const GameResult&) {
    if (io.recorder) io.recorder->GameEnding(form);
  };
  if (io.recorder) io.recorder->HashOnDemand();
  if (io.verifier) io.verifier->Follow(form);
}

SettingsFile ReadSettings(const Options& o, const std::string& configDir) {
  SettingsFile f;
  if (o.config) f.path = *o.config;
  else if (!o.headless && !configDir.empty()) f.path = configDir + "/settings.toml";
  f.writable = !o.verify && !o.replay;
  if (f.path) {
    f.loaded = LoadSettings(*f.path);
    for (const std::string& w : f.loaded.warnings) plat::Warn(w);
  }
  return f;
}

void WriteBackSettings(SettingsFile& file, const Settings& now) {
  if (!file.path || !file.writable || !ShouldWriteSettings(file.loaded, now)) return;
  if (auto err = WriteSettingsChanges(*file.path, file.loaded, now)) {
    if (file.said.insert(*err).second) plat::Warn(*err);
    return;
  }
  // The file as written, but the settings as this run holds them: a value
  // the player edited by hand meanwhile is in the file and not in `now`,
  // and must not count as a change the run made.
  file.loaded = LoadSettings(*file.path);
  file.loaded.settings = now;
}

std::string PlayerFolder(std::string (*which)(const plat::Environment&)) {
  try {
    return which(plat::ProcessEnvironment());
  } catch (const plat::FileError& e) {
    plat::Warn(e.what());
    return {};
  }
}

}  // namespace umain
