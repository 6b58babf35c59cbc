#include "platform/host/host_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>

#include "platform/host/threads.h"

namespace platform {
namespace {

EntryKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISDIR(mode)) return EntryKind::Folder;
  return EntryKind::Other;
}

// The kind of an entry from its type in the folder; a link or an unknown
// type is looked up inside the open folder, so that the entries of a path
// longer than the host allows are still told apart.
EntryKind KindOf(int folderFd, const char *name, unsigned char type) {
  switch (type) {
    case DT_REG: return EntryKind::File;
    case DT_DIR: return EntryKind::Folder;
    case DT_LNK:
    case DT_UNKNOWN: {
      struct stat info;
      if (fstatat(folderFd, name, &info, 0) != 0) return EntryKind::Other;
      return KindOfMode(info.st_mode);
    }
    default: return EntryKind::Other;
  }
}

bool IsDotEntry(const char *name) { return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)); }

// --- Big folders read by several readers side by side ---
//
// An ext4 folder with a hash index is read in the order of its names'
// hashes, and a place in it (lseek, an entry's d_off) is a hash: a reader
// started at a hash reads on from the first entry at or after it. Readers
// started at even steps of the hashes' range read disjoint runs of the
// folder at once, and the runs one after another are the entries as one
// reader reads them, in the same order.

// A reader for each 128 KiB of folder, four at most: more gave little more.
// A folder with room for fewer than two (256 KiB, some 8,000 short names)
// is read by one reader, as more would cost about as much in threads as
// they save.
constexpr size_t kSizePerRun = size_t{128} << 10;
constexpr unsigned kMostRuns = 4;

// Places in a hash-indexed folder are the hash's upper 31 bits above its
// lower 32, so all of them lie below 2^63.
constexpr uint64_t kPlaces = uint64_t{1} << 63;

// What a reader read of its run, [first, end) of the places.
struct Run {
  uint64_t first = 0, end = 0;
  std::string names;  // each name and a 0 after it
  struct Entry {
    uint32_t name;  // where the name starts in `names`
    unsigned char type;
  };
  std::vector<Entry> entries;
  bool read = false;

  const char *Name(size_t index) const { return names.data() + entries[index].name; }
};

// Reads a run through a descriptor of its own. The entry it meets first
// lies at `first` or after it, maybe past `end` when the run holds none:
// ReadInRuns sorts that out.
void ReadRun(int folderFd, Run &run) {
  int fd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  alignas(dirent64) char buffer[32 << 10];
  bool more = lseek(fd, static_cast<off_t>(run.first), SEEK_SET) >= 0;
  bool failed = !more;
  while (more) {
    ssize_t got = getdents64(fd, buffer, sizeof buffer);
    if (got <= 0) {
      failed = got < 0;
      break;
    }
    for (ssize_t at = 0; at < got && more;) {
      const auto *entry = reinterpret_cast<const dirent64 *>(buffer + at);
      at += entry->d_reclen;
      run.entries.push_back({static_cast<uint32_t>(run.names.size()), entry->d_type});
      run.names.append(entry->d_name, std::strlen(entry->d_name) + 1);
      // d_off is the place of the entry after this one.
      more = static_cast<uint64_t>(entry->d_off) < run.end;
    }
  }
  close(fd);
  run.read = !failed;
}

// Whether the open folder is one whose places are hashes.
bool IsHashIndexed(int folderFd) {
  struct statfs volume;
  int flags = 0;
  return fstatfs(folderFd, &volume) == 0 && volume.f_type == EXT4_SUPER_MAGIC &&
         ioctl(folderFd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_INDEX_FL) != 0;
}

// Whether a later run than `run` holds an entry of `name`. An entry's place
// is its name's hash, and every later run reads from past this run's end:
// an entry of that name lies past the end too.
bool LaterRunHolds(const std::vector<Run> &runs, size_t run, const char *name) {
  for (size_t later = run + 1; later < runs.size(); later++)
    for (size_t i = 0; i < runs[later].entries.size(); i++)
      if (std::strcmp(runs[later].Name(i), name) == 0) return true;
  return false;
}

// Reads a big hash-indexed folder in runs, each on a thread of its own but
// the first, which the calling thread reads (and the runs whose threads the
// system refuses). False when the folder is not such a folder or a run
// could not be read: it is then read by one reader.
bool ReadInRuns(int folderFd, size_t folderSize, std::vector<Run> &runs) {
  // Watched, the runs are as many as the folder's size gives, threads or not.
  auto count = static_cast<unsigned>(std::min<size_t>(folderSize / kSizePerRun, kMostRuns));
  if (!BeforeFolderRun) count = std::min(count, ThreadsBeside() + 1);
  if (count < 2 || !IsHashIndexed(folderFd)) return false;
  runs.assign(count, Run());
  // Steps of whole upper hashes.
  uint64_t step = kPlaces / count & ~uint64_t{0xFFFFFFFF};
  for (unsigned i = 0; i < count; i++) {
    runs[i].first = i * step;
    runs[i].end = i + 1 < count ? (i + 1) * step : std::numeric_limits<uint64_t>::max();
  }
  if (BeforeFolderRun) {  // watched: one run after another, here
    for (unsigned i = 0; i < count; i++) {
      BeforeFolderRun(i, runs[i].first, runs[i].end);
      ReadRun(folderFd, runs[i]);
    }
  } else {
    std::vector<std::thread> readers(count);
    for (unsigned i = 1; i < count; i++)
      StartThread(readers[i], [folderFd, &run = runs[i]] { ReadRun(folderFd, run); });
    for (unsigned i = 0; i < count; i++)
      if (!readers[i].joinable()) ReadRun(folderFd, runs[i]);
    for (std::thread &reader : readers)
      if (reader.joinable()) reader.join();
  }
  if (!std::all_of(runs.begin(), runs.end(), [](const Run &run) { return run.read; })) return false;

  // Every entry of a run but its first lies before the run's end: the
  // reader went on only while the place of the entry after (d_off) did.
  // The first lies at or past the run's start, and when it is the run's
  // only entry it may lie past the end too: then the run was empty and met
  // the first entry of a later run, which that run read as well, unless
  // the entry went in between.
  for (size_t i = 0; i + 1 < count; i++)
    if (runs[i].entries.size() == 1 && LaterRunHolds(runs, i, runs[i].Name(0))) runs[i].entries.clear();
  return true;
}

// Reads a folder's entries but "." and ".." into `visit`, until it says
// false; `reserve` is first told the folder's size.
template <class Reserve, class Visit>
bool ReadFolder(const std::string &hostFolder, bool kinds, Reserve reserve, Visit visit) {
  DIR *dir = opendir(hostFolder.c_str());
  if (!dir) return false;
  int fd = dirfd(dir);
  size_t size = 0;
  if (struct stat info; fstat(fd, &info) == 0 && info.st_size > 0) reserve(size = static_cast<size_t>(info.st_size));
  int failed = 0;
  if (std::vector<Run> runs; ReadInRuns(fd, size, runs)) {
    bool going = true;
    for (const Run &run : runs) {
      for (size_t i = 0; going && i < run.entries.size(); i++) {
        const char *name = run.Name(i);
        if (!IsDotEntry(name))
          going = visit(std::string_view(name), kinds ? KindOf(fd, name, run.entries[i].type) : EntryKind::Other);
      }
    }
  } else {
    // readdir tells its end from an error only through errno.
    const dirent *entry;
    while ((errno = 0, entry = readdir(dir)) != nullptr) {
      const char *name = entry->d_name;
      if (IsDotEntry(name)) continue;
      if (!visit(std::string_view(name), kinds ? KindOf(fd, name, entry->d_type) : EntryKind::Other)) break;
    }
    if (!entry) failed = errno;
  }
  closedir(dir);
  errno = failed;
  return failed == 0;
}

}  // namespace

std::function<void(unsigned run, uint64_t first, uint64_t end)> BeforeFolderRun;

bool ReadHostFolder(const std::string &hostFolder, std::vector<HostEntry> &entries, bool kinds) {
  entries.clear();
  return ReadFolder(
      hostFolder, kinds,
      // A folder's size says roughly how many entries it holds: room for
      // them saves copying a large listing as it grows.
      [&entries](size_t size) { entries.reserve(std::min<size_t>(size / 24, size_t{1} << 20)); },
      [&entries](std::string_view name, EntryKind kind) {
        entries.push_back({std::string(name), kind});
        return true;
      });
}

bool VisitHostFolder(const std::string &hostFolder, const std::function<void(size_t folderSize)> &reserve,
                     const std::function<bool(std::string_view name, EntryKind kind)> &visit) {
  return ReadFolder(hostFolder, true, reserve, visit);
}

size_t HostFolderSize(const std::string &hostFolder) {
  struct stat info;
  return stat(hostFolder.c_str(), &info) == 0 && info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0;
}

std::string WhyNotAFolder(const std::string &hostPath) {
  struct stat info;
  if (stat(hostPath.c_str(), &info) != 0) return std::strerror(errno);
  return S_ISDIR(info.st_mode) ? std::string() : "is not a folder";
}

}  // namespace platform
