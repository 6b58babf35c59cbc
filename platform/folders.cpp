// Folder listings: the host folder's entries of one kind, by the names the
// folder shows.
#include "platform/folders.h"

#include <algorithm>
#include <cstdint>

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

  UpdateFolderNames(hostFolder, entries);

  // Each shown name with its sort key, the name with its single-byte
  // letters folded: by key, then by the name's own bytes, is
  // Cp932NameLess's order, and every comparison is a plain byte compare.
  // The key's first eight bytes, as one number, decide most comparisons.
  std::vector<std::string> shown, keys;
  shown.reserve(entries.size()), keys.reserve(entries.size());
  for (const HostEntry &entry : entries) {
    if (entry.Kind != kind || entry.Name[0] == '.') continue;
    shown.push_back(DisplayName(hostFolder, entry.Name));
    keys.push_back(FoldedKey(shown.back()));
  }
  struct Place {
    uint64_t head;  // the key's first eight bytes, the first most significant
    unsigned index;
  };
  std::vector<Place> order(shown.size());
  for (unsigned i = 0; i < order.size(); i++) {
    uint64_t head = 0;
    for (size_t at = 0; at < 8; at++) head = head << 8 | (at < keys[i].size() ? static_cast<unsigned char>(keys[i][at]) : 0);
    order[i] = {head, i};
  }
  std::sort(order.begin(), order.end(), [&](const Place &a, const Place &b) {
    if (a.head != b.head) return a.head < b.head;
    int byKey = keys[a.index].compare(keys[b.index]);
    return byKey != 0 ? byKey < 0 : shown[a.index] < shown[b.index];
  });
  listed.reserve(order.size());
  for (const Place &place : order) listed.push_back(std::move(shown[place.index]));
  return listed;
}

}  // namespace

std::vector<std::string> ListFiles(const std::string &winFolder) { return ListKind(winFolder, EntryKind::File); }

std::vector<std::string> ListSubfolders(const std::string &winFolder) {
  return ListKind(winFolder, EntryKind::Folder);
}

}  // namespace platform
