/*
 * Runs a child process under a time bound and collects its output and how it ended. Both public
 * constructors delegate to a private one and pass Start a closure for the child: one calls execve,
 * the other runs a function of the test and writes its text to standard output. Start makes the
 * pipes, forks and leaves the parent's pipe ends in in_, out_ and err_, where -1 means closed.
 * After that Pump moves the data and notes the end, and the waiting methods are loops around it,
 * directly or through Running. Finish closes the input, drains both outputs and turns the wait
 * status into an Outcome.
 */
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// A write to a pipe whose reader has gone must fail, not kill the test.
void IgnoreBrokenPipes() {
  static const bool once = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)once;
}

// Whether `var` (NAME=VALUE) is one of `names` ("XDG_*": every name so begun).
bool Named(const std::string& var, const std::vector<std::string>& names) {
  // Both sides are cut at '=', so `names` may hold bare names or NAME=VALUE entries. With "XDG_*",
  // rfind from position 0 can match only at the start: XDG_DATA_HOME is taken, MY_XDG_A is not.
  const std::string name = var.substr(0, var.find('='));
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) {
    if (!n.empty() && n.back() == '*') return name.rfind(n.substr(0, n.size() - 1), 0) == 0;
    return name == n.substr(0, n.find('='));
  });
}

std::vector<std::string> Environment(const RunOptions& o) {
  const std::vector<std::string>& set = o.env;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    // An inherited entry that `set` overrides is dropped first, so the name does not appear twice
    // with two values.
    if (!Named(*e, set) && !Named(*e, o.unset)) env.emplace_back(*e);
  }
  env.insert(env.end(), set.begin(), set.end());
  return env;
}

// In the child: says why it cannot go on, on its standard error, and ends.
[[noreturn]] void Fail(const char* why, int status) {
  // The errno text is taken before write can change errno. The end is _exit, so the copied test
  // process runs no exit handlers and flushes no inherited stdio buffers.
  const std::string text = std::string("test child: ") + why + ": " + std::strerror(errno) + "\n";
  [[maybe_unused]] const ssize_t n = ::write(2, text.data(), text.size());
  ::_exit(status);
}

std::string Quoted(const std::vector<std::string>& args) {
  std::string s = "skylance";
  for (const std::string& a : args) s += " '" + a + "'";
  return s;
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

TProgram::TProgram(const RunOptions& options, std::string what)
    : options_(options), what_(std::move(what)), deadline_(Clock::now() + options.bound) {
  IgnoreBrokenPipes();
}

TProgram::TProgram(const std::vector<std::string>& args, const RunOptions& options)
    : TProgram(options, Quoted(args)) {
  std::vector<std::string> argv = {SKYLANCE_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = Environment(options_);
  // These pointers look into the strings of argv and env, which must not change or go away before
  // execve. The forked child has its own copy of both.
  std::vector<char*> cargv, cenv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  for (std::string& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  Start([&] {
    ::execve(SKYLANCE_BIN, cargv.data(), cenv.data());
    Fail("cannot run " SKYLANCE_BIN, 127);
  });
}

TProgram::TProgram(const std::function<std::string()>& body, const RunOptions& options)
    : TProgram(options, "a test child") {
  Start([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const std::string said = body();
    std::size_t done = 0;
    // A pipe may take only part of the text, so the rest is offered again from `done`.
    while (done < said.size()) {
      const ssize_t n = ::write(1, said.data() + done, said.size() - done);
      if (n <= 0) Fail("cannot hand back what it found", 126);
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  });
}

void TProgram::Start(const std::function<void()>& inChild) {
  const RunOptions& o = options_;
  std::array<int, 2> in{-1, -1}, out{-1, -1}, err{-1, -1};
  const bool inputPipe = o.input || o.inputOpen;
  // Close-on-exec keeps the spare pipe ends out of the program. If it inherited the write end of
  // its own input, it would never see end of file. The copies dup2 puts on 0, 1 and 2 do not carry
  // the flag.
  if ((inputPipe && ::pipe2(in.data(), O_CLOEXEC) != 0) || (!o.outputFile && ::pipe2(out.data(), O_CLOEXEC) != 0) ||
      ::pipe2(err.data(), O_CLOEXEC) != 0) {
    ADD_FAILURE() << "cannot make pipes for " << what_ << ": " << std::strerror(errno);
    for (int* fd : {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1]}) CloseFd(*fd);
    ended_ = true;
    return;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    // The child: its standard files first, then its signals and limits.
    int source = -1;
    if (inputPipe) source = in[0];
    else if (o.inputFile) source = ::open(o.inputFile->c_str(), O_RDONLY);
    else if (!o.inputClosed) source = ::open("/dev/null", O_RDONLY);
    const int sink = o.outputFile ? ::open(o.outputFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666) : out[1];
    // Standard error comes first so that Fail can report the later steps to the parent; a failure
    // here shows only as status 125.
    if (::dup2(err[1], 2) < 0) ::_exit(125);
    if ((source < 0 && !o.inputClosed) || sink < 0) Fail("cannot open its standard input or output", 125);
    if (o.inputClosed) ::close(0);
    else if (::dup2(source, 0) < 0) Fail("cannot set its standard input", 125);
    if (::dup2(sink, 1) < 0) Fail("cannot set its standard output", 125);
    // Ignored signals and the signal mask survive both fork and execve, so they are reset by hand.
    for (int sig : {SIGINT, SIGTERM, SIGPIPE, SIGXFSZ}) ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Groups go before the user: after setuid the process no longer has the right to change them.
    // The files above are already open, so they were opened with the test's own rights.
    if (o.asNobody && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      Fail("cannot drop root", 124);
    }
    if (o.fileSizeLimit) {
      const rlimit lim{*o.fileSizeLimit, *o.fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) Fail("cannot limit its file size", 124);
    }
    inChild();
    ::_exit(127);
  }
  // The parent must drop the child's ends: while it held a write end of out or err itself, reading
  // would never reach end of file.
  CloseFd(in[0]);
  CloseFd(out[1]);
  CloseFd(err[1]);
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
  if (pid_ < 0) {
    ADD_FAILURE() << "cannot start " << what_ << ": " << std::strerror(errno);
    CloseFd(in_);
    CloseFd(out_);
    CloseFd(err_);
    ended_ = true;
    return;
  }
  // Its end wakes the wait at once; without a pidfd, Pump looks for it.
  pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  // A blocking write of a long input could hang while the child is itself stuck on a full output
  // pipe that nobody reads.
  if (in_ >= 0) ::fcntl(in_, F_SETFL, O_NONBLOCK);
  if (o.input) {
    pending_ = *o.input;
    closeWhenWritten_ = true;
  }
  if (closeWhenWritten_ && pending_.empty()) CloseFd(in_);
}

TProgram::~TProgram() {
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &raw_, 0);
  }
  CloseFd(in_);
  CloseFd(out_);
  CloseFd(err_);
  CloseFd(pidfd_);
}

void TProgram::Pump(std::chrono::milliseconds wait) {
  std::vector<pollfd> fds;
  // Input is polled only when there is something to write; an idle pipe is writable and would wake
  // poll at once each time.
  if (in_ >= 0 && !pending_.empty()) fds.push_back({in_, POLLOUT, 0});
  if (out_ >= 0) fds.push_back({out_, POLLIN, 0});
  if (err_ >= 0) fds.push_back({err_, POLLIN, 0});
  if (pidfd_ >= 0 && !ended_) fds.push_back({pidfd_, POLLIN, 0});
  // Without a pidfd the end is looked for at least every 10 ms.
  if (pidfd_ < 0) wait = std::min(wait, std::chrono::milliseconds(10));
  // A negative timeout would make poll wait forever, so a deadline already past becomes 0.
  const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(0, wait.count())));
  if (pidfd_ < 0 && !ended_ && pid_ > 0) ended_ = ::waitpid(pid_, &raw_, WNOHANG) == pid_;
  if (ready <= 0) return;
  for (const pollfd& p : fds) {
    if (p.revents == 0) continue;
    if (p.fd == in_) {
      const ssize_t n = ::write(in_, pending_.data(), pending_.size());
      if (n > 0) pending_.erase(0, static_cast<std::size_t>(n));
      // Dropping the unsent text with the descriptor lets the loop in Send end.
      if (n < 0 && errno != EAGAIN && errno != EINTR) pending_.clear(), CloseFd(in_);  // it stopped reading
      if (in_ >= 0 && pending_.empty() && closeWhenWritten_) CloseFd(in_);
    } else if (p.fd == out_ || p.fd == err_) {
      char buf[65536];
      const ssize_t n = ::read(p.fd, buf, sizeof buf);
      if (n > 0) (p.fd == out_ ? outText_ : errText_).append(buf, static_cast<std::size_t>(n));
      else if (n == 0 || (errno != EAGAIN && errno != EINTR)) CloseFd(p.fd == out_ ? out_ : err_);
    } else if (p.fd == pidfd_) {
      ended_ = ::waitpid(pid_, &raw_, WNOHANG) == pid_;
    }
  }
}

bool TProgram::Running() {
  Pump(std::chrono::milliseconds(0));
  return !ended_;
}

bool TProgram::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds wait) {
  // The second Running() turns the answer to false if the program ended just as `done` came to
  // hold.
  return WaitUntil([&] { return !Running() || done(); }, wait) && Running();
}

bool TProgram::Send(std::string_view text) {
  if (in_ < 0) return false;
  pending_.append(text);
  while (in_ >= 0 && !pending_.empty() && !PastBound()) {
    Pump(std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()));
  }
  return in_ >= 0 && pending_.empty();
}

void TProgram::CloseInput() {
  closeWhenWritten_ = true;
  if (pending_.empty()) CloseFd(in_);
}

std::optional<std::string> TProgram::ReadLine(std::chrono::milliseconds wait) {
  const auto until = std::min(deadline_, Clock::now() + wait);
  for (;;) {
    // With "ab\ncd" collected, the first call returns "ab" and sets read_ to 3; "cd" waits for its
    // line break and is not returned without one.
    const std::size_t nl = outText_.find('\n', read_);
    if (nl != std::string::npos) {
      std::string line = outText_.substr(read_, nl - read_);
      read_ = nl + 1;
      return line;
    }
    if (out_ < 0 || Clock::now() >= until) return std::nullopt;
    // The cast rounds down, so with 0.4 ms left the wait would be 0 and the loop would spin; the
    // extra millisecond prevents that.
    Pump(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()) + std::chrono::milliseconds(1));
  }
}

Outcome TProgram::Finish() {
  if (pid_ <= 0) return {false, -1, outText_, errText_};  // it never started; that failure is told
  CloseInput();
  // The end of the process is not enough: output may still sit in the pipes, so both must reach
  // end of file too.
  while ((!ended_ || out_ >= 0 || err_ >= 0) && !PastBound()) {
    Pump(std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()) + std::chrono::milliseconds(1));
  }
  if (!ended_ && pid_ > 0) {
    ADD_FAILURE() << what_ << " still ran after " << options_.bound.count() << " s; killed";
    ::kill(pid_, SIGKILL);
    ended_ = ::waitpid(pid_, &raw_, 0) == pid_;
  }
  Outcome r;
  r.exited = WIFEXITED(raw_);
  // An exit with 3 gives exited true and status 3; a death by SIGKILL gives exited false and
  // status 9.
  r.status = r.exited ? WEXITSTATUS(raw_) : WIFSIGNALED(raw_) ? WTERMSIG(raw_) : -1;
  r.out = outText_;
  r.err = errText_;
  return r;
}

Outcome RunProgram(const std::vector<std::string>& args, const RunOptions& options) {
  return TProgram(args, options).Finish();
}

Outcome RunInChild(const std::function<std::string()>& body, const RunOptions& options) {
  // What `body` changes in memory stays in the child, including test failures it records, so
  // findings must come back in the returned text.
  return TProgram(body, options).Finish();
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  const auto until = Clock::now() + bound;
  for (;;) {
    // The condition is asked before the clock, so even a bound of 0 checks it once.
    if (done()) return true;
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool WaitsOnInput(pid_t pid) {
  // "NR ARG1 ...": the system call the process stands in, and its arguments.
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  // A process that is not blocked shows the word "running" here, which fails to parse as a number
  // and gives false.
  long nr = -1;
  std::string fd;
  return static_cast<bool>(in >> nr >> fd) && nr == SYS_read && fd == "0x0";
}

}  // namespace testsupport
