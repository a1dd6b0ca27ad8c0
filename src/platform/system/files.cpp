#include "platform/system/files.h"

#include "platform/page/browser.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ios>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

namespace plat {

namespace {

std::string Reason(int err) { return std::strerror(err); }

// A variable's value when it is an absolute path; the XDG rules say a
// relative one is invalid and must be ignored, and an empty one means unset.
std::optional<std::string> AbsoluteVar(const Environment& env, const std::string& name) {
  std::optional<std::string> v = env(name);
  if (!v || v->empty() || v->front() != '/') return std::nullopt;
  while (v->size() > 1 && v->back() == '/') v->pop_back();
  if (*v == "/") v->clear();  // so that appending "/skylance" gives "/skylance"
  return v;
}

std::string HomeOrThrow(const Environment& env, const char* what, const char* xdgVar) {
  if (std::optional<std::string> home = AbsoluteVar(env, "HOME")) return *home;
  throw FileError(std::string("cannot find the ") + what + " folder: neither " + xdgVar +
                  " nor HOME is set to an absolute path");
}

// $XDG_CONFIG_HOME, else ~/.config; nothing when neither can be had.
std::optional<std::string> ConfigHome(const Environment& env) {
  if (auto v = AbsoluteVar(env, "XDG_CONFIG_HOME")) return v;
  if (auto home = AbsoluteVar(env, "HOME")) return *home + "/.config";
  return std::nullopt;
}

// One character of a shell word and whether it was quoted by a backslash.
struct ShellChar {
  char c;
  bool escaped;
};

// Reads the value of `NAME=value` as the shell would for the simple forms a
// user-dirs.dirs holds: "double quoted" or bare, with backslash escapes.
// Nothing for anything fancier (single quotes, an unclosed quote, text after
// the value).
std::optional<std::vector<ShellChar>> ShellValue(std::string_view s) {
  std::vector<ShellChar> out;
  std::size_t i = 0;
  if (i < s.size() && s[i] == '"') {
    ++i;
    bool closed = false;
    while (i < s.size()) {
      const char c = s[i++];
      if (c == '"') {
        closed = true;
        break;
      }
      if (c == '\\' && i < s.size() && std::string_view("\"\\$`").find(s[i]) != std::string_view::npos) {
        out.push_back({s[i++], true});
      } else {
        out.push_back({c, false});
      }
    }
    if (!closed) return std::nullopt;
  } else {
    while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '#') {
      const char c = s[i++];
      if (c == '\'' || c == '"') return std::nullopt;
      if (c == '\\' && i < s.size()) {
        out.push_back({s[i++], true});
      } else {
        out.push_back({c, false});
      }
    }
  }
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i < s.size() && s[i] != '#') return std::nullopt;
  return out;
}

bool StartsWithWord(const std::vector<ShellChar>& v, std::size_t at, std::string_view word) {
  if (v.size() - at < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (v[at + k].escaped || v[at + k].c != word[k]) return false;
  }
  return true;
}

// Where the temporary file of a write gets its unique part from, together
// with the process id.
std::atomic<unsigned> tempCounter{0};

// Closes and removes a half-written temporary file and returns the error.
std::string Abandon(int fd, const std::string& temp, const std::string& path, int err) {
  if (fd >= 0) ::close(fd);
  ::unlink(temp.c_str());
  return "cannot write " + path + ": " + Reason(err);
}

// Links followed at most before a chain counts as a loop, as the kernel
// counts them.
constexpr int kMostLinks = 40;

// The name a write of `target` is made under first: hidden, beside it.
std::string TempName(const std::string& target, unsigned n) {
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  return folder + "." + base + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n);
}

}  // namespace

std::optional<std::string> FollowLinks(const std::string& path, std::string& target) {
  target = path;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
    if (links == kMostLinks) return Reason(ELOOP);
    std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0) + 64, '\0');
    ssize_t n;
    // A link changed since lstat may have grown: read until it fits.
    while ((n = ::readlink(target.c_str(), to.data(), to.size())) >= 0 && static_cast<std::size_t>(n) == to.size()) {
      to.resize(to.size() * 2);
    }
    if (n < 0) return Reason(errno);
    if (n == 0) return Reason(ENOENT);
    to.resize(static_cast<std::size_t>(n));
    if (to.front() != '/') {
      const std::size_t slash = target.rfind('/');
      // Joined, not tidied: "a/../b" must be walked as the system walks it,
      // as "a" may itself be a link.
      if (slash != std::string::npos) to.insert(0, target, 0, slash + 1);
    }
    target = std::move(to);
  }
}

std::string LongestTempName(const std::string& target) {
  return TempName(target, std::numeric_limits<unsigned>::max());
}

Environment ProcessEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
}

std::string ConfigDir(const Environment& env) {
  if (auto v = AbsoluteVar(env, "XDG_CONFIG_HOME")) return *v + "/skylance";
  return HomeOrThrow(env, "settings", "XDG_CONFIG_HOME") + "/.config/skylance";
}

std::string DataDir(const Environment& env) {
  if (auto v = AbsoluteVar(env, "XDG_DATA_HOME")) return *v + "/skylance";
  return HomeOrThrow(env, "high-score", "XDG_DATA_HOME") + "/.local/share/skylance";
}

std::string PicturesDir(const Environment& env) {
  if (auto v = AbsoluteVar(env, "XDG_PICTURES_DIR")) return *v + "/Skylance";
  if (std::optional<std::string> config = ConfigHome(env)) {
    const SmallFile f = ReadSmallFile(*config + "/user-dirs.dirs");
    if (f.status == SmallFile::Status::Ok) {
      std::optional<std::string> home = env("HOME");
      if (auto dir = PicturesDirFromUserDirs(f.bytes, home)) {
        while (dir->size() > 1 && dir->back() == '/') dir->pop_back();
        if (*dir == "/") dir->clear();
        return *dir + "/Skylance";
      }
    }
  }
  return HomeOrThrow(env, "screenshot", "XDG_PICTURES_DIR") + "/Pictures/Skylance";
}

std::optional<std::string> PicturesDirFromUserDirs(std::string_view text, const std::optional<std::string>& home) {
  constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
  // As in the shell, the last assignment counts.
  std::optional<std::vector<ShellChar>> last;
  bool assigned = false;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.starts_with("export ")) {
      line.remove_prefix(7);
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    }
    if (!line.starts_with(kKey)) continue;
    assigned = true;
    last = ShellValue(line.substr(kKey.size()));
  }
  if (!assigned || !last) return std::nullopt;

  const std::vector<ShellChar>& v = *last;
  std::string out;
  std::size_t i = 0;
  if (StartsWithWord(v, 0, "$HOME") && (v.size() == 5 || v[5].c == '/')) {
    i = 5;
  } else if (StartsWithWord(v, 0, "${HOME}")) {
    i = 7;
  }
  if (i > 0) {
    if (!home || home->empty() || home->front() != '/') return std::nullopt;
    out = *home;
  }
  for (; i < v.size(); ++i) {
    // Any other expansion or command would need a shell: not ours to run.
    if (!v[i].escaped && (v[i].c == '$' || v[i].c == '`')) return std::nullopt;
    out += v[i].c;
  }
  if (out.empty() || out.front() != '/') return std::nullopt;
  return out;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::optional<std::string> MakeFolder(const std::string& path, mode_t mode) {
  if (path.empty()) return "cannot create a folder with an empty name";
  auto isFolder = [](const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  };
  // Each prefix that ends before a '/', then the whole path.
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string prefix = path.substr(0, end);
    if (!prefix.empty() && prefix.back() != '/' && ::mkdir(prefix.c_str(), mode) != 0) {
      const int err = errno;
      // An existing folder may still fail with EACCES or EROFS on some
      // systems; only a prefix that is not a folder afterwards is an error.
      if (!isFolder(prefix)) return "cannot create folder " + path + ": " + Reason(err == EEXIST ? ENOTDIR : err);
    }
    if (end == std::string::npos) break;
  }
  return std::nullopt;
}

namespace {

// Makes the folder `path` lies in (with 0700), when it names one.
std::optional<std::string> MakeFolderOf(const std::string& path) {
  const std::string folder = FolderOf(path);
  if (folder == "." || folder == "/") return std::nullopt;
  return MakeFolder(folder);
}

}  // namespace

std::optional<std::string> WriteFileAtomically(const std::string& path, std::string_view bytes) {
  // A file that is a link to another (a player's dotfiles folder, say) stays
  // a link: the file it points to is the one replaced, or made when the
  // link points to nothing yet.
  std::string target;
  if (auto err = FollowLinks(path, target)) return "cannot write " + path + ": " + *err;
  // Only a file is replaced: a rename over /dev/full or a pipe would put a
  // plain file where the device or pipe was.
  struct stat tst {};
  const bool exists = ::lstat(target.c_str(), &tst) == 0;
  if (exists && !S_ISREG(tst.st_mode) && !S_ISDIR(tst.st_mode)) {
    return "cannot write " + path + ": not a regular file";
  }
  const std::size_t slash = target.rfind('/');
  const std::string folder = FolderOf(target);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty()) return "cannot write " + path + ": " + Reason(EISDIR);

  // A hidden name beside the target: the rename must stay within one file
  // system, and O_EXCL makes sure no other file, or link planted by someone
  // else, is ever written through.
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = TempName(target, tempCounter.fetch_add(1));
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt >= 100)) return "cannot write " + path + ": " + Reason(errno);
  }

  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, std::min<std::size_t>(left, std::size_t{1} << 30));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Abandon(fd, temp, path, errno);
    }
    if (n == 0) return Abandon(fd, temp, path, EIO);
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // The new file is made with the umask's mode; the one it replaces keeps
  // its own (a player's "chmod 600" stays).
  if (exists && S_ISREG(tst.st_mode) && ::fchmod(fd, tst.st_mode & 07777) != 0) return Abandon(fd, temp, path, errno);
  if (::fsync(fd) != 0) return Abandon(fd, temp, path, errno);
  // close() is where some file systems (NFS) report a failed write.
  if (::close(fd) != 0) return Abandon(-1, temp, path, errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) return Abandon(-1, temp, path, errno);

  // Makes the rename itself survive a power cut. The new file is in place by
  // now, so only a real I/O error is worth a word; some file systems simply
  // do not flush folders (EINVAL).
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    const bool failed = ::fsync(dfd) != 0 && errno != EINVAL && errno != ENOTSUP;
    const int err = errno;
    ::close(dfd);
    if (failed) return "cannot write " + path + ": " + Reason(err) + " (while flushing its folder)";
  }
  KeepFilesInStorage();
  return std::nullopt;
}

std::optional<std::string> SaveFile(const std::string& path, std::string_view bytes) {
  if (auto err = MakeFolderOf(path)) return err;
  return WriteFileAtomically(path, bytes);
}

MovedAside MoveAside(const std::string& linkOrFile) {
  MovedAside out;
  // A link's file goes aside, not the link: moving the link would leave the
  // next write a plain file where the player's link was.
  std::string path;
  if (auto err = FollowLinks(linkOrFile, path)) {
    out.error = "cannot move " + linkOrFile + " aside: " + *err;
    return out;
  }
  for (int n = 0; n < 1000; ++n) {
    std::string name = path + ".bad";
    if (n > 0) name.append(".").append(std::to_string(n));
    // link() never replaces its target, so two copies of the game moving
    // files aside at once cannot take the same name; rename() would.
    if (::link(path.c_str(), name.c_str()) == 0) {
      if (::unlink(path.c_str()) != 0) {
        const int err = errno;
        ::unlink(name.c_str());
        out.error = "cannot move " + path + " aside: " + Reason(err);
        return out;
      }
      out.name = name;
      KeepFilesInStorage();
      return out;
    }
    if (errno == EEXIST) continue;
    // File systems without hard links: a name no one has, then a rename.
    if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK) {
      struct stat st {};
      if (::lstat(name.c_str(), &st) == 0) continue;
      if (::rename(path.c_str(), name.c_str()) == 0) {
        out.name = name;
        KeepFilesInStorage();
        return out;
      }
    }
    out.error = "cannot move " + path + " aside to " + name + ": " + Reason(errno);
    return out;
  }
  out.error = "cannot move " + path + " aside: 1000 copies are there already";
  return out;
}

FileLock::FileLock(const std::string& path, int waitMs) {
  const std::string lockPath = path + ".lock";
  if (auto err = MakeFolderOf(lockPath)) {
    error_ = *err;
    return;
  }
  int fd;
  do {
    fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error_ = "cannot lock " + path + ": " + lockPath + ": " + Reason(errno);
    return;
  }
  // Polled rather than a blocking flock() with an alarm: no signal games,
  // and the wait stays bounded whatever the other holder does.
  constexpr int kStepMs = 10;
  for (int waited = 0;; waited += kStepMs) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return;
    }
    const int err = errno;
    if ((err != EWOULDBLOCK && err != EINTR) || waited >= waitMs) {
      ::close(fd);
      error_ = "cannot lock " + path + ": ";
      if (err == EWOULDBLOCK) {
        error_.append("another copy of the game has held it for ").append(std::to_string(waitMs)).append(" ms");
      } else {
        error_.append(Reason(err));
      }
      return;
    }
    ::usleep(kStepMs * 1000);
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
}

SmallFile ReadSmallFile(const std::string& path, std::size_t limit) {
  SmallFile f;
  auto fail = [&](const std::string& why) {
    f.status = SmallFile::Status::Failed;
    f.bytes.clear();
    f.error = "cannot read " + path + ": " + why;
    return f;
  };
  // O_NONBLOCK: opening a named pipe must not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return f;
    return fail(Reason(errno));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(Reason(errno));
  if (S_ISDIR(st.st_mode)) return fail(Reason(EISDIR));
  if (!S_ISREG(st.st_mode)) return fail("not a regular file");
  const std::string tooLarge = "too large (over " + std::to_string(limit) + " bytes)";
  if (static_cast<unsigned long long>(st.st_size) > limit) return fail(tooLarge);

  // The size may change while we read: read at most one byte past the limit
  // to notice.
  f.bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == f.bytes.size()) {
      if (got > limit) break;
      f.bytes.resize(std::min(limit + 1, got * 2));
    }
    const ssize_t n = ::read(fd, f.bytes.data() + got, f.bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(Reason(errno));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > limit) return fail(tooLarge);
  f.bytes.resize(got);
  f.status = SmallFile::Status::Ok;
  return f;
}

// Reads an open descriptor in 64 KiB pieces; seeks only back to the start.
class ReadStream::Buffer : public std::streambuf {
 public:
  Buffer(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~Buffer() override {
    if (owned_) ::close(fd_);
  }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    ssize_t got;
    do {
      got = ::read(fd_, data_, sizeof data_);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      throw std::ios_base::failure("read", std::error_code(errno, std::system_category()));
    }
    if (got == 0) return traits_type::eof();
    setg(data_, data_, data_ + got);
    return traits_type::to_int_type(*gptr());
  }
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
    if (pos != pos_type(0) || !(which & std::ios_base::in) || ::lseek(fd_, 0, SEEK_SET) != 0) {
      return pos_type(off_type(-1));
    }
    setg(data_, data_, data_);
    return pos;
  }
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
    if (off == 0 && dir == std::ios_base::beg) return seekpos(pos_type(0), which);
    return pos_type(off_type(-1));
  }

 private:
  int fd_;
  bool owned_;
  char data_[1 << 16];
};

ReadStream::ReadStream(const std::string& path) {
  const bool standardInput = path == "-";
  const std::string name = standardInput ? "standard input" : path;
  int fd = 0;
  if (!standardInput) {
    do {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw FileError("cannot read " + name + ": " + std::strerror(errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    if (!standardInput) ::close(fd);
    throw FileError("cannot read " + name + ": " + std::strerror(err));
  }
  // Standard input is read as it comes even from a file: its offset is
  // shared with whoever handed it over.
  rereadable_ = !standardInput && S_ISREG(st.st_mode);
  buffer_ = std::make_unique<Buffer>(fd, !standardInput);
  stream_ = std::make_unique<std::istream>(buffer_.get());
}

ReadStream::~ReadStream() = default;

std::istream& ReadStream::Stream() { return *stream_; }

}  // namespace plat
