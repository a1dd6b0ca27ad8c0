#include "UMain/app/run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

#include "platform/printable.h"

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
  bool replaced;        // written whole at once (rename): only a file can stand there
  bool foldersMade;     // missing folders are made when it is written
};

// Every output's place must be there and writable before the first pass,
// not found wanting after an hour of play.
void CheckOutputs(const std::vector<Output>& outputs) {
  for (const Output& out : outputs) {
    auto fail = [&](int err) {
      throw RunError{1, "cannot write " + Shown(out.path) + ": " + std::strerror(err)};
    };
    struct stat st {};
    if (::stat(out.path.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) fail(EISDIR);
      if (out.replaced && !S_ISREG(st.st_mode)) {
        throw RunError{1, "cannot write " + Shown(out.path) + ": not a regular file"};
      }
    }
    std::string folder = FolderOf(out.path);
    // Folders the game would make: the nearest one that is there decides.
    while (out.foldersMade && folder != "/" && folder != "." && ::stat(folder.c_str(), &st) != 0 &&
           (errno == ENOENT || errno == ENOTDIR)) {
      folder = FolderOf(folder);
    }
    if (const int err = ProbeFolder(folder)) {
      throw RunError{1, "cannot write " + Shown(out.path) + ": " + Shown(folder) + ": " +
                            std::strerror(err)};
    }
  }
}

// What a path names: the file itself when it is there, else where it would be.
struct FileIdentity {
  bool exists = false;
  bool device = false;  // a character or block device (/dev/null): several outputs may share it
  dev_t dev = 0;
  ino_t ino = 0;
  std::string resolved;
  bool operator==(const FileIdentity& o) const {
    return exists == o.exists && (exists ? dev == o.dev && ino == o.ino : resolved == o.resolved);
  }
};

FileIdentity Identify(const std::string& path) {
  FileIdentity id;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    id.exists = true;
    id.device = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode);
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    return id;
  }
  std::error_code ec;
  id.resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec).string();
  if (ec) id.resolved = path;
  return id;
}

// An output that names an input, or another output, would destroy it or
// be lost in it: refused before anything is opened. Devices (/dev/null)
// may take several outputs.
void CheckDistinct(const Options& o) {
  std::vector<std::pair<std::string, std::string>> named;  // "--option", path
  auto add = [&](const char* option, const std::optional<std::string>& path) {
    if (path && *path != "-") named.emplace_back(option, *path);
  };
  add(o.verify ? "--verify" : "--input", o.input);
  add("--replay", o.replay);
  add("--config", o.config);
  add("--scores", o.scores);
  add("--trace", o.trace);
  add("--record", o.record);
  add("--audio", o.audio);
  for (const auto& [pass, path] : o.screenshots) named.emplace_back("--screenshot", path);
  std::vector<FileIdentity> ids;
  for (const auto& [option, path] : named) ids.push_back(Identify(path));
  for (std::size_t i = 0; i < named.size(); ++i) {
    for (std::size_t j = 0; j < i && !ids[i].device; ++j) {
      if (!(ids[i] == ids[j])) continue;
      // Two screenshots at one name: the later one wins, as asked.
      if (named[i].first == std::string_view("--screenshot") && named[j].first == named[i].first) continue;
      throw RunError{2, std::string(named[i].first) + " " + Shown(named[i].second) + " names the same file as " +
                            named[j].first + " " + Shown(named[j].second)};
    }
  }
}

}  // namespace

void OpenIo(const Options& o, Io& io) {
  CheckDistinct(o);
  std::vector<Output> outputs;
  if (o.trace && *o.trace != "-") outputs.push_back({*o.trace, false, false});
  if (o.record && *o.record != "-") outputs.push_back({*o.record, true, false});
  if (o.audio) outputs.push_back({*o.audio, false, false});
  if (o.scores) outputs.push_back({*o.scores, true, true});
  for (const auto& [pass, path] : o.screenshots) outputs.push_back({path, true, false});
  CheckOutputs(outputs);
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
    if (io.verifier) io.verifier->CaptureFrame(form, e);
  };
  // Hashing every frame would be most of a run that draws nothing: with
  // the game's end hooked, only the frames the checks name are hashed.
  form.OnGameEnd = [&form, &io](const GameResult&) {
    if (io.recorder) io.recorder->GameEnding(form);
    if (io.verifier) io.verifier->GameEnding();
  };
  if (io.recorder) io.recorder->HashOnDemand();
  if (io.verifier) io.verifier->HashOnDemand();
}

SettingsFile ReadSettings(const Options& o, const std::string& configDir) {
  SettingsFile f;
  if (o.config) f.path = *o.config;
  else if (!o.headless && !configDir.empty()) f.path = configDir + "/settings.toml";
  if (f.path) {
    f.loaded = LoadSettings(*f.path);
    for (const std::string& w : f.loaded.warnings) plat::Warn(w);
  }
  return f;
}

void WriteBackSettings(SettingsFile& file, const Settings& now) {
  if (!file.path || !ShouldWriteSettings(file.loaded, now)) return;
  if (auto err = WriteSettingsChanges(*file.path, file.loaded, now)) {
    plat::Warn(*err);
    return;
  }
  file.loaded = LoadSettings(*file.path);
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
