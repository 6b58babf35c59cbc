// Folder listings: the host folder's entries of one kind, by the names the
// folder shows.
#include "platform/folders.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <thread>

#include "platform/cp932.h"
#include "platform/host_folder.h"
#include "platform/name_registry.h"
#include "platform/win_paths.h"

namespace platform {
namespace {

// Sorts shown names in the layer's name order. Each name's sort key is the
// name with its single-byte letters folded: by key, then by the name's own
// bytes, is Cp932NameLess's order, and every comparison is a plain byte
// compare. The keys lie back to back in one buffer; a key's first eight
// bytes, as one number, decide most comparisons.
void SortNames(std::vector<std::string> &names) {
  size_t count = names.size(), total = 0;
  for (const std::string &name : names) total += name.size();
  std::string keys;
  keys.reserve(total);
  struct Place {
    uint64_t head;    // the key's first eight bytes, the first most significant
    uint32_t start;   // of the key in `keys`
    uint32_t index;   // of the name
  };
  std::vector<Place> order(count);
  for (uint32_t i = 0; i < count; i++) {
    const std::string &name = names[i];
    uint32_t start = static_cast<uint32_t>(keys.size());
    keys += name;
    for (size_t at = 0; at < name.size(); at += cp932::CharLength(name, at))
      keys[start + at] = cp932::AsciiUpper(name[at]);
    uint64_t head = 0;
    for (size_t at = 0; at < 8; at++) head = head << 8 | (at < name.size() ? static_cast<unsigned char>(keys[start + at]) : 0);
    order[i] = {head, start, i};
  }
  auto key = [&](const Place &place) {
    return std::string_view(keys).substr(place.start, names[place.index].size());
  };
  std::sort(order.begin(), order.end(), [&](const Place &a, const Place &b) {
    if (a.head != b.head) return a.head < b.head;
    int byKey = key(a).compare(key(b));
    return byKey != 0 ? byKey < 0 : names[a.index] < names[b.index];
  });
  std::vector<std::string> sorted;
  sorted.reserve(count);
  for (const Place &place : order) sorted.push_back(std::move(names[place.index]));
  names = std::move(sorted);
}

// A folder's two listings, worked out from its reading alone when every
// entry's name is exact; touches nothing shared, so it may run on any
// thread.
struct Prepared {
  bool exact = false;  // false: some name needs the registry's forms
  std::vector<std::string> files, subfolders;
};

Prepared Prepare(std::vector<HostEntry> &entries) {
  Prepared prepared;
  std::string shown;
  for (HostEntry &entry : entries) {
    if (!ExactCp932Name(entry.Name, shown)) return Prepared();
    if (entry.Name[0] == '.' || entry.Kind == EntryKind::Other) continue;
    (entry.Kind == EntryKind::File ? prepared.files : prepared.subfolders).push_back(shown);
  }
  SortNames(prepared.files);
  SortNames(prepared.subfolders);
  prepared.exact = true;
  return prepared;
}

// The registry's road: each entry shown by its form.
Prepared PrepareByForms(const std::string &hostFolder, const std::vector<HostEntry> &entries) {
  Prepared prepared;
  UpdateFolderNames(hostFolder, entries);
  for (const HostEntry &entry : entries) {
    if (entry.Name[0] == '.' || entry.Kind == EntryKind::Other) continue;
    (entry.Kind == EntryKind::File ? prepared.files : prepared.subfolders).push_back(DisplayName(hostFolder, entry.Name));
  }
  SortNames(prepared.files);
  SortNames(prepared.subfolders);
  return prepared;
}

// A folder's reading and listings worked out on a thread of their own.
struct Ahead {
  std::string hostFolder;  // empty: none
  std::thread worker;
  bool read = false;
  std::vector<HostEntry> entries;
  Prepared prepared;

  void Drop() {
    if (worker.joinable()) worker.join();
    hostFolder.clear();
    entries = std::vector<HostEntry>();
    prepared = Prepared();
  }
  ~Ahead() { Drop(); }
};

Ahead &ListingAhead() {
  static Ahead ahead;
  return ahead;
}

// Both listings of the folder last listed while a shared reading lives:
// the folder tree and the file list that follows it take one each.
struct Listed {
  unsigned scope = 0;
  std::string hostFolder;
  Prepared lists;
  bool haveFiles = false, haveSubfolders = false;
};

Listed &LastListed() {
  static Listed listed;
  return listed;
}

std::vector<std::string> ListKind(const std::string &winFolder, EntryKind kind) {
  std::string hostFolder = WinToHostPath(winFolder);
  Ahead &ahead = ListingAhead();
  bool takeAhead = !ahead.hostFolder.empty() && ahead.hostFolder == hostFolder;
  if (!ahead.hostFolder.empty() && !takeAhead) ahead.Drop();  // only the first listing may take it
  if (hostFolder.empty()) return {};

  Listed &last = LastListed();
  unsigned scope = SharedReadingScope();
  bool files = kind == EntryKind::File;
  if (!takeAhead && scope != 0 && last.scope == scope && last.hostFolder == hostFolder &&
      (files ? last.haveFiles : last.haveSubfolders)) {
    (files ? last.haveFiles : last.haveSubfolders) = false;
    return std::move(files ? last.lists.files : last.lists.subfolders);
  }

  last = Listed();
  std::vector<HostEntry> entries;
  Prepared prepared;
  if (takeAhead) {
    ahead.worker.join();
    if (!ahead.read) return ahead.Drop(), std::vector<std::string>();
    entries = std::move(ahead.entries);
    prepared = std::move(ahead.prepared);
    ahead.Drop();
  } else {
    if (!ReadHostFolder(hostFolder, entries)) return {};
    prepared = Prepare(entries);
  }
  if (prepared.exact)
    UpdateFolderOfExactNames(hostFolder);
  else
    prepared = PrepareByForms(hostFolder, entries);

  std::vector<std::string> listed = std::move(files ? prepared.files : prepared.subfolders);
  if (scope != 0) {
    last.scope = scope, last.hostFolder = hostFolder, last.lists = std::move(prepared);
    (files ? last.haveSubfolders : last.haveFiles) = true;
  }
  return listed;
}

}  // namespace

std::vector<std::string> ListFiles(const std::string &winFolder) { return ListKind(winFolder, EntryKind::File); }

std::vector<std::string> ListSubfolders(const std::string &winFolder) {
  return ListKind(winFolder, EntryKind::Folder);
}

void ListFolderAhead(const std::string &winFolder) {
  Ahead &ahead = ListingAhead();
  ahead.Drop();
  std::string hostFolder = WinToHostPath(winFolder);
  if (hostFolder.empty()) return;
  ahead.hostFolder = hostFolder;
  ahead.worker = std::thread([&ahead, hostFolder] {
    ahead.read = ReadHostFolderAlone(hostFolder, ahead.entries);
    try {
      if (ahead.read) ahead.prepared = Prepare(ahead.entries);
    } catch (const std::exception &) {
      ahead.prepared = Prepared();  // the listing takes the registry's road, and meets the fault there
    }
  });
}

}  // namespace platform
