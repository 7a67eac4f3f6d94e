#include "platform/file_io.h"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Each test works inside the private home folder that the test profile gives it.
class FileIoTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = std::getenv("HOME"); }

  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::string dir_;
};

TEST_F(FileIoTest, ReadWholeFileReadsEveryByteUpToTheCap) {
  std::string bytes("a\0b\xff\n", 5);
  std::string path = Write("data.bin", bytes);
  std::vector<std::uint8_t> contents;
  ASSERT_TRUE(ReadWholeFile(path, 5, contents));
  EXPECT_EQ(std::string(contents.begin(), contents.end()), bytes);

  ASSERT_TRUE(ReadWholeFile(Write("empty", ""), 0, contents));
  EXPECT_TRUE(contents.empty());
}

TEST_F(FileIoTest, ReadWholeFileFailsWithTheReasonInErrno) {
  std::vector<std::uint8_t> contents{1, 2, 3};
  // A named pipe without a writer would block a plain open for ever.
  std::string pipe = dir_ + "/pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::size_t cap;
    int error;
  } cases[] = {
      {Write("six", "123456"), 5, EFBIG},
      {dir_ + "/missing", 100, ENOENT},
      {dir_, 100, EISDIR},
      {"/dev/null", 100, EINVAL},
      {pipe, 100, EINVAL},
  };
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_FALSE(ReadWholeFile(c.path, c.cap, contents)) << c.path;
    EXPECT_EQ(errno, c.error) << c.path;
    EXPECT_TRUE(contents.empty()) << c.path;
  }
}

TEST(FileIoPathParts, SplitsFolderNameAndExtension) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* extension;
    const char* without_extension;
  } cases[] = {
      {"/home/u/lib.bvl", "/home/u", "lib.bvl", ".bvl", "/home/u/lib"},
      {"/top", "/", "top", "", "/top"},
      {"plain.tar.gz", "", "plain.tar.gz", ".gz", "plain.tar"},
      {"/a.b/noext", "/a.b", "noext", "", "/a.b/noext"},
      {"/x/", "/x", "", "", "/x/"},
      {"/a//b", "/a", "b", "", "/a//b"},
      {"//top", "/", "top", "", "//top"},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathFolderPart(c.path), c.folder) << c.path;
    EXPECT_EQ(PathNamePart(c.path), c.name) << c.path;
    EXPECT_EQ(PathExtensionPart(c.path), c.extension) << c.path;
    EXPECT_EQ(PathWithoutExtension(c.path), c.without_extension) << c.path;
  }
}

// The per-user folders follow the environment as it is at each call: a variable that names an
// absolute folder is taken, an empty or relative one falls back below the home folder.
TEST(FileIoUserFolder, FollowsTheEnvironmentAtEachCall) {
  const std::string home = std::getenv("HOME");
  struct Case {
    UserFolderKind kind;
    const char* variable;
    const char* below_home;
  } kinds[] = {
      {UserFolderKind::kData, "XDG_DATA_HOME", "/.local/share"},
      {UserFolderKind::kConfig, "XDG_CONFIG_HOME", "/.config"},
      {UserFolderKind::kCache, "XDG_CACHE_HOME", "/.cache"},
  };
  for (const Case& c : kinds) {
    const char* was = std::getenv(c.variable);
    const std::string saved = was ? was : "";
    setenv(c.variable, (home + "/elsewhere").c_str(), 1);
    EXPECT_EQ(UserFolder(c.kind), home + "/elsewhere") << c.variable;
    setenv(c.variable, "relative/folder", 1);
    EXPECT_EQ(UserFolder(c.kind), home + c.below_home) << c.variable;
    setenv(c.variable, "", 1);
    EXPECT_EQ(UserFolder(c.kind), home + c.below_home) << c.variable;
    unsetenv(c.variable);
    EXPECT_EQ(UserFolder(c.kind), home + c.below_home) << c.variable;
    if (was) setenv(c.variable, saved.c_str(), 1);
  }
  EXPECT_EQ(HomeFolder(), home);
}

TEST(FileIoModulePath, NamesTheRunningTestProgram) {
  std::string path = GetModulePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path[0], '/');
  EXPECT_EQ(PathNamePart(path), "platform_tests");
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0);
}

// The temporary folder lives under a TMPDIR that each test points at its own scratch folder.
class TempDirectoryTest : public FileIoTest {
 protected:
  void SetUp() override {
    FileIoTest::SetUp();
    const char* old = std::getenv("TMPDIR");
    had_old_ = old != nullptr;
    if (old) old_ = old;
    base_ = dir_ + "/tmp";
    ASSERT_EQ(mkdir(base_.c_str(), 0777), 0);
    setenv("TMPDIR", base_.c_str(), 1);
    expected_ = base_ + "/brenvo-" + std::to_string(getuid());
  }
  void TearDown() override {
    if (had_old_) {
      setenv("TMPDIR", old_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

  std::string base_, expected_, old_;
  bool had_old_ = false;
};

TEST_F(TempDirectoryTest, CreatesAPrivateFolderOnFirstUseAndKeepsIt) {
  ASSERT_EQ(GetTempDirectory(), expected_);
  struct stat st;
  ASSERT_EQ(lstat(expected_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  std::ofstream(expected_ + "/kept") << "x";
  EXPECT_EQ(GetTempDirectory(), expected_);
  EXPECT_EQ(access((expected_ + "/kept").c_str(), F_OK), 0);
}

TEST_F(TempDirectoryTest, SetsLooseModeOfItsOwnFolderBackToPrivate) {
  ASSERT_EQ(mkdir(expected_.c_str(), 0700), 0);
  ASSERT_EQ(chmod(expected_.c_str(), 0777), 0);
  ASSERT_EQ(GetTempDirectory(), expected_);
  struct stat st;
  ASSERT_EQ(stat(expected_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(TempDirectoryTest, RefusesALinkOrAFileInItsPlace) {
  // Another user could plant either to make the program write where they choose.
  std::string elsewhere = dir_ + "/elsewhere";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), expected_.c_str()), 0);
  EXPECT_EQ(GetTempDirectory(), "");
  EXPECT_NE(errno, 0);

  ASSERT_EQ(unlink(expected_.c_str()), 0);
  std::ofstream(expected_) << "not a folder";
  EXPECT_EQ(GetTempDirectory(), "");
  EXPECT_EQ(errno, ENOTDIR);
}

TEST_F(TempDirectoryTest, FallsBackToTmpWhenTmpdirIsNotAbsolute) {
  setenv("TMPDIR", "relative/dir", 1);
  EXPECT_EQ(GetTempDirectory(), "/tmp/brenvo-" + std::to_string(getuid()));
}

TEST_F(FileIoTest, CreateFileExclusiveNeverReusesOrFollowsAName) {
  std::string path = dir_ + "/page.htm";
  int fd = CreateFileExclusive(path);
  ASSERT_GE(fd, 0);
  close(fd);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  errno = 0;
  EXPECT_EQ(CreateFileExclusive(path), -1);
  EXPECT_EQ(errno, EEXIST);

  // A dangling link must not be followed to create its target.
  std::string target = dir_ + "/target";
  std::string link = dir_ + "/link.htm";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(CreateFileExclusive(link), -1);
  EXPECT_NE(access(target.c_str(), F_OK), 0);
}

TEST(FileIoTitleName, CleansTitlesIntoSafeNames) {
  std::string long_ascii(250, 'a');
  // 199 ASCII bytes then a two-byte character that would straddle the 200-byte limit.
  std::string straddle = std::string(199, 'b') + "\xc3\xa9" + "tail";
  struct Case {
    std::string title;
    std::string name;
  } cases[] = {
      {"News / Today", "News  Today"},
      {"../../etc/passwd", "....etcpasswd"},
      {std::string("a\0b\tc\x7f"
                   "d\r\n",
                   9),
       "abcd"},
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
      {"bad\xff", "bad\xef\xbf\xbd"},
      {"\xc2\x85x", "x"},  // a C1 control character
      {".", ""},
      {"..", ""},
      {"/.", ""},
      {"", ""},
      {long_ascii, std::string(200, 'a')},
      {straddle, std::string(199, 'b')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeFileNameFromTitle(c.title), c.name) << c.title;
  }
}

TEST_F(FileIoTest, ListFolderSortsWithoutCaseAndMarksFolders) {
  std::string folder = dir_ + "/list";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  for (const char* name : {"beta.url", "Alpha.url", "alpha.url", "Gamma"}) {
    std::ofstream(folder + "/" + name) << "x";
  }
  ASSERT_EQ(mkdir((folder + "/Delta").c_str(), 0700), 0);
  ASSERT_EQ(symlink((folder + "/Delta").c_str(), (folder + "/echo").c_str()), 0);
  // A link to a file, one that leads nowhere, and a name that is not UTF-8 (read as
  // Windows-1252, where 0xC9 is a capital E with an acute accent, folded to its small form).
  ASSERT_EQ(symlink((folder + "/beta.url").c_str(), (folder + "/foxtrot").c_str()), 0);
  ASSERT_EQ(symlink((folder + "/gone").c_str(), (folder + "/hotel").c_str()), 0);
  std::ofstream(folder +
                "/\xC9"
                "clair")
      << "x";

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(ListFolder(folder, entries));
  std::vector<std::string> names;
  std::string kinds;  // per entry: folder, file or neither, and whether it is a link
  for (const FolderEntry& e : entries) {
    names.push_back(e.name);
    kinds += e.is_folder ? 'D' : e.is_file ? 'F' : '-';
    kinds += e.is_link ? "l " : "  ";
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha.url", "alpha.url", "beta.url", "Delta", "echo",
                                             "foxtrot", "Gamma", "hotel",
                                             "\xC9"
                                             "clair"}));
  EXPECT_EQ(kinds, "F  F  F  D  Dl Fl F  -l F  ");

  // A folder open by its descriptor is read from its start, at most as many entries as asked,
  // and stays open.
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  bool more = false;
  ASSERT_TRUE(ListOpenFolder(fd, entries, 4, &more));
  EXPECT_EQ(entries.size(), 4u);
  EXPECT_TRUE(more);
  ASSERT_TRUE(ListOpenFolder(fd, entries, 100, &more));
  EXPECT_EQ(entries.size(), 9u);
  EXPECT_FALSE(more);
  close(fd);

  errno = 0;
  EXPECT_FALSE(ListFolder(folder + "/missing", entries));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(entries.empty());
}

TEST_F(FileIoTest, CreateDirectoryPathMakesEveryMissingFolder) {
  std::string deep = dir_ + "/one/two//three/";
  EXPECT_TRUE(CreateDirectoryPath(deep.c_str()));
  struct stat st;
  ASSERT_EQ(stat((dir_ + "/one/two/three").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // All present: true, nothing changes.
  EXPECT_TRUE(CreateDirectoryPath((dir_ + "/one/two").c_str()));

  // A path longer than the 260 bytes of other systems is made: here the system takes paths up
  // to PATH_MAX bytes.
  std::string long_path = dir_;
  while (long_path.size() < 400) long_path += "/folder-with-a-long-name";
  EXPECT_TRUE(CreateDirectoryPath(long_path.c_str()));
  EXPECT_EQ(stat(long_path.c_str(), &st), 0);
}

// A path of PATH_MAX bytes or more, which the system cannot take, is refused before any of its
// folders is made; one byte less is made whole.
TEST_F(FileIoTest, CreateDirectoryPathRefusesAPathTheSystemCannotTake) {
  // Folders of 200 characters below `top`, cut to `bytes` bytes in all.
  auto path_of = [&](const std::string& top, std::size_t bytes) {
    std::string path = dir_ + "/" + top;
    while (path.size() < bytes) path += "/" + std::string(200, 'f');
    path.resize(bytes);
    if (path.back() == '/') path.back() = 'f';
    return path;
  };
  const std::string too_long = path_of("refused", PATH_MAX);
  ASSERT_EQ(too_long.size(), static_cast<std::size_t>(PATH_MAX));
  errno = 0;
  EXPECT_FALSE(CreateDirectoryPath(too_long.c_str()));
  EXPECT_EQ(errno, ENAMETOOLONG);
  struct stat st;
  EXPECT_NE(stat((dir_ + "/refused").c_str(), &st), 0) << "a folder of the refused path was made";

  const std::string longest = path_of("made", PATH_MAX - 1);
  EXPECT_TRUE(CreateDirectoryPath(longest.c_str()));
  EXPECT_EQ(stat(longest.c_str(), &st), 0);
}

TEST_F(FileIoTest, CreateDirectoryPathFailsOnBadInput) {
  EXPECT_FALSE(CreateDirectoryPath(nullptr));
  EXPECT_FALSE(CreateDirectoryPath(""));
  std::string file = Write("file", "x");
  errno = 0;
  EXPECT_FALSE(CreateDirectoryPath((file + "/below").c_str()));
  EXPECT_EQ(errno, ENOTDIR);
}

TEST(FileIoErrorText, DescribesTheCodeOrTheLastError) {
  errno = 0;
  EXPECT_EQ(GetSystemErrorText(0), "");

  // The system's own sentence (in the user's language) with its full stop.
  std::string missing = GetSystemErrorText(ENOENT);
  EXPECT_EQ(missing, std::string(g_strerror(ENOENT)) + ".");
  EXPECT_EQ(missing.find('\n'), std::string::npos);

  // Code 0 takes the thread's last error, as left by a failed call.
  std::vector<std::uint8_t> contents;
  ASSERT_FALSE(ReadWholeFile("/nonexistent/brenvo/file", 10, contents));
  EXPECT_EQ(GetSystemErrorText(0), missing);
}

}  // namespace
