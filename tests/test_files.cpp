/*
 * Checks the functions that find the settings, score and picture folders, make folders, read small
 * files and replace files whole, mostly against a real file system. Folder lookups take the
 * environment as a function built from a map, so a table row can describe a whole environment
 * without changing the process's own; one test covers the default, which does read the process.
 * Failures arrive in different forms: lookups throw, and Outcome turns that into text a table can
 * hold, while MakeFolder and WriteFileAtomically return an optional message that is nullopt on
 * success, and ReadSmallFile fills in a status and an error. Tests that write then list the folder
 * too, because a leftover temporary file would not show in the target's contents.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/system/files.h"
#include "support/run_program.h"
#include "support/text_files.h"

namespace {

using testsupport::Slurp;

namespace fs = std::filesystem;
using plat::SmallFile;

// A fresh folder per test, removed afterwards.
class FilesTest : public ::testing::Test {
 protected:
  // The folder's path, with no slash at its end; tests add "/name" themselves and expect the same
  // spelling back in error messages.
  std::string dir;
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X's in place, so it needs a string that can be
    // changed; dir takes the path only after that has worked.
    std::string tmpl = (fs::temp_directory_path() / "skylance_files_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Writes a file and returns its path. The stream is a temporary, closed at the end of its
  // statement, so the bytes are on file before the path is handed out. An existing file is
  // replaced, but parent folders are not made: for "dotfiles/settings.toml" the test has to call
  // MakeFolder first.
  std::string Put(const std::string& name, const std::string& bytes) {
    const std::string p = dir + "/" + name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  // Every name in a folder, to catch temporary files left behind.
  static std::set<std::string> Names(const std::string& folder) {
    // A set, because a folder is listed in no fixed order. Subfolders count as names too, but what
    // is inside them does not.
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
  }
};

// Builds a stand-alone environment lookup. The map is captured by value, so the function may
// outlive the argument. A name not in the map gives nullopt while one mapped to "" gives an empty
// string, which keeps unset and empty apart for the code under test.
plat::Environment Env(std::map<std::string, std::string> vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// What a folder function gives: its path, or "error: " and the message.
template <class F>
std::string Outcome(F f) {
  // Catches FileError alone: another kind of exception goes on to the test framework and fails the
  // test instead of passing for an expected message.
  try {
    return f();
  } catch (const plat::FileError& e) {
    return std::string("error: ") + e.what();
  }
}

// Each row runs through all three lookups, since they fail separately: with a relative HOME and
// XDG_DATA_HOME set to "/d", the score folder is still "/d/skylance" while the other two are
// errors. Slashes at the end of a value are dropped before the name is added, so "/c//" gives
// "/c/skylance" and "/" gives "/Skylance".
TEST(XdgFolders, FromTheEnvironment) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::string config, data, pictures;
  } cases[] = {
      {"all set",
       {{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/c"}, {"XDG_DATA_HOME", "/d"}, {"XDG_PICTURES_DIR", "/p"}},
       "/c/skylance",
       "/d/skylance",
       "/p/Skylance"},
      {"unset: under HOME",
       {{"HOME", "/h"}},
       "/h/.config/skylance",
       "/h/.local/share/skylance",
       "/h/Pictures/Skylance"},
      {"relative values are ignored",
       {{"HOME", "/h"}, {"XDG_CONFIG_HOME", "conf"}, {"XDG_DATA_HOME", "./d"}, {"XDG_PICTURES_DIR", "~/P"}},
       "/h/.config/skylance",
       "/h/.local/share/skylance",
       "/h/Pictures/Skylance"},
      {"empty values are unset",
       {{"HOME", "/h"}, {"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", ""}, {"XDG_PICTURES_DIR", ""}},
       "/h/.config/skylance",
       "/h/.local/share/skylance",
       "/h/Pictures/Skylance"},
      {"trailing slashes",
       {{"HOME", "/h/"}, {"XDG_CONFIG_HOME", "/c//"}, {"XDG_PICTURES_DIR", "/"}},
       "/c/skylance",
       "/h/.local/share/skylance",
       "/Skylance"},
      {"no HOME but XDG set",
       {{"XDG_CONFIG_HOME", "/c"}, {"XDG_DATA_HOME", "/d"}, {"XDG_PICTURES_DIR", "/p"}},
       "/c/skylance",
       "/d/skylance",
       "/p/Skylance"},
      {"no HOME at all",
       {},
       "error: cannot find the settings folder: neither XDG_CONFIG_HOME nor HOME is set to an absolute path",
       "error: cannot find the high-score folder: neither XDG_DATA_HOME nor HOME is set to an absolute path",
       "error: cannot find the screenshot folder: neither XDG_PICTURES_DIR nor HOME is set to an absolute path"},
      {"relative HOME counts as none",
       {{"HOME", "h"}, {"XDG_DATA_HOME", "/d"}},
       "error: cannot find the settings folder: neither XDG_CONFIG_HOME nor HOME is set to an absolute path",
       "/d/skylance",
       "error: cannot find the screenshot folder: neither XDG_PICTURES_DIR nor HOME is set to an absolute path"},
  };
  for (const Case& c : cases) {
    const plat::Environment env = Env(c.env);
    EXPECT_EQ(Outcome([&] { return plat::ConfigDir(env); }), c.config) << c.name;
    EXPECT_EQ(Outcome([&] { return plat::DataDir(env); }), c.data) << c.name;
    // PicturesDir also looks for user-dirs.dirs in the config folder, so rows without a usable
    // XDG_PICTURES_DIR count on there being no such file under /h/.config on the machine.
    EXPECT_EQ(Outcome([&] { return plat::PicturesDir(env); }), c.pictures) << c.name;
  }
}

TEST(XdgFolders, TheProcessEnvironmentIsTheDefault) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied before setenv, which may invalidate the pointer getenv gave. A null pointer becomes
  // nullopt, as a string must not be built from it.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("XDG_CONFIG_HOME", "/somewhere/else", 1);
  // EXPECT and not ASSERT: a mismatch must not return before the variable is put back, or later
  // tests in this process would see the changed value.
  EXPECT_EQ(plat::ConfigDir(), "/somewhere/else/skylance");
  // A variable that was not set is removed again, not left as an empty string.
  if (saved) {
    ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

// Parses the text directly, with no file involved. The last assignment decides even when it is
// unusable: "/good" followed by "bad" gives nullopt, not "/good". A variable's name is taken
// whole, so $HOMEWORK is not $HOME followed by "WORK", and variables other than HOME make the
// value unusable.
TEST(XdgFolders, PicturesFolderFromUserDirsText) {
  // An optional, so that rows can also pass no home at all or a relative one.
  const std::optional<std::string> home = "/home/ann";
  struct Case {
    const char* text;
    std::optional<std::string> home;
    std::optional<std::string> want;
  } cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", home, "/home/ann/Bilder"},
      {"XDG_PICTURES_DIR=\"${HOME}/Pics\"", home, "/home/ann/Pics"},
      {"XDG_PICTURES_DIR=\"$HOME\"", home, "/home/ann"},
      {"XDG_PICTURES_DIR=$HOME/Bare # a comment", home, "/home/ann/Bare"},
      {"XDG_PICTURES_DIR=\"$HOME/My Pictures\"", home, "/home/ann/My Pictures"},
      {"XDG_PICTURES_DIR=\"/srv/pictures\"", home, "/srv/pictures"},
      {"XDG_PICTURES_DIR=\"/srv/cost\\$5\"", home, "/srv/cost$5"},
      {"# written by xdg-user-dirs-update\n"
       "# XDG_PICTURES_DIR=\"/commented\"\n"
       "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "  XDG_PICTURES_DIR=\"$HOME/First\"\n"
       "XDG_PICTURES_DIR=\"$HOME/Last\"\n",
       home, "/home/ann/Last"},
      {"export XDG_PICTURES_DIR=\"/exported\"", home, "/exported"},
      // Nothing usable: fall back.
      {"", home, std::nullopt},
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"", home, std::nullopt},
      {"XDG_PICTURES_DIR=\"Pictures\"", home, std::nullopt},
      {"XDG_PICTURES_DIR=\"$HOME/P\"", std::nullopt, std::nullopt},
      {"XDG_PICTURES_DIR=\"$HOME/P\"", "relative", std::nullopt},
      {"XDG_PICTURES_DIR=\"$HOMEWORK/P\"", home, std::nullopt},
      {"XDG_PICTURES_DIR=\"$USER/P\"", home, std::nullopt},
      {"XDG_PICTURES_DIR=\"/p/$USER\"", home, std::nullopt},
      {"XDG_PICTURES_DIR=\"$(touch /tmp/skylance_ran)\"", home, std::nullopt},
      {"XDG_PICTURES_DIR=\"/x/`touch /tmp/skylance_ran`\"", home, std::nullopt},
      {"XDG_PICTURES_DIR='/single/quotes'", home, std::nullopt},
      {"XDG_PICTURES_DIR=\"/unclosed", home, std::nullopt},
      {"XDG_PICTURES_DIR=\"/a\" extra", home, std::nullopt},
      {"XDG_PICTURES_DIR=\"\\$HOME/escaped\"", home, std::nullopt},
      {"XDG_PICTURES_DIR=\"/good\"\nXDG_PICTURES_DIR=\"bad\"", home, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::PicturesDirFromUserDirs(c.text, c.home), c.want) << c.text;
  }
  // Two rows hold a touch command, one in $( ) and one in backquotes. Had the text been run by a
  // shell, this file would exist.
  EXPECT_FALSE(fs::exists("/tmp/skylance_ran"));
}

TEST_F(FilesTest, PicturesFolderReadsUserDirsFromTheConfigFolder) {
  // Serves the rows whose XDG_CONFIG_HOME is dir; the file for the row that has HOME alone is
  // written below.
  Put("user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::string want;
  } cases[] = {
      {"file under XDG_CONFIG_HOME", {{"HOME", "/h"}, {"XDG_CONFIG_HOME", dir}}, "/h/Bilder/Skylance"},
      {"the environment wins",
       {{"HOME", "/h"}, {"XDG_CONFIG_HOME", dir}, {"XDG_PICTURES_DIR", "/env"}},
       "/env/Skylance"},
      {"a relative environment value falls through to the file",
       {{"HOME", "/h"}, {"XDG_CONFIG_HOME", dir}, {"XDG_PICTURES_DIR", "env"}},
       "/h/Bilder/Skylance"},
      {"file under HOME/.config", {{"HOME", dir + "/home"}}, dir + "/home/Shots/Skylance"},
      {"no HOME to expand: fall back needs HOME too",
       {{"XDG_CONFIG_HOME", dir}},
       "error: cannot find the screenshot folder: neither XDG_PICTURES_DIR nor HOME is set to an absolute path"},
  };
  // Put does not make parents, so the folder comes first. With HOME set to dir/home and no
  // XDG_CONFIG_HOME, the lookup reads dir/home/.config/user-dirs.dirs, and "$HOME/Shots" there
  // becomes dir/home/Shots, with "/Skylance" added.
  ASSERT_FALSE(plat::MakeFolder(dir + "/home/.config"));
  Put("home/.config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Shots\"\n");
  for (const Case& c : cases) {
    EXPECT_EQ(Outcome([&] { return plat::PicturesDir(Env(c.env)); }), c.want) << c.name;
  }
}

TEST_F(FilesTest, MakeFolderCreatesParentsPrivately) {
  const std::string deep = dir + "/a/b/c";
  ASSERT_EQ(plat::MakeFolder(deep), std::nullopt);
  for (const std::string& p : {dir + "/a", dir + "/a/b", deep}) {
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << p;
    // The mask drops the file type bits that st_mode also carries. The parents are checked as well
    // as the last folder, since each one made on the way must be closed to other users.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
  }
  // Again, and with a trailing slash: the folder is there, nothing to do.
  EXPECT_EQ(plat::MakeFolder(deep), std::nullopt);
  EXPECT_EQ(plat::MakeFolder(deep + "/"), std::nullopt);
  // An existing folder keeps its own mode.
  ::chmod(deep.c_str(), 0755);
  // 0755 differs from the 0700 a new folder gets, so a call that set the mode again would show
  // below.
  EXPECT_EQ(plat::MakeFolder(deep), std::nullopt);
  struct stat st {};
  ::stat(deep.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

// The message names the whole path asked for, not the part that blocked it: for file/sub/deeper
// the obstacle is "file", yet the full path is reported.
TEST_F(FilesTest, MakeFolderReportsWhatStandsInTheWay) {
  Put("file", "x");
  struct Case {
    std::string path;
    std::string error;
  } cases[] = {
      {dir + "/file", "cannot create folder " + dir + "/file: Not a directory"},
      {dir + "/file/sub/deeper", "cannot create folder " + dir + "/file/sub/deeper: Not a directory"},
      {"", "cannot create a folder with an empty name"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::MakeFolder(c.path), c.error) << c.path;
  }
  EXPECT_EQ(Slurp(dir + "/file"), "x");
}

TEST_F(FilesTest, AtomicWriteCreatesAndReplaces) {
  const std::string p = dir + "/scores.toml";
  ASSERT_EQ(plat::WriteFileAtomically(p, "first"), std::nullopt);
  EXPECT_EQ(Slurp(p), "first");
  // The length is given because a string built from a plain literal would stop at the zero byte: 6
  // letters, the zero and 11 more characters make 18. It shows that the bytes are written by
  // length.
  ASSERT_EQ(plat::WriteFileAtomically(p, std::string("second\0with a zero", 18)), std::nullopt);
  EXPECT_EQ(Slurp(p), std::string("second\0with a zero", 18));
  // An empty text must leave an empty file, with nothing of the longer contents before it.
  ASSERT_EQ(plat::WriteFileAtomically(p, ""), std::nullopt);
  EXPECT_EQ(Slurp(p), "");
  // 3 << 20 is 3,145,728 bytes, to show that a large text arrives complete.
  const std::string big(3 << 20, 'x');
  ASSERT_EQ(plat::WriteFileAtomically(p, big), std::nullopt);
  EXPECT_EQ(Slurp(p), big);
  EXPECT_EQ(Names(dir), std::set<std::string>{"scores.toml"});
}

TEST_F(FilesTest, AtomicWriteThroughALinkReplacesTheLinkedFile) {
  ASSERT_EQ(plat::MakeFolder(dir + "/dotfiles"), std::nullopt);
  const std::string real = Put("dotfiles/settings.toml", "old");
  const std::string link = dir + "/settings.toml";
  // A relative link is resolved from the folder that holds it, here dir, and not from the
  // process's working folder.
  fs::create_symlink("dotfiles/settings.toml", link);
  ASSERT_EQ(plat::WriteFileAtomically(link, "new"), std::nullopt);
  // A rename onto the link's own path would put a plain file in its place; the new text would read
  // back the same through that path, so the link itself has to be checked.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Slurp(real), "new");
  // Both folders are listed, since a temporary file could be left beside the link or beside the
  // real file.
  EXPECT_EQ(Names(dir), (std::set<std::string>{"dotfiles", "settings.toml"}));
  EXPECT_EQ(Names(dir + "/dotfiles"), std::set<std::string>{"settings.toml"});
}

TEST_F(FilesTest, FailedAtomicWriteKeepsTheOldFileAndLeavesNoTemporary) {
  Put("file", "a plain file");
  Put("old.toml", "old contents");
  // The subfolder gives the target contents of its own, so the check at the end can tell that the
  // folder was left as it was.
  ASSERT_EQ(plat::MakeFolder(dir + "/folder/inside"), std::nullopt);
  struct Case {
    std::string path;
    std::string error;
  } cases[] = {
      // The parent is a regular file: even root cannot write there.
      {dir + "/file/scores.toml", "cannot write " + dir + "/file/scores.toml: Not a directory"},
      {dir + "/missing/scores.toml", "cannot write " + dir + "/missing/scores.toml: No such file or directory"},
      // The target is a folder: the rename fails after the whole write.
      {dir + "/folder", "cannot write " + dir + "/folder: Is a directory"},
      {dir + "/", "cannot write " + dir + "/: Is a directory"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::WriteFileAtomically(c.path, "new contents"), c.error) << c.path;
  }
  EXPECT_EQ(Slurp(dir + "/file"), "a plain file");
  EXPECT_EQ(Slurp(dir + "/old.toml"), "old contents");
  EXPECT_TRUE(fs::is_directory(dir + "/folder/inside"));
  // The failures come at different stages, some before a file can be made and some at the rename,
  // and none of them may leave an extra name here.
  EXPECT_EQ(Names(dir), (std::set<std::string>{"file", "old.toml", "folder"}));
}

// A full disk, made real for root too: a child whose file-size limit is
// smaller than what it writes gets EFBIG, as it would ENOSPC.
TEST_F(FilesTest, AtomicWriteOverTheFileSizeLimitKeepsTheOldFile) {
  const std::string p = Put("scores.toml", "the old table");
  testsupport::RunOptions limited;
  // The text is 64 * 1024 = 65,536 bytes, sixteen times this limit, so the write fails partway and
  // not at the start.
  limited.fileSizeLimit = 4096;
  // The child's answer comes back as text in r.out, so success needs words of its own: value_or
  // turns nullopt into "no error", which then fails the comparison with a readable message.
  const testsupport::Outcome r = testsupport::RunInChild(
      [&] { return plat::WriteFileAtomically(p, std::string(64 * 1024, 'n')).value_or("no error"); }, limited);
  // Passing the limit raises SIGXFSZ, which by default ends a process. A child ended that way
  // fails here, before its output is compared.
  ASSERT_TRUE(r.exited && r.status == 0) << r.err;
  const std::string& text = r.out;
  EXPECT_EQ(text, "cannot write " + p + ": File too large");
  EXPECT_EQ(Slurp(p), "the old table");
  EXPECT_EQ(Names(dir), std::set<std::string>{"scores.toml"});
}

TEST_F(FilesTest, ReadSmallFile) {
  Put("ok", "hello");
  Put("empty", "");
  Put("exact", std::string(16, 'e'));
  Put("big", std::string(17, 'b'));
  ASSERT_EQ(plat::MakeFolder(dir + "/folder"), std::nullopt);
  // Nobody writes to this pipe, and an ordinary open for reading would wait for a writer.
  ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
  // The link points at itself, so following it ends in an error instead of at a file.
  fs::create_symlink(dir + "/loop", dir + "/loop");
  using S = SmallFile::Status;
  struct Case {
    std::string name;
    S status;
    std::string bytes;
    std::string reason;  // what the error says after "cannot read PATH: "
  } cases[] = {
      {"ok", S::Ok, "hello", ""},
      {"empty", S::Ok, "", ""},
      {"exact", S::Ok, std::string(16, 'e'), ""},
      {"missing", S::Missing, "", ""},
      {"big", S::Failed, "", "too large (over 16 bytes)"},
      {"folder", S::Failed, "", "Is a directory"},
      {"pipe", S::Failed, "", "not a regular file"},  // and it does not hang
      {"loop", S::Failed, "", "Too many levels of symbolic links"},
      {"ok/below", S::Failed, "", "Not a directory"},
  };
  for (const Case& c : cases) {
    const std::string p = dir + "/" + c.name;
    // The limit is inclusive: the 16 bytes of "exact" are read and the 17 of "big" are refused,
    // with no partial bytes handed back. A missing file has a status of its own and no error text,
    // but "ok/below", whose parent is a file, is a failure and not a missing file.
    const SmallFile f = plat::ReadSmallFile(p, 16);
    EXPECT_EQ(f.status, c.status) << c.name;
    EXPECT_EQ(f.bytes, c.bytes) << c.name;
    EXPECT_EQ(f.error, c.reason.empty() ? "" : "cannot read " + p + ": " + c.reason) << c.name;
  }
}

// A replaced file keeps its permission bits: a "chmod 600" settings file
// is not opened to everyone by the game's next write.
TEST_F(FilesTest, AtomicWriteKeepsTheFilesMode) {
  // The mask is fixed so that the mode of a new file can be known: 0666 without the bits of 022 is
  // 0644, checked at the end.
  const mode_t oldMask = ::umask(022);
  // None of these is 0644, so a replacement left with a new file's mode would fail in each round.
  // 0400 also covers a file its owner may not write: replacing it by rename needs write permission
  // on the folder, not on the file.
  for (const mode_t mode : {0600u, 0640u, 0604u, 0400u, 0755u}) {
    SCOPED_TRACE(mode);
    const std::string p = Put("settings.toml", "old");
    ASSERT_EQ(::chmod(p.c_str(), mode), 0);
    ASSERT_EQ(plat::WriteFileAtomically(p, "new"), std::nullopt);
    EXPECT_EQ(Slurp(p), "new");
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    // 07777 takes in the set-user, set-group and sticky bits too, so a replacement that gained one
    // of them would fail.
    EXPECT_EQ(st.st_mode & 07777, mode);
    // Put opens the file for writing, which an ordinary user could not do after the 0400 round;
    // removing it gives the next round a new one.
    fs::remove(p);
  }
  // A new file gets what the umask leaves.
  ASSERT_EQ(plat::WriteFileAtomically(dir + "/new.toml", "x"), std::nullopt);
  struct stat st {};
  ASSERT_EQ(::stat((dir + "/new.toml").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ::umask(oldMask);
  EXPECT_EQ(Names(dir), std::set<std::string>{"new.toml"});
}

// A settings file kept elsewhere through links stays linked, whatever the
// links are like: the file at the end of the chain is the one written (made
// there if the chain leads to nothing yet), keeping its mode, and every link
// is left as it was.
TEST_F(FilesTest, AtomicWriteThroughLinksKeepsTheLinks) {
  // The first link in a row is the path written through; the others are further steps in its
  // chain. A leading "@" stands for the case's own folder, whose path is not known when the table
  // is made.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // the link (under the case's folder), what it holds
    std::string written;                                     // the file that gets the bytes, likewise
    bool existed;                                            // whether it was there before
  } cases[] = {
      {"an absolute link", {{"config/settings.toml", "@/dotfiles/settings.toml"}}, "dotfiles/settings.toml", true},
      {"a relative link", {{"config/settings.toml", "../dotfiles/settings.toml"}}, "dotfiles/settings.toml", true},
      {"a link to nothing yet", {{"config/settings.toml", "@/dotfiles/new.toml"}}, "dotfiles/new.toml", false},
      {"a relative link to nothing yet, from the link's folder",
       {{"config/settings.toml", "../dotfiles/new.toml"}}, "dotfiles/new.toml", false},
      {"a chain across folders",
       {{"config/settings.toml", "../links/one"}, {"links/one", "two"}, {"links/two", "../dotfiles/settings.toml"}},
       "dotfiles/settings.toml", true},
      {"a chain through a linked folder",
       {{"config/settings.toml", "../linked/settings.toml"}, {"linked", "dotfiles"}},
       "dotfiles/settings.toml", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder per case, because the rows reuse names such as config/settings.toml.
    const std::string root = dir + "/case" + std::to_string(n++);
    for (const char* folder : {"/config", "/dotfiles", "/links"}) {
      ASSERT_EQ(plat::MakeFolder(root + folder), std::nullopt);
    }
    for (const auto& [link, to] : c.links) {
      // "@/dotfiles/new.toml" becomes root + "/dotfiles/new.toml"; other texts go into the link as
      // they are. A link may be made before the thing it points to exists, so the order in the
      // table does not matter.
      fs::create_symlink(to.starts_with("@") ? root + to.substr(1) : to, root + "/" + link);
    }
    const std::string real = root + "/" + c.written;
    if (c.existed) {
      std::ofstream(real) << "old";
      ::chmod(real.c_str(), 0600);
    }
    // For the chain across folders the path goes from config/settings.toml to links/one, then to
    // links/two, as "two" is read from the folder of "one", and from there to
    // dotfiles/settings.toml.
    ASSERT_EQ(plat::WriteFileAtomically(root + "/" + c.links.front().first, "new"), std::nullopt);
    EXPECT_EQ(Slurp(real), "new");
    EXPECT_FALSE(fs::is_symlink(real));
    for (const auto& [link, to] : c.links) {
      ASSERT_TRUE(fs::is_symlink(root + "/" + link)) << link;
      // read_symlink gives the text stored in the link without following it, so a link made anew
      // with another spelling of the same target would fail.
      EXPECT_EQ(fs::read_symlink(root + "/" + link).string(), to.starts_with("@") ? root + to.substr(1) : to) << link;
    }
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    // A file made by the write gets its mode from the umask, which this test does not set, so the
    // mode is checked just for files that were there before.
    if (c.existed) {
      EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    // The name after the last slash: "dotfiles/new.toml" gives "new.toml".
    const std::string file = c.written.substr(c.written.rfind('/') + 1);
    EXPECT_EQ(Names(root + "/dotfiles"), std::set<std::string>{file}) << "no temporary file is left";
  }
}

// A chain of links that never ends at a file is one error line; nothing is
// written and every link stays.
TEST_F(FilesTest, AtomicWriteThroughALoopOfLinksFails) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;
  } cases[] = {
      {"a link to itself", {{"settings.toml", "settings.toml"}}},
      {"two links to each other", {{"settings.toml", "other"}, {"other", "./settings.toml"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [link, to] : c.links) fs::create_symlink(to, dir + "/" + link);
    const std::string p = dir + "/settings.toml";
    // The error names the path the caller gave, not the link at which the chain was given up.
    EXPECT_EQ(plat::WriteFileAtomically(p, "new"), "cannot write " + p + ": Too many levels of symbolic links");
    std::set<std::string> names;
    for (const auto& [link, to] : c.links) {
      ASSERT_TRUE(fs::is_symlink(dir + "/" + link)) << link;
      EXPECT_EQ(fs::read_symlink(dir + "/" + link).string(), to);
      names.insert(link);
    }
    // The folder holds exactly the case's links: no temporary file, and no plain file in place of
    // a link.
    EXPECT_EQ(Names(dir), names);
    // Both cases use settings.toml, and create_symlink throws if the name is taken. fs::remove
    // deletes the link itself and does not follow it, so the loop does no harm here.
    for (const auto& [link, to] : c.links) fs::remove(dir + "/" + link);
  }
}

}  // namespace
