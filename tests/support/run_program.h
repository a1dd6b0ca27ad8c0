#pragma once
// The one way the tests run the built program (SKYLANCE_BIN): an argument
// vector straight to execve, no shell between, so no quoting to get wrong;
// standard input from a text, a file or a pipe the test writes; standard
// output and error captured whole; and a bound on the time it may take,
// after which it is killed and the test fails saying so. The same child set-
// up (limits, another user) also runs a piece of the test's own code that
// must not touch the test process.
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// What a finished run left.
struct Outcome {
  bool exited = false;  // it ended by exit, not by a signal
  int status = -1;      // the exit status, or the signal that ended it
  std::string out;      // standard output (empty when it went to a file)
  std::string err;      // standard error
};

// How a run is made.
struct RunOptions {
  // The test's own environment (the leak check's suppressions are built
  // into the program), then these NAME=VALUE set over it...
  std::vector<std::string> env;
  // ...and these names taken out ("XDG_*": every name so begun).
  std::vector<std::string> unset;

  // Standard input is /dev/null unless one of these says otherwise.
  std::optional<std::string> input;      // this text, through a pipe closed after it
  std::optional<std::string> inputFile;  // this file (or folder), opened for reading
  bool inputClosed = false;              // no standard input at all
  bool inputOpen = false;                // a pipe the test writes with Send and closes with CloseInput

  std::optional<std::string> outputFile;  // standard output to this file (/dev/full, say), not captured

  bool asNobody = false;                // as root, run as the unprivileged user (nothing to drop otherwise)
  std::optional<rlim_t> fileSizeLimit;  // RLIMIT_FSIZE, bytes

  std::chrono::seconds bound{120};  // from the start; past it the run is killed and the test fails
};

// A run under way. Signals the test process ignores or blocks are back to
// their defaults in the child, as when started from a terminal.
class TProgram {
 public:
  // Starts SKYLANCE_BIN with `args` after its name.
  explicit TProgram(const std::vector<std::string>& args, const RunOptions& options = {});
  // Runs `body` in a forked child of the test process instead, under the
  // same options; the text it returns is its standard output, and it exits
  // with status 0. SIGXFSZ is ignored there, as the program ignores it, so
  // a write past a file-size limit fails instead of killing it.
  TProgram(const std::function<std::string()>& body, const RunOptions& options);
  ~TProgram();  // kills a run that is still going
  TProgram(const TProgram&) = delete;
  TProgram& operator=(const TProgram&) = delete;

  pid_t Pid() const { return pid_; }
  // Whether it still runs (its output is read meanwhile, so it never stalls
  // on a full pipe).
  bool Running();
  // Polls `done` while it runs, for at most `wait`: whether `done` came to
  // hold with the program still running.
  bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds wait);
  // Writes to its standard input (RunOptions::inputOpen); false when not
  // all of it went in before the run ended or its bound passed.
  bool Send(std::string_view text);
  void CloseInput();
  // Its next line of standard output, without the line break; nothing when
  // none comes within `wait` (or the run's bound) or the output has ended.
  std::optional<std::string> ReadLine(std::chrono::milliseconds wait);
  // Closes its input once all is written and waits for the end, within the
  // run's bound.
  Outcome Finish();

 private:
  TProgram(const RunOptions& options, std::string what);
  void Start(const std::function<void()>& inChild);
  // Moves input and output along and notes the end, for at most `wait`
  // (nothing to wait for: at once).
  void Pump(std::chrono::milliseconds wait);
  bool PastBound() const { return std::chrono::steady_clock::now() >= deadline_; }

  RunOptions options_;
  std::string what_;  // the command line, for messages
  std::chrono::steady_clock::time_point deadline_;
  pid_t pid_ = -1;
  int pidfd_ = -1, in_ = -1, out_ = -1, err_ = -1;
  std::string pending_;            // input not yet written
  bool closeWhenWritten_ = false;  // then close the input
  std::string outText_, errText_;
  std::size_t read_ = 0;  // how much of the output ReadLine has handed out
  bool ended_ = false;
  int raw_ = 0;  // the wait status
};

// Runs the program with `args` to its end.
Outcome RunProgram(const std::vector<std::string>& args, const RunOptions& options = {});

// Runs `body` in a child of the test process (see TProgram) to its end.
Outcome RunInChild(const std::function<std::string()>& body, const RunOptions& options);

// Polls `done` until it holds or `bound` has passed; whether it held.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound);

// Whether process `pid` stands in a read of its standard input.
bool WaitsOnInput(pid_t pid);

}  // namespace testsupport
