// Reading a host folder: its entries as one readdir walk gives them, also
// where a big hash-indexed folder is read by several readers at once, and
// while its entries come and go.
#include "platform/host/host_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

// A folder's entries and their kinds in the folder's own order, as one
// readdir walk gives them.
std::vector<platform::HostEntry> ReadByOneWalk(const std::string &hostFolder) {
  std::vector<platform::HostEntry> entries;
  DIR *dir = opendir(hostFolder.c_str());
  if (!dir) return entries;
  while (const dirent *entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    platform::EntryKind kind = platform::EntryKind::Other;
    if (stat((hostFolder + "/" + name).c_str(), &info) == 0)
      kind = S_ISREG(info.st_mode)   ? platform::EntryKind::File
             : S_ISDIR(info.st_mode) ? platform::EntryKind::Folder
                                     : platform::EntryKind::Other;
    entries.push_back({name, kind});
  }
  closedir(dir);
  return entries;
}

bool SameEntries(const std::vector<platform::HostEntry> &a, const std::vector<platform::HostEntry> &b) {
  return std::equal(
      a.begin(), a.end(), b.begin(), b.end(),
      [](const platform::HostEntry &x, const platform::HostEntry &y) { return x.Name == y.Name && x.Kind == y.Kind; });
}

// Whether a host folder is one whose places are its names' hashes (an ext4
// folder with a hash index), which the layer reads in runs.
bool HashIndexed(const std::string &hostFolder) {
  int fd = open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY);
  struct statfs volume;
  int flags = 0;
  bool indexed = fd >= 0 && fstatfs(fd, &volume) == 0 && volume.f_type == EXT4_SUPER_MAGIC &&
                 ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_INDEX_FL) != 0;
  if (fd >= 0) close(fd);
  return indexed;
}

// The runs a folder is read in, each [first, end) of its places; none when
// it is read by one walk.
std::vector<std::pair<uint64_t, uint64_t>> RunsOf(const std::string &hostFolder) {
  std::vector<std::pair<uint64_t, uint64_t>> runs;
  platform::BeforeFolderRun = [&](unsigned, uint64_t first, uint64_t end) { runs.emplace_back(first, end); };
  std::vector<platform::HostEntry> entries;
  platform::ReadHostFolder(hostFolder, entries, false);
  platform::BeforeFolderRun = nullptr;
  return runs;
}

// Creates an empty file.
void Touch(const std::string &hostPath) {
  int fd = open(hostPath.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0) << hostPath;
  close(fd);
}

// A big folder is read by several readers at once where the host allows it
// (hash-indexed ext4 folders): what they read, put back together, is the
// folder's entries in the order of one walk, the full folder as well as one
// whose entries were nearly all removed (its runs mostly empty), and a
// visit that stops early sees the walk's first entries.
TEST(HostFolder, BigFoldersReadAsOneWalkReadsThem) {
  TempDir temp;
  std::string folder = temp.MakeDir("big");
  // Long names make the folder big enough for several readers.
  const std::string stem = "an entry whose name is long enough to fill the folder ";
  constexpr int kEntries = 24000;
  for (int i = 0; i < kEntries; i++) {
    std::string name = folder + "/" + stem + std::to_string(i);
    if (i % 1000 == 7) name += " \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";  // "日本語"
    if (i % 5000 == 3) {
      ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
    } else if (i % 5000 == 4) {
      ASSERT_EQ(symlink("no such file", name.c_str()), 0);
    } else {
      int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      ASSERT_GE(fd, 0);
      close(fd);
    }
  }

  if (!HashIndexed(folder)) GTEST_SKIP() << "the folder has no hash index: it is read by one walk";
  ASSERT_EQ(RunsOf(folder).size(), 4u);
  std::vector<platform::HostEntry> walked = ReadByOneWalk(folder);
  ASSERT_EQ(walked.size(), size_t{kEntries});
  std::vector<platform::HostEntry> read;
  ASSERT_TRUE(platform::ReadHostFolder(folder, read));
  EXPECT_TRUE(SameEntries(read, walked));

  std::vector<std::string> visited;
  ASSERT_TRUE(platform::VisitHostFolder(
      folder, [](size_t) {},
      [&](std::string_view name, platform::EntryKind) {
        visited.emplace_back(name);
        return visited.size() < 100;
      }));
  ASSERT_EQ(visited.size(), 100u);
  for (size_t i = 0; i < visited.size(); i++) EXPECT_EQ(visited[i], walked[i].Name);

  // The folder keeps its size as entries go. Left: six spread over the
  // folder, the walk's last among them; then that last one alone (every
  // reader before it meets it); then none.
  auto keepOnly = [&](const std::vector<size_t> &kept) {
    std::vector<platform::HostEntry> now = ReadByOneWalk(folder);
    for (size_t i = 0; i < now.size(); i++)
      if (std::find(kept.begin(), kept.end(), i) == kept.end()) fs::remove(folder + "/" + now[i].Name);
  };
  for (const std::vector<size_t> &kept :
       {std::vector<size_t>{0, 1, 2000, 9000, 17000, kEntries - 1}, std::vector<size_t>{5}, std::vector<size_t>{}}) {
    keepOnly(kept);
    SCOPED_TRACE(kept.size());
    walked = ReadByOneWalk(folder);
    ASSERT_EQ(walked.size(), kept.size());
    ASSERT_TRUE(platform::ReadHostFolder(folder, read));
    EXPECT_TRUE(SameEntries(read, walked));
  }
}

// A big folder whose entries come and go while its runs are read: every
// entry that lasts through the reading is read once, and no entry twice.
// Only the last run's places hold entries, so that every run before it is
// empty and meets the last run's first entry; the names that come lie
// before that entry, and the name that goes is that entry.
TEST(HostFolder, EntriesThatComeAndGoBetweenTheRunsAreReadAtMostOnce) {
  TempDir temp;
  std::string folder = temp.MakeDir("big");
  constexpr int kEntries = 12000;
  for (int i = 0; i < kEntries; i++)
    Touch(folder + "/an entry whose name is long enough to fill the folder " + std::to_string(i));
  if (!HashIndexed(folder)) GTEST_SKIP() << "the folder has no hash index: it is read by one walk";
  std::vector<std::pair<uint64_t, uint64_t>> runs = RunsOf(folder);
  ASSERT_GE(runs.size(), 2u);
  const uint64_t lastRunStart = runs.back().first;

  // Each name's place: where the walk stood before it was read.
  std::vector<std::pair<uint64_t, std::string>> placed;
  DIR *dir = opendir(folder.c_str());
  ASSERT_NE(dir, nullptr);
  for (long place = telldir(dir); const dirent *entry = readdir(dir); place = telldir(dir))
    if (entry->d_name[0] != '.') placed.emplace_back(static_cast<uint64_t>(place), entry->d_name);
  closedir(dir);
  std::sort(placed.begin(), placed.end());
  auto last = std::find_if(placed.begin(), placed.end(), [&](const auto &p) { return p.first >= lastRunStart; });
  ASSERT_GE(placed.end() - last, 10);
  // Left: the last run's entries but its first three, which come back as
  // the names that come.
  for (auto it = placed.begin(); it != last + 3; ++it) fs::remove(folder + "/" + it->second);
  const std::vector<std::string> comers = {last[0].second, last[1].second, last[2].second};
  const std::string first = last[3].second;  // the last run's first entry now
  std::vector<std::string> lasting;
  for (auto it = last + 4; it != placed.end(); ++it) lasting.push_back(it->second);

  struct Change {
    unsigned beforeRun;  // 0 the first run; runs.size() - 1 the last
    std::vector<std::string> come, go;
  };
  const unsigned lastRun = static_cast<unsigned>(runs.size() - 1);
  struct Case {
    const char *name;
    std::vector<Change> changes;
  } cases[] = {
      {"nothing changes", {}},
      {"a name comes before the last run is read", {{lastRun, {comers[0]}, {}}}},
      {"names come before every run", {{1, {comers[0]}, {}}, {lastRun, {comers[1], comers[2]}, {}}}},
      {"the entry every run met goes before the last run", {{lastRun, {}, {first}}}},
      {"it goes and a name comes in its stead", {{1, {}, {first}}, {lastRun, {comers[0]}, {}}}},
      {"a name comes and goes again", {{1, {comers[0]}, {}}, {lastRun, {}, {comers[0]}}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    platform::BeforeFolderRun = [&](unsigned run, uint64_t, uint64_t) {
      for (const Change &change : c.changes) {
        if (change.beforeRun != run) continue;
        for (const std::string &name : change.come) Touch(folder + "/" + name);
        for (const std::string &name : change.go) fs::remove(folder + "/" + name);
      }
    };
    std::vector<platform::HostEntry> read;
    bool ok = platform::ReadHostFolder(folder, read, false);
    platform::BeforeFolderRun = nullptr;
    ASSERT_TRUE(ok);
    std::vector<std::string> names;
    for (const platform::HostEntry &entry : read) names.push_back(entry.Name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "an entry read twice";
    for (const std::string &name : lasting)
      EXPECT_TRUE(std::binary_search(names.begin(), names.end(), name)) << name << " is missing";
    bool firstLasts = std::none_of(c.changes.begin(), c.changes.end(), [&](const Change &change) {
      return std::count(change.go.begin(), change.go.end(), first) > 0;
    });
    if (firstLasts) {
      EXPECT_TRUE(std::binary_search(names.begin(), names.end(), first)) << first << " is missing";
    }
    // As it was for the next case.
    for (const std::string &name : comers) fs::remove(folder + "/" + name);
    Touch(folder + "/" + first);
  }
}

}  // namespace
