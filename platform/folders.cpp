// Folder listings: the host folder's entries of one kind, by the names the
// folder shows.
#include "platform/folders.h"

#include <algorithm>

#include "platform/encoding.h"
#include "platform/host_folder.h"
#include "platform/name_registry.h"
#include "platform/win_paths.h"

namespace platform {
namespace {

std::vector<FolderEntry> ListKind(const std::string &winFolder, EntryKind kind) {
  std::vector<FolderEntry> listed;
  std::string hostFolder = WinToHostPath(winFolder);
  std::vector<HostEntry> entries;
  if (hostFolder.empty() || !ReadHostFolder(hostFolder, entries)) return listed;

  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const HostEntry &entry : entries) names.push_back(entry.Name);
  UpdateFolderNames(hostFolder, names);

  std::string hostBase = hostFolder.back() == '/' ? hostFolder : hostFolder + "/";
  for (const HostEntry &entry : entries) {
    if (entry.Kind != kind || entry.Name[0] == '.') continue;
    listed.push_back({DisplayName(hostFolder, entry.Name), hostBase + entry.Name});
  }
  std::sort(listed.begin(), listed.end(),
            [](const FolderEntry &a, const FolderEntry &b) { return Cp932NameLess(a.Name, b.Name); });
  return listed;
}

}  // namespace

std::vector<FolderEntry> ListFiles(const std::string &winFolder) { return ListKind(winFolder, EntryKind::File); }

std::vector<FolderEntry> ListSubfolders(const std::string &winFolder) {
  return ListKind(winFolder, EntryKind::Folder);
}

}  // namespace platform
