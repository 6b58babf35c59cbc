#include "platform/host_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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
EntryKind KindOf(int folderFd, const dirent *entry) {
  switch (entry->d_type) {
    case DT_REG: return EntryKind::File;
    case DT_DIR: return EntryKind::Folder;
    case DT_LNK:
    case DT_UNKNOWN: {
      struct stat info;
      if (fstatat(folderFd, entry->d_name, &info, 0) != 0) return EntryKind::Other;
      return KindOfMode(info.st_mode);
    }
    default: return EntryKind::Other;
  }
}

// Reads a folder's entries but "." and ".." into `visit`, until it says
// false; `reserve` is first told the folder's size.
template <class Reserve, class Visit>
bool ReadFolder(const std::string &hostFolder, bool kinds, Reserve reserve, Visit visit) {
  DIR *dir = opendir(hostFolder.c_str());
  if (!dir) return false;
  if (struct stat info; fstat(dirfd(dir), &info) == 0 && info.st_size > 0) reserve(static_cast<size_t>(info.st_size));
  while (const dirent *entry = readdir(dir)) {
    const char *name = entry->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    if (!visit(std::string_view(name), kinds ? KindOf(dirfd(dir), entry) : EntryKind::Other)) break;
  }
  closedir(dir);
  return true;
}

// The outermost SharedFolderReading that lives now.
struct Shared {
  int scopes = 0;
  unsigned scope = 0, lastScope = 0;
};

Shared &Sharing() {
  static Shared shared;
  return shared;
}

}  // namespace

SharedFolderReading::SharedFolderReading() {
  Shared &shared = Sharing();
  if (shared.scopes++ == 0) shared.scope = ++shared.lastScope;
}

SharedFolderReading::~SharedFolderReading() {
  Shared &shared = Sharing();
  if (--shared.scopes == 0) shared.scope = 0;
}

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

unsigned SharedReadingScope() { return Sharing().scope; }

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
