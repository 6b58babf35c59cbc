// Folder listings: the host folder's entries of one kind, shown in code page
// 932 and registered so that the paths built from them open again.
#include "platform/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/drives.h"
#include "platform/drives_internal.h"
#include "platform/encoding.h"

namespace platform {
namespace {

std::vector<FolderEntry> ListKind(const std::string &winFolder, bool folders) {
  std::vector<FolderEntry> entries;
  std::string hostFolder = WinToHostPath(winFolder);
  if (hostFolder.empty()) return entries;
  DIR *dir = opendir(hostFolder.c_str());
  if (!dir) return entries;

  std::string winBase = NormalWinPath(winFolder);
  if (winBase.back() != '\\') winBase += '\\';
  std::string hostBase = hostFolder.back() == '/' ? hostFolder : hostFolder + "/";

  while (dirent *entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::string hostPath = hostBase + entry->d_name;
    struct stat info;
    // Links count as what they lead to; a dangling link is neither kind.
    // Looked up in the open folder, so that a path longer than the host
    // allows still gets its entries checked.
    if (fstatat(dirfd(dir), entry->d_name, &info, 0) != 0) continue;
    if (folders ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) continue;
    FolderEntry item{HostNameToCp932(entry->d_name), hostPath};
    // A name that maps back by itself needs no entry; one shown with "?",
    // passed as raw bytes, or holding "\" opens again through its entry.
    if (item.Name.find('\\') != std::string::npos || Cp932ToHostName(item.Name) != entry->d_name)
      RegisterName(winBase + item.Name, hostPath);
    entries.push_back(std::move(item));
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const FolderEntry &a, const FolderEntry &b) {
    return Cp932NameLess(a.Name, b.Name);
  });
  return entries;
}

}  // namespace

std::vector<FolderEntry> ListFiles(const std::string &winFolder) { return ListKind(winFolder, false); }

std::vector<FolderEntry> ListSubfolders(const std::string &winFolder) { return ListKind(winFolder, true); }

}  // namespace platform
