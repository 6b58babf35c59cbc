// Folder listings for the file list and the folder tree.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The shown names of a folder's regular files (and links to regular
// files), leaving out names that begin with ".", in the layer's name order.
// Each listing takes a fresh reading of the folder's names, so the paths
// built from them open their entries. A folder that cannot be read gives
// an empty list.
std::vector<std::string> ListFiles(const std::string &winFolder);

// The shown names of a folder's subfolders (and links to folders), without
// dot-folders, in the same order.
std::vector<std::string> ListSubfolders(const std::string &winFolder);

}  // namespace platform
