// A folder mirrored read-only over FUSE (tests/support/fuse/fixture_fs.py),
// for the suites and benchmarks of damaged and slow media: chosen files fail
// to open or to read, chosen folders fail to list, every open and read can be
// slowed.
//
//   TempDir source;
//   source.Write("a.txt", "hello");
//   FuseFixture medium(source.path(), {.eioAfter = 2, .eioFiles = {"*.txt"}});
//   PERAMIRU_SKIP_UNLESS_MOUNTED(medium);
//   ... read medium / "a.txt": "he", then EIO ...
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

// How the mirror misbehaves; the defaults give a faithful read-only mirror.
struct FuseFaults {
  // Reads of the chosen files fail with EIO from this byte on: a read that
  // starts before it returns the bytes up to it, the next read fails.
  // 0: the first read fails; -1: reads never fail.
  long long eioAfter = -1;
  // The files eioAfter applies to: globs on the name, or on the path below
  // the root where the glob holds a "/". None: every file.
  std::vector<std::string> eioFiles{};
  // Folders whose listing fails with EIO (the same globs; "." is the root).
  std::vector<std::string> eioFolders{};
  // Whether those folders fail at opendir rather than at readdir.
  bool foldersFailAtOpen = false;
  // Files whose every open fails with EIO (the same globs).
  std::vector<std::string> eioOpens{};
  // Each open and each read, of files and folders, waits this long first.
  double delayMs = 0;
};

// The source folder mounted through the fixture in a mount point of its own
// under /tmp, ready when the constructor returns; unmounted (lazily when
// busy) and its mount point removed at the end. Where FUSE cannot be used
// (no /dev/fuse or no access to it, no fusermount, no python3-fuse, the
// mount refused) it is not mounted and skipReason() says why; a fixture
// that fails in any other way is a test failure too.
class FuseFixture {
 public:
  explicit FuseFixture(const std::string &source, const FuseFaults &faults = {});
  ~FuseFixture();
  FuseFixture(const FuseFixture &) = delete;
  FuseFixture &operator=(const FuseFixture &) = delete;

  bool mounted() const { return mounted_; }
  const std::string &skipReason() const { return skipReason_; }
  // The mount point, the source's root seen through the fixture.
  const std::string &path() const { return mountPoint_; }
  // Host path of a relative name below the mount point.
  std::string operator/(const std::string &relative) const { return mountPoint_ + "/" + relative; }
  // What the fixture wrote to its standard output and error so far.
  std::string Log() const;

  // Why FUSE cannot be used by this process here, or "" where it may be
  // (the mount itself can still be refused).
  static std::string WhyUnavailable();

 private:
  void Mount(const std::vector<std::string> &args);
  void Unmount();
  void EndServer();

  std::string folder_, mountPoint_, logPath_, skipReason_;
  pid_t server_ = -1;
  bool mounted_ = false;
};

// Whether a mount point (a real path) is in this process's mount table.
bool IsMountPoint(const std::string &path);

}  // namespace testing_support

// Skips the current test when `fixture` (a FuseFixture) is not mounted.
#define PERAMIRU_SKIP_UNLESS_MOUNTED(fixture) \
  if ((fixture).mounted()) {                  \
  } else                                      \
    GTEST_SKIP() << (fixture).skipReason()
