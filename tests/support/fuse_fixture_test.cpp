// The FUSE fixture of damaged and slow media, checked with plain system
// calls: a faithful read-only mirror, reads failing at the first byte or
// after N, folders failing to list, opens and reads slowed, writes refused,
// and nothing left mounted afterwards.
#include "tests/support/fuse_fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

using testing_support::FuseFaults;
using testing_support::FuseFixture;
using testing_support::IsMountPoint;
using testing_support::TempDir;

namespace {

// The bytes read from a file in reads of `chunk` bytes, up to its end or
// the first failure, and that failure's errno (0 at the end of the file).
struct Reading {
  // Filled even when error is set, so a test can check both the bytes before a failure and the
  // failure itself.
  std::string bytes;
  int error = 0;
};

// Each read starts where the last one ended, so chunk decides where reads meet a fault: with
// eioAfter 5 and chunk 4 the reads give 4 bytes, then 1, then EIO. A failed open gives no bytes
// and open's errno. chunk must be at least 1, since a read of 0 bytes passes for the end of the
// file.
Reading ReadInChunks(const std::string &path, size_t chunk) {
  Reading out;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {"", errno};
  std::vector<char> buffer(chunk);
  for (;;) {
    ssize_t got = read(fd, buffer.data(), chunk);
    if (got <= 0) {
      // Taken before close, which may change errno.
      out.error = got < 0 ? errno : 0;
      break;
    }
    out.bytes.append(buffer.data(), got);
  }
  close(fd);
  return out;
}

// The names of a folder read with opendir and readdir ("." and ".." left
// out), each with its d_type, and the errno where either failed.
struct Listing {
  std::map<std::string, unsigned char> types;
  int error = 0;
};

Listing List(const std::string &path) {
  Listing out;
  DIR *dir = opendir(path.c_str());
  if (!dir) return {{}, errno};
  for (;;) {
    // readdir returns null both at the end and on a failure, and only a failure sets errno, so a
    // value left from earlier would turn a plain end into an error.
    errno = 0;
    dirent *entry = readdir(dir);
    if (!entry) {
      out.error = errno;
      break;
    }
    // Copied, since the next readdir or the closedir may reuse the entry's memory.
    std::string name = entry->d_name;
    if (name != "." && name != "..") out.types[name] = entry->d_type;
  }
  closedir(dir);
  return out;
}

// A small tree of every kind the mirror keeps: files, a folder, a link, a
// name that is not UTF-8 (code page 932).
void WriteTree(const TempDir &source) {
  // The tests count on these 11 bytes: a fault after 5 leaves "hello", and the timed reads use
  // offsets 0 to 10.
  source.Write("a.txt", "hello world");
  // The length is given because the first byte is NUL; without it the string would be empty.
  source.Write("b.bin", std::string("\0\1\2\3\4\5\6\7", 8));
  source.Write("sub/c.txt", "in the subfolder");
  source.Write("sub/deep/d.txt", "deeper");
  source.Write("\x83\x65\x83\x4c\x83\x58\x83\x67.txt", "text");  // テキスト.txt
  source.MakeDir("empty");
  // A relative target resolves beside the link, so through the mirror it leads to the mirror's
  // a.txt and not to the source's.
  EXPECT_EQ(symlink("a.txt", (source / "link").c_str()), 0);
}

// Each test gets a tree of its own. A FuseFixture declared in a test body is destroyed before
// source, so the mirror goes before the folder it shows.
class FuseFixtureTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteTree(source); }
  TempDir source;
};

TEST_F(FuseFixtureTest, MirrorsKindsSizesNamesAndBytes) {
  FuseFixture medium(source.path());
  PERAMIRU_SKIP_UNLESS_MOUNTED(medium);
  for (const char *name :
       {"a.txt", "b.bin", "sub", "sub/c.txt", "sub/deep", "\x83\x65\x83\x4c\x83\x58\x83\x67.txt", "empty", "link"}) {
    SCOPED_TRACE(name);
    struct stat original {
    }, mirrored{};
    // lstat, not stat, so that the link is compared as a link and not as the file it names.
    ASSERT_EQ(lstat((source / name).c_str(), &original), 0);
    ASSERT_EQ(lstat((medium / name).c_str(), &mirrored), 0) << strerror(errno);
    EXPECT_EQ(mirrored.st_mode, original.st_mode);
    EXPECT_EQ(mirrored.st_size, original.st_size);
    EXPECT_EQ(mirrored.st_mtim.tv_sec, original.st_mtim.tv_sec);
    if (S_ISREG(original.st_mode)) {
      // Reads of 3 bytes make the mirror answer at several offsets: a.txt comes as 3, 3, 3 and 2
      // bytes.
      EXPECT_EQ(ReadInChunks(medium / name, 3).bytes, testing_support::ReadFile(source / name));
    }
  }
  char target[16] = {};
  // readlink adds no NUL; asking for one byte less than the zeroed buffer holds keeps a terminator
  // for the comparison below.
  EXPECT_EQ(readlink((medium / "link").c_str(), target, sizeof target - 1), 5);
  EXPECT_STREQ(target, "a.txt");
  EXPECT_EQ(testing_support::ReadFile(medium / "link"), "hello world");
  Listing root = List(medium.path());
  EXPECT_EQ(root.error, 0);
  EXPECT_EQ(root.types, (std::map<std::string, unsigned char>{{"a.txt", DT_REG},
                                                              {"b.bin", DT_REG},
                                                              {"sub", DT_DIR},
                                                              {"\x83\x65\x83\x4c\x83\x58\x83\x67.txt", DT_REG},
                                                              {"empty", DT_DIR},
                                                              {"link", DT_LNK}}));
}

TEST_F(FuseFixtureTest, ChosenFilesFailToReadAtTheFirstByteOrAfterN) {
  struct Case {
    const char *name;
    FuseFaults faults;
    const char *file;
    size_t chunk;
    std::string bytes;  // what is read before the error
    int error;
  };
  const std::vector<Case> cases = {
      {"every file, at the first byte", {.eioAfter = 0}, "a.txt", 100, "", EIO},
      {"every file, in a subfolder", {.eioAfter = 0}, "sub/deep/d.txt", 100, "", EIO},
      {"after 5 bytes, one read", {.eioAfter = 5}, "a.txt", 100, "hello", EIO},
      // The read that straddles byte 5 stops there; the next one fails.
      {"after 5 bytes, in reads of 4", {.eioAfter = 5}, "a.txt", 4, "hello", EIO},
      {"after more bytes than the file has", {.eioAfter = 100}, "a.txt", 4, "hello world", 0},
      {"a glob on the name", {.eioAfter = 2, .eioFiles = {"*.txt"}}, "sub/c.txt", 100, "in", EIO},
      {"a file the glob leaves out",
       {.eioAfter = 2, .eioFiles = {"*.txt"}},
       "b.bin",
       100,
       std::string("\0\1\2\3\4\5\6\7", 8),
       0},
      {"a glob on the path", {.eioAfter = 0, .eioFiles = {"sub/*.txt"}}, "sub/c.txt", 100, "", EIO},
      {"a path the glob leaves out", {.eioAfter = 0, .eioFiles = {"sub/*.txt"}}, "a.txt", 100, "hello world", 0},
      {"one of several globs", {.eioAfter = 1, .eioFiles = {"*.bin", "x*"}}, "b.bin", 100, std::string("\0", 1), EIO},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The faults are given when a mirror is built, so each case mounts its own, unmounted again
    // before the next case starts.
    FuseFixture medium(source.path(), c.faults);
    PERAMIRU_SKIP_UNLESS_MOUNTED(medium);
    // Twice: a page cache would answer the second time without the fixture.
    for (int pass = 0; pass < 2; pass++) {
      Reading got = ReadInChunks(medium / c.file, c.chunk);
      EXPECT_EQ(got.bytes, c.bytes) << "pass " << pass;
      EXPECT_EQ(got.error, c.error) << "pass " << pass << ": " << strerror(got.error);
    }
  }
}

// Opens of the chosen files fail with EIO, every time; the files are still
// there to stat, and the others open.
TEST_F(FuseFixtureTest, ChosenFilesFailToOpen) {
  FuseFixture medium(source.path(), {.eioOpens = {"*.txt"}});
  PERAMIRU_SKIP_UNLESS_MOUNTED(medium);
  for (const char *file : {"a.txt", "sub/c.txt", "a.txt"}) {
    SCOPED_TRACE(file);
    errno = 0;
    EXPECT_EQ(open((medium / file).c_str(), O_RDONLY), -1);
    EXPECT_EQ(errno, EIO);
    struct stat info {};
    EXPECT_EQ(stat((medium / file).c_str(), &info), 0);
  }
  EXPECT_EQ(testing_support::ReadFile(medium / "b.bin"), std::string("\0\1\2\3\4\5\6\7", 8));
}

TEST_F(FuseFixtureTest, ChosenFoldersFailToListAtOpenOrAtReading) {
  struct Case {
    const char *name;
    FuseFaults faults;
    const char *folder;
    bool opens;  // whether opendir succeeds (and readdir fails) or not
  };
  const std::vector<Case> cases = {
      {"at reading", {.eioFolders = {"sub"}}, "sub", true},
      {"at open", {.eioFolders = {"sub"}, .foldersFailAtOpen = true}, "sub", false},
      {"by a path glob", {.eioFolders = {"sub/*"}}, "sub/deep", true},
      {"the root", {.eioFolders = {"."}}, "", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FuseFixture medium(source.path(), c.faults);
    PERAMIRU_SKIP_UNLESS_MOUNTED(medium);
    // For the root the name is empty and the path ends in "/", which still names the mount point.
    DIR *dir = opendir((medium / c.folder).c_str());
    ASSERT_EQ(dir != nullptr, c.opens) << strerror(errno);
    if (dir) {
      // The very first readdir must fail, before even "." is returned. errno is cleared because
      // null alone could also mean the end of the folder.
      errno = 0;
      EXPECT_EQ(readdir(dir), nullptr);
      closedir(dir);
    }
    // One check serves both kinds of case: errno comes from readdir where the folder opened and
    // from opendir where it did not. Code added in between must leave errno alone.
    EXPECT_EQ(errno, EIO);
    // The folder itself stays reachable, and other folders list.
    struct stat info {};
    EXPECT_EQ(stat((medium / c.folder).c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(List(medium / "empty").error, 0);
  }
  // Only the listing of sub fails: a file below it still opens by its path, and sub/deep still
  // lists because the glob "sub" does not match it.
  FuseFixture medium(source.path(), {.eioFolders = {"sub"}});
  PERAMIRU_SKIP_UNLESS_MOUNTED(medium);
  EXPECT_EQ(testing_support::ReadFile(medium / "sub/c.txt"), "in the subfolder");
  EXPECT_EQ(List(medium / "sub/deep").types.count("d.txt"), 1u);
}

// Only a floor is checked: a loaded machine may take longer, never less.
TEST_F(FuseFixtureTest, EachOpenAndEachReadWaits) {
  constexpr double kDelayMs = 5;
  // The calls run one after another, so their waits add up: 20 times 5 ms is a floor of 100 ms for
  // the opens and again for the reads.
  constexpr int kTimes = 20;
  FuseFixture medium(source.path(), {.delayMs = kDelayMs});
  PERAMIRU_SKIP_UNLESS_MOUNTED(medium);
  const std::string file = medium / "a.txt";
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kTimes; i++) close(open(file.c_str(), O_RDONLY | O_CLOEXEC));
  auto opened = std::chrono::steady_clock::now();
  // This open waits too, so it stands between the two timed spans and counts in neither.
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  auto readStart = std::chrono::steady_clock::now();
  char byte;
  // The offsets run from 0 to 10 and then from 0 to 8, all inside the file, so each call returns
  // one byte. The repeated offsets must wait as well; answers from a cache would fall below the
  // floor.
  for (int i = 0; i < kTimes; i++) ASSERT_EQ(pread(fd, &byte, 1, i % 11), 1);
  // From here to the end of the test, read names this moment and not the system call.
  auto read = std::chrono::steady_clock::now();
  close(fd);
  using Ms = std::chrono::duration<double, std::milli>;
  EXPECT_GE(Ms(opened - start).count(), kTimes * kDelayMs);
  EXPECT_GE(Ms(read - readStart).count(), kTimes * kDelayMs);
  auto listStart = std::chrono::steady_clock::now();
  EXPECT_EQ(List(medium / "sub").error, 0);
  EXPECT_GE(Ms(std::chrono::steady_clock::now() - listStart).count(), kDelayMs);
}

// What each write-side call gives on the mirror: its errno, or 0.
int Errno(const std::function<int()> &call) {
  // A call that succeeds need not reset errno, so an EROFS left by the call before would pass for
  // a refusal.
  errno = 0;
  int result = call();
  if (result >= 0 && errno == 0) return 0;
  return errno;
}

TEST_F(FuseFixtureTest, RefusesEveryWriteAndLeavesTheSourceAlone) {
  FuseFixture medium(source.path());
  PERAMIRU_SKIP_UNLESS_MOUNTED(medium);
  // No entry called fresh exists in the source, so the calls that create it cannot fail with
  // EEXIST instead.
  const std::string a = medium / "a.txt", fresh = medium / "fresh";
  // An open that does succeed is closed here, but its descriptor number is still returned, so
  // Errno sees a result that is not negative.
  auto openFd = [](const std::string &path, int flags) {
    int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
    return fd;
  };
  const std::vector<std::pair<const char *, std::function<int()>>> calls = {
      {"open for writing", [&] { return openFd(a, O_WRONLY); }},
      {"open for reading and writing", [&] { return openFd(a, O_RDWR); }},
      {"open to append", [&] { return openFd(a, O_WRONLY | O_APPEND); }},
      {"open to truncate", [&] { return openFd(a, O_RDONLY | O_TRUNC); }},
      {"create", [&] { return openFd(fresh, O_WRONLY | O_CREAT); }},
      {"truncate", [&] { return truncate(a.c_str(), 0); }},
      {"mkdir", [&] { return mkdir(fresh.c_str(), 0755); }},
      {"mkfifo", [&] { return mkfifo(fresh.c_str(), 0644); }},
      {"unlink", [&] { return unlink(a.c_str()); }},
      {"rmdir", [&] { return rmdir((medium / "empty").c_str()); }},
      {"rename", [&] { return rename(a.c_str(), fresh.c_str()); }},
      {"link", [&] { return link(a.c_str(), fresh.c_str()); }},
      {"symlink", [&] { return symlink("a.txt", fresh.c_str()); }},
      {"chmod", [&] { return chmod(a.c_str(), 0777); }},
      {"utimensat", [&] { return utimensat(AT_FDCWD, a.c_str(), nullptr, 0); }},
  };
  for (const auto &[name, call] : calls) EXPECT_EQ(Errno(call), EROFS) << name;
  // The error codes alone do not prove that nothing changed, so the source is read by its own
  // path, past the mirror.
  EXPECT_EQ(testing_support::ReadFile(source / "a.txt"), "hello world");
  std::set<std::string> names;
  // The loop's range is a member of a temporary Listing, which keeps that whole Listing alive
  // until the loop ends.
  for (const auto &[name, type] : List(source.path()).types) names.insert(name);
  EXPECT_EQ(names,
            (std::set<std::string>{"a.txt", "b.bin", "sub", "\x83\x65\x83\x4c\x83\x58\x83\x67.txt", "empty", "link"}));
}

TEST_F(FuseFixtureTest, UnmountsAndRemovesItsMountPointEvenWhenBusy) {
  for (bool busy : {false, true}) {
    SCOPED_TRACE(busy ? "a file left open" : "nothing open");
    std::string mountPoint;
    int fd = -1;
    {
      FuseFixture medium(source.path());
      PERAMIRU_SKIP_UNLESS_MOUNTED(medium);
      // A copy, since path() refers to a member of medium and the checks come after medium is
      // destroyed.
      mountPoint = medium.path();
      EXPECT_TRUE(IsMountPoint(mountPoint));
      // Still open when medium is destroyed at the end of this block, which is what makes the
      // mount busy.
      if (busy) fd = open((medium / "a.txt").c_str(), O_RDONLY | O_CLOEXEC);
    }
    EXPECT_FALSE(IsMountPoint(mountPoint));
    EXPECT_NE(access(mountPoint.c_str(), F_OK), 0);
    // Closed only after the checks, so they see the mount point gone while the file is still held.
    if (fd >= 0) close(fd);
  }
}

// A test killed before its end leaves no mount: the script unmounts once
// the process that started it is gone.
TEST_F(FuseFixtureTest, UnmountsWhenTheTestProcessDies) {
  std::string why = FuseFixture::WhyUnavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t child = fork();
  if (child == 0) {
    FuseFixture medium(source.path());
    std::string said = medium.mounted() ? medium.path() : "";
    // Without a mount this writes no bytes, and the parent then reads 0 and skips.
    ssize_t ignored = write(report[1], said.data(), said.size());
    (void)ignored;
    _exit(0);  // no destructor: as if the test were killed
  }
  // While the parent holds a write end of its own, the read below would never see the end of the
  // pipe and would hang if the child wrote nothing.
  close(report[1]);
  char buffer[256] = {};
  ssize_t got = read(report[0], buffer, sizeof buffer - 1);
  close(report[0]);
  // The child must be gone before the polling starts, since its death is what sets off the
  // unmount.
  waitpid(child, nullptr, 0);
  if (got <= 0) GTEST_SKIP() << "the child could not mount";
  const std::string mountPoint = buffer;
  // The unmount happens in another process, so it is polled for every 10 ms and given 10 seconds
  // at most.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (IsMountPoint(mountPoint) && std::chrono::steady_clock::now() < end) usleep(10000);
  EXPECT_FALSE(IsMountPoint(mountPoint));
  // The child ran no destructor, so its leftovers are removed here, from the inside out because
  // rmdir takes only an empty folder. Only the last result is checked: it fails too if the mount
  // point or the log is still there.
  const std::string folder = mountPoint.substr(0, mountPoint.rfind('/'));
  rmdir(mountPoint.c_str());
  unlink((folder + "/log").c_str());
  EXPECT_EQ(rmdir(folder.c_str()), 0) << strerror(errno);
}

// A fixture that cannot start is a failure, not a skip.
TEST(FuseFixtureFailures, ABadSourceFailsTheTest) {
  std::string why = FuseFixture::WhyUnavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  // The macro catches the failure raised inside its braces and passes only if there is exactly
  // one, not fatal, whose message holds this text.
  EXPECT_NONFATAL_FAILURE({ FuseFixture medium("/nonexistent/source"); }, "is not a folder");
}

}  // namespace
