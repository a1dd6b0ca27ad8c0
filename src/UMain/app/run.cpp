#include "UMain/app/run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace umain {

namespace {

// A screenshot's folder must be there and writable before the first pass,
// not found wanting after a long run.
void CheckShotFolders(const Options& o) {
  for (const auto& [pass, path] : o.screenshots) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat st {};
    int err = 0;
    if (::stat(folder.c_str(), &st) != 0) err = errno;
    else if (!S_ISDIR(st.st_mode)) err = ENOTDIR;
    else if (::access(folder.c_str(), W_OK | X_OK) != 0) err = errno;
    if (err) throw RunError{1, "cannot write screenshot " + path + ": " + folder + ": " + std::strerror(err)};
  }
}

}  // namespace

void OpenIo(const Options& o, Io& io) {
  CheckShotFolders(o);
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
    if (io.input->Rereadable()) {
      try {
        io.script->CheckAll();
      } catch (const InputScriptError& e) {
        throw RunError{2, e.what()};
      } catch (const InputReadError& e) {
        throw RunError{1, e.what()};
      }
    }
  }
  if (o.record) {
    io.recorder = std::make_unique<TRecorder>();
    io.recorder->WriteToFile(*o.record);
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

void Hook(TForm1& form, Io& io, ScoreKeeper& scores) {
  form.AfterFrame = [&form, &io](const stg::TEngine& e) {
    if (io.trace) io.trace->CaptureFrame(form, e);
    if (io.recorder) io.recorder->CaptureFrame(form, e);
    if (io.verifier) io.verifier->CaptureFrame(form, e);
  };
  form.OnGameEnd = [&scores](const GameResult& g) { scores.GameEnded(g.score, g.stage); };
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

void WriteBackSettings(const SettingsFile& file, const Settings& now) {
  if (!file.path) return;
  if (auto err = WriteSettingsChanges(*file.path, file.loaded, now)) plat::Warn(*err);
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
