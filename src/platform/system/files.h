#pragma once
// The files the game keeps between runs: where they live (the XDG base
// folders), how a small one is read, and how one is replaced so that a crash,
// a full disk or a power cut leaves either the old file or the new one, never
// half of each.
//
// Errors are one line that names the file and the system's reason, e.g.
// "cannot write /x/scores.toml: No space left on device"; the game shows it
// and goes on.
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>

namespace plat {

// A folder the game cannot work out (no HOME, say). Carries a one-line reason.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Looks up one environment variable; nothing when it is not set.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;
// The process's own environment.
Environment ProcessEnvironment();

// $XDG_CONFIG_HOME/skylance, else ~/.config/skylance: the settings.
std::string ConfigDir(const Environment& env = ProcessEnvironment());
// $XDG_DATA_HOME/skylance, else ~/.local/share/skylance: the high scores.
std::string DataDir(const Environment& env = ProcessEnvironment());
// $XDG_PICTURES_DIR/Skylance, the pictures folder taken from the environment
// or from $XDG_CONFIG_HOME/user-dirs.dirs, else ~/Pictures/Skylance: the
// screenshots.
// All three ignore an empty or relative XDG value, as the XDG rules ask, and
// throw FileError when the folder depends on HOME and HOME is not set (or is
// not an absolute path). None of them creates anything.
std::string PicturesDir(const Environment& env = ProcessEnvironment());

// The pictures folder that a user-dirs.dirs text names, with "$HOME" (or
// "${HOME}") at its start replaced by `home`; nothing when the text names
// none, names a relative one, or needs anything else expanded. The text is
// read as data only: nothing in it is ever run.
std::optional<std::string> PicturesDirFromUserDirs(std::string_view text, const std::optional<std::string>& home);

// The folder `path` lies in: "." for a bare name, "/" for a name at the root.
std::string FolderOf(const std::string& path);

// Creates `path` and any missing parents with `mode` (before the umask);
// folders that exist already are left as they are. Returns the error, e.g.
// "cannot create folder /x/y: Not a directory", or nothing.
[[nodiscard]] std::optional<std::string> MakeFolder(const std::string& path, mode_t mode = 0700);

// Replaces `path` with `bytes` all at once: writes a new file beside it,
// flushes it to the disk, renames it over the old one and flushes the folder.
// The new file keeps the old one's permission bits. When `path` is a
// symbolic link (or a chain of them) the file it leads to is replaced, or
// made if the link points to nothing, and the link stays; a chain that loops
// is an error. On any failure the old file is untouched and no temporary
// file is left. Returns the error or nothing.
[[nodiscard]] std::optional<std::string> WriteFileAtomically(const std::string& path, std::string_view bytes);

// The file `path` leads to once the symbolic links at its end are followed,
// into `target` (`path` itself when it is no link): the file
// WriteFileAtomically replaces and MoveAside moves. A link's relative target
// is taken from the link's folder, and the last link may point to nothing
// yet. Returns the reason when the chain loops or a link cannot be read.
[[nodiscard]] std::optional<std::string> FollowLinks(const std::string& path, std::string& target);

// The longest name WriteFileAtomically gives the new file beside `target`
// while it writes it: a folder whose names cannot be this long cannot have
// `target` replaced.
std::string LongestTempName(const std::string& target);

// The player's own files (settings, scores): WriteFileAtomically, after
// creating the file's folder and any missing parents with 0700, as nobody
// else has any business reading them. Returns the error, naming the folder
// or the file and the reason, or nothing.
[[nodiscard]] std::optional<std::string> SaveFile(const std::string& path, std::string_view bytes);

// Renames `path` to the first of PATH.bad, PATH.bad.1, PATH.bad.2, ... that
// does not exist, never replacing one: each broken copy a player had is kept.
// A link is followed (FollowLinks): the file it leads to is moved aside
// beside itself, and the link stays, so the next write goes through it.
// Returns the new name, or the error naming the file and the reason.
struct MovedAside {
  std::string name;   // where it went, when moved
  std::string error;  // one line, when not
};
MovedAside MoveAside(const std::string& path);

// An advisory lock on a file beside the one it guards (PATH.lock), held for
// as long as the object lives, so that copies of the game running at once
// read, merge and write a shared file one after another.
class FileLock {
 public:
  // Takes the lock on `path`.lock, creating it (and its folder) if needed,
  // waiting up to `waitMs` for another holder to let go. On failure the
  // lock is not held and Error() says why in one line.
  FileLock(const std::string& path, int waitMs);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool Held() const { return fd_ >= 0; }
  const std::string& Error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

// Settings and scores are a few kilobytes; anything this large is not ours.
inline constexpr std::size_t kSmallFileLimit = 1 << 20;  // bytes

// A whole small file, or why it could not be had.
struct SmallFile {
  enum class Status { Ok, Missing, Failed };
  Status status = Status::Missing;
  std::string bytes;  // the contents, when Ok
  std::string error;  // one line naming the file and the reason, when Failed
};

// Reads all of `path`. A file that does not exist is Missing (no error); a
// folder, a device or pipe, a file over `limit` bytes or one the system will
// not open is Failed. Never blocks on a pipe.
SmallFile ReadSmallFile(const std::string& path, std::size_t limit = kSmallFileLimit);

// A stream read straight from a file or standard input, for text that can
// be any size (input scripts): a read error throws std::ios_base::failure
// carrying the system's error code, where a plain file stream would only end
// early, and whether it may be read twice is known before any reading.
class ReadStream {
 public:
  // Opens `path`, or standard input for "-". A folder, a missing file or a
  // closed standard input is a FileError naming it and the reason
  // ("cannot read /tmp: Is a directory").
  explicit ReadStream(const std::string& path);
  ~ReadStream();
  ReadStream(const ReadStream&) = delete;
  ReadStream& operator=(const ReadStream&) = delete;

  std::istream& Stream();
  // A regular file: it can be read through once and then again from its
  // start. Pipes, terminals and devices are read once, as they come.
  bool Rereadable() const { return rereadable_; }

 private:
  class Buffer;
  std::unique_ptr<Buffer> buffer_;
  std::unique_ptr<std::istream> stream_;
  bool rereadable_ = false;
};

}  // namespace plat
