// Folder listings for the file list and the folder tree.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct FolderEntry {
  std::string Name;      // code page 932, as the folder shows it
  std::string HostPath;  // the entry's host path
};

// The regular files of a folder (and links to regular files), leaving out
// names that begin with ".", in the layer's name order. Each listing takes
// a fresh reading of the folder's names, so the paths built from the
// entries' names open them. A folder that cannot be read gives an empty
// list.
std::vector<FolderEntry> ListFiles(const std::string &winFolder);

// The subfolders of a folder (and links to folders), without dot-folders,
// in the same order.
std::vector<FolderEntry> ListSubfolders(const std::string &winFolder);

}  // namespace platform
