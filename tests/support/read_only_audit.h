// What both halves of the read-only audit share: a tree holding every kind
// of entry the viewer can meet, and a snapshot of everything below a folder
// (type, rights, size, times, content) to compare before and after.
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/file_builders.h"
#include "tests/support/test_support.h"

namespace testing_support {

// What the audit remembers of one entry of the tree.
struct EntryState {
  mode_t mode = 0;  // type and rights
  off_t size = 0;
  timespec mtime{}, ctime{};
  std::string content;  // a regular file's hash, or a link's target
  bool operator==(const EntryState &o) const {
    return mode == o.mode && size == o.size && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
           ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec && content == o.content;
  }
};

// An entry's state as a failure message shows it.
inline std::string Describe(const EntryState &e) {
  std::ostringstream out;
  out << "mode " << std::oct << e.mode << std::dec << " size " << e.size << " mtime " << e.mtime.tv_sec << "."
      << e.mtime.tv_nsec << " ctime " << e.ctime.tv_sec << "." << e.ctime.tv_nsec << " content " << e.content;
  return out.str();
}

// FNV-1a over a file's bytes, read without following links and without
// waiting on anything but a regular file.
inline std::string HashOf(const std::string &path) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "unopened";
  uint64_t hash = 1469598103934665603ull;
  char buffer[65536];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0)
    for (ssize_t i = 0; i < got; i++) hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
  close(fd);
  return std::to_string(hash);
}

// Every entry below a folder by its path relative to the folder.
using Snapshot = std::map<std::string, EntryState>;

namespace snapshot_walk {

// Where Record puts what nftw hands it.
inline Snapshot *gSnapshot = nullptr;
inline std::string gSnapshotRoot;

inline int Record(const char *path, const struct stat *info, int, FTW *) {
  EntryState e;
  e.mode = info->st_mode;
  e.size = info->st_size;
  e.mtime = info->st_mtim;
  e.ctime = info->st_ctim;
  if (S_ISREG(info->st_mode)) e.content = HashOf(path);
  if (S_ISLNK(info->st_mode)) {
    char target[4096];
    ssize_t n = readlink(path, target, sizeof target);
    e.content = n < 0 ? "?" : std::string(target, n);
  }
  (*gSnapshot)[std::string(path).substr(gSnapshotRoot.size())] = e;
  return 0;
}

}  // namespace snapshot_walk

// Every entry below root (root itself as ""), links not followed.
inline Snapshot TakeSnapshot(const std::string &root) {
  Snapshot snapshot;
  snapshot_walk::gSnapshot = &snapshot;
  snapshot_walk::gSnapshotRoot = root;
  nftw(root.c_str(), snapshot_walk::Record, 32, FTW_PHYS);
  snapshot_walk::gSnapshot = nullptr;
  return snapshot;
}

// Every entry of before is in after as it was, and after holds no other.
inline void ExpectUnchanged(const Snapshot &before, const Snapshot &after) {
  for (const auto &[path, state] : before) {
    auto it = after.find(path);
    if (it == after.end()) {
      ADD_FAILURE() << "removed or renamed: " << path;
    } else if (!(it->second == state)) {
      ADD_FAILURE() << "changed: " << path << "\n  before " << Describe(state) << "\n  after  " << Describe(it->second);
    }
  }
  for (const auto &[path, state] : after)
    if (!before.count(path)) ADD_FAILURE() << "created: " << path;
}

// The three kinds of DOC file by their first two bytes, padded past the
// reader's 4000-byte block.
inline std::string CompoundDoc() {
  std::string bytes = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  for (int i = 0; bytes.size() < 9000; i++) bytes += static_cast<char>("Aa\x82\xa0 \0\r\n"[i % 8]);
  return bytes;
}
inline std::string PairsDoc() {
  std::string bytes = "\x94\xA6";
  for (int i = 0; bytes.size() < 9000; i++) bytes += static_cast<char>(i % 2 ? 0 : 'a' + i % 26);
  return bytes;
}
inline std::string RtfDoc() {
  return "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0 x;}}\\pard\\plain \\'82\\'a0 text\\par\\plain more}";
}

// A tree with every kind of entry the viewer can meet, made in dir.
struct EveryKindTree {
  explicit EveryKindTree(const TempDir &dir) : root(dir.path()) {
    namespace fs = std::filesystem;
    dir.Write("notes.txt", "plain \x93\xfa\x96\x7b text\r\nsecond line\n");
    dir.Write("empty.txt", "");
    dir.Write("page.SWP", "swap");
    dir.Write("lower.swp", "swap");
    dir.Write("pal1.bmp", ReadFile(testing_support::FixturesDir() + "/views/pal1.bmp"));
    dir.Write("damaged.BMP", ReadFile(testing_support::FixturesDir() + "/views/badbitcount.bmp"));
    dir.Write("smile.ico", ReadFile(testing_support::FixturesDir() + "/views/smile.ico"));
    dir.Write("pop.wav", ReadFile(testing_support::FixturesDir() + "/cli/pop.wav"));
    dir.Write("empty.WAV", "");
    dir.Write("compound.doc", CompoundDoc());
    dir.Write("pairs.DOC", PairsDoc());
    dir.Write("rich.doc", RtfDoc());
    dir.Write("other.doc", "not a document of any kind");
    dir.Write("archive.lzh", LzhMember("first.txt") + LzhMember("second.txt") + '\0');
    dir.Write("locked.txt", "no rights");
    chmod((dir / "locked.txt").c_str(), 0);
    mkfifo((dir / "fifo.txt").c_str(), 0644);
    fs::create_symlink("loop2", dir / "loop1");
    fs::create_symlink("loop1", dir / "loop2");
    fs::create_symlink("self.txt", dir / "self.txt");
    fs::create_symlink("nowhere.txt", dir / "dangling.txt");
    fs::create_symlink("notes.txt", dir / "alias.txt");
    dir.Write(".hidden", "left out of the list");
    dir.Write("sub/inner.txt", "inner");
    dir.Write("sub/deeper/INNER.DOC", "x");
    dir.Write("sub/deeper/b.LZH", LzhMember("b.txt"));
    dir.Write("WINDOWS/SYSTEM.SWP", "swap");
    dir.Write("WINDOWS/sys.txt", "system");
    dir.MakeDir("empty-folder");
    fs::create_symlink("sub", dir / "linkdir");
    dir.Write("closed/inside.txt", "inside");
    chmod((dir / "closed").c_str(), 0);
  }
  std::string root;
};

// The tree, in a fresh folder for each case.
class ReadOnlyAuditTree : public ::testing::Test {
 protected:
  TempDir dir;
  EveryKindTree tree{dir};
};

}  // namespace testing_support
