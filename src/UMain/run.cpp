/*
 * Sets up a run's inputs and outputs. OpenIo builds the script, verifier, recorder and trace that
 * the options ask for, and Hook shows each finished frame to those that exist. A file that cannot
 * be opened raises RunError, while a failed folder lookup only warns.
 */
#include "UMain/run.h"

#include <cerrno>
#include <cstring>
#include <iostream>

namespace umain {

void OpenIo(const Options& o, Io& io) {
  if (o.input) {
    std::istream* in = &std::cin;
    std::string name = "-";
    if (*o.input != "-") {
      io.inputFile.open(*o.input);
      if (!io.inputFile) throw RunError{1, "cannot read " + *o.input + ": " + std::strerror(errno)};
      in = &io.inputFile;
      name = *o.input;
    }
    io.script = std::make_unique<InputScript>(*in, name);
    io.verifier = std::make_unique<TVerifier>(name);
    // The handler holds a bare pointer, so the verifier must live as long as the script can still
    // deliver checks.
    io.script->SetCheckHandler([v = io.verifier.get()](const StateCheck& c) { v->Expect(c); });
    // A file is checked whole before the first pass; standard input is read
    // as the passes need it.
    if (*o.input != "-") {
      try {
        io.script->ValidateAll();
      } catch (const InputScriptError& e) {
        throw RunError{2, e.what()};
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

void SaveShots(const Options& o, long long pass, const plat::TBitmap& picture) {
  // One pass may have several paths, and each gets the picture; a pass with none gives an empty
  // range.
  auto [from, to] = o.screenshots.equal_range(pass);
  for (auto it = from; it != to; ++it) {
    try {
      picture.SavePng(it->second);
    } catch (const plat::PictureError& e) {
      throw RunError{1, e.what()};
    }
  }
}

void Hook(TForm1& form, Io& io, ScoreKeeper& scores) {
  // Captured by reference: `io` and `scores` must outlive the form's callbacks.
  form.AfterFrame = [&form, &io](const stg::TEngine& e) {
    if (io.trace) io.trace->CaptureFrame(form, e);
    if (io.recorder) io.recorder->CaptureFrame(form, e);
    if (io.verifier) io.verifier->CaptureFrame(form, e);
  };
  form.OnGameEnd = [&scores](const GameResult& g) { scores.GameEnded(g); };
}

SettingsFile ReadSettings(const Options& o, const std::string& configDir) {
  SettingsFile f;
  // A path given outright wins, even headless. Otherwise a headless run, or an empty folder such
  // as PlayerFolder returns on failure, leaves the path unset and loads nothing.
  if (o.config) f.path = *o.config;
  else if (!o.headless && !configDir.empty()) f.path = configDir + "/settings.toml";
  if (f.path) {
    f.loaded = LoadSettings(*f.path);
    for (const std::string& w : f.loaded.warnings) Warn(w);
  }
  return f;
}

std::string PlayerFolder(std::string (*which)(const plat::Environment&)) {
  try {
    return which(plat::ProcessEnvironment());
  } catch (const plat::FileError& e) {
    Warn(e.what());
    return {};
  }
}

}  // namespace umain
