// Folder listings: the host folder's entries of one kind, by the names the
// folder shows.
#include "platform/folders.h"

#include <algorithm>

#include "platform/cp932.h"
#include "platform/host_folder.h"
#include "platform/name_registry.h"
#include "platform/win_paths.h"

namespace platform {
namespace {

std::string FoldedKey(const std::string &name) {
  std::string key = name;
  for (size_t at = 0; at < key.size(); at += cp932::CharLength(key, at)) key[at] = cp932::AsciiUpper(key[at]);
  return key;
}

std::vector<std::string> ListKind(const std::string &winFolder, EntryKind kind) {
  std::vector<std::string> listed;
  std::string hostFolder = WinToHostPath(winFolder);
  std::vector<HostEntry> entries;
  if (hostFolder.empty() || !ReadHostFolder(hostFolder, entries)) return listed;

  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const HostEntry &entry : entries) names.push_back(entry.Name);
  UpdateFolderNames(hostFolder, names);

  // Each shown name with its sort key, the name with its single-byte
  // letters folded: by key, then by the name's own bytes, is
  // Cp932NameLess's order, and every comparison is a plain byte compare.
  std::vector<std::string> shown, keys;
  for (const HostEntry &entry : entries) {
    if (entry.Kind != kind || entry.Name[0] == '.') continue;
    shown.push_back(DisplayName(hostFolder, entry.Name));
    keys.push_back(FoldedKey(shown.back()));
  }
  std::vector<unsigned> order(shown.size());
  for (unsigned i = 0; i < order.size(); i++) order[i] = i;
  std::sort(order.begin(), order.end(), [&](unsigned a, unsigned b) {
    int byKey = keys[a].compare(keys[b]);
    return byKey != 0 ? byKey < 0 : shown[a] < shown[b];
  });
  listed.reserve(order.size());
  for (unsigned i : order) listed.push_back(std::move(shown[i]));
  return listed;
}

}  // namespace

std::vector<std::string> ListFiles(const std::string &winFolder) { return ListKind(winFolder, EntryKind::File); }

std::vector<std::string> ListSubfolders(const std::string &winFolder) {
  return ListKind(winFolder, EntryKind::Folder);
}

}  // namespace platform
