// Folder listings for the file list and the folder tree, in their order
// (name_order.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// The shown names of a folder's regular files (and links to regular
// files), leaving out names that begin with ".", in Cp932NameLess's order.
// Each listing takes a fresh reading of the folder's names, so the paths
// built from them open their entries. A folder that cannot be read (it
// does not open, or a read of it fails partway) gives an empty list and a
// line on stderr that says why.
std::vector<std::string> ListFiles(const std::string &winFolder);

// The shown names of a folder's subfolders (and links to folders), without
// dot-folders, in Cp932NameLess's order.
std::vector<std::string> ListSubfolders(const std::string &winFolder);

// One move of the window: the folder tree and the file list that follows
// it in the same move (or that start together) take their listings of a
// folder from one reading while one of these lives.
class SharedFolderReading {
 public:
  SharedFolderReading();
  ~SharedFolderReading();
  SharedFolderReading(const SharedFolderReading &) = delete;
  SharedFolderReading &operator=(const SharedFolderReading &) = delete;
};

// How many listings have met a folder that cannot be read so far.
unsigned FailedFolderReads();

// Starts reading and listing a large folder on a thread of its own while
// the caller goes on (the window starts up meanwhile); a small one is left
// to the listing itself. The next listing of each kind, files and
// subfolders, takes its own from this one when it is of the same folder,
// waiting for it as need be; any other listing drops it.
void ListFolderAhead(const std::string &winFolder);

// Whether a folder is being read ahead and neither of its listings has
// been taken yet.
bool IsListedAhead(const std::string &winFolder);

// The HostFolderSize from which ListFolderAhead takes a folder: some 9,000
// short names on ext4. Below it the window started no sooner with the
// thread than without (70.2 against 70.4 ms in 5,000 files); from 10,000
// files on it starts 3 to 5 ms sooner, in 100,000 some 20.
constexpr size_t kFolderSizeWorthAhead = 256 * 1024;

}  // namespace platform
