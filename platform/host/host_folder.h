// Reading a host folder: the entries' own names and kinds, in the folder's
// order. The layer's listings, searches and name forms all start here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class EntryKind { File, Folder, Other };  // Other: FIFOs, devices, sockets, dangling links

struct HostEntry {
  std::string Name;  // the host's bytes
  EntryKind Kind = EntryKind::Other;
};

// The entries of a host folder but "." and "..". Kinds come from the folder
// itself; only a link or an entry of unknown type is looked up (a link
// counts as what it leads to). With `kinds` false nothing is looked up and
// every kind is Other. False, with errno saying why, when the folder cannot
// be opened or a read of it fails partway. Touches nothing shared, so it
// may run on any thread.
bool ReadHostFolder(const std::string &hostFolder, std::vector<HostEntry> &entries, bool kinds = true);

// The same entries, with kinds, handed one at a time to `visit` as they are
// read, until it says false; `reserve` is first told the folder's size (as
// HostFolderSize) when the host gives one. False when the folder cannot be
// read.
bool VisitHostFolder(const std::string &hostFolder, const std::function<void(size_t folderSize)> &reserve,
                     const std::function<bool(std::string_view name, EntryKind kind)> &visit);

// Called before each run of a big folder read in runs is read, with the
// run's number from 0 and its places, [first, end) (a hash-indexed ext4
// folder is read by several readers at once, each from a place of its own
// on: see host_folder.cpp). While it is set, the runs are read one after
// another on the calling thread. Tests change the folder there.
extern std::function<void(unsigned run, uint64_t first, uint64_t end)> BeforeFolderRun;

// The size the host gives a folder, which grows with its entries; 0 when
// it cannot be told.
size_t HostFolderSize(const std::string &hostFolder);

// What keeps a host path from being listed as a folder: empty for a folder
// (or a link to one), else a short reason in English.
std::string WhyNotAFolder(const std::string &hostPath);

}  // namespace platform
