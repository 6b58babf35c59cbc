// Folder listings: the host folder's entries of one kind, by the names the
// folder shows.
#include "platform/folders.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/cp932.h"
#include "platform/host_folder.h"
#include "platform/name_registry.h"
#include "platform/win_paths.h"

namespace platform {
namespace {

// Shown names gathered and given back in the layer's name order. Each
// name's sort key is the name with its single-byte letters folded: by key,
// then by the name's own bytes, is Cp932NameLess's order. Names and keys
// lie back to back in two buffers; keys are sorted by radix eight bytes at
// a time, so that names sharing a long beginning cost no more than others.
class SortedNames {
 public:
  // Room for `count` names of `bytes` in all.
  void Reserve(size_t count, size_t bytes) {
    names_.reserve(bytes), keys_.reserve(bytes);
    order_.reserve(count);
  }

  void Add(std::string_view name) {
    uint32_t start = static_cast<uint32_t>(names_.size());
    names_ += name;
    keys_ += name;
    char *key = keys_.data() + start;
    for (size_t at = 0; at < name.size(); at += cp932::CharLength(name, at)) key[at] = cp932::AsciiUpper(name[at]);
    order_.push_back({0, start, static_cast<uint32_t>(name.size())});
  }

  std::vector<std::string> Take() {
    moved_.resize(order_.size());
    SortRange(0, order_.size(), 0);
    std::vector<std::string> sorted;
    sorted.reserve(order_.size());
    for (const Place &place : order_) sorted.emplace_back(Name(place));
    *this = SortedNames();
    return sorted;
  }

 private:
  struct Place {
    uint64_t head;  // eight bytes of the key from the depth sorted by, the first most significant
    uint32_t start, size;
  };

  // Ranges this short are sorted by comparing.
  static constexpr size_t kShortRange = 48;

  std::string_view Key(const Place &place) const { return std::string_view(keys_).substr(place.start, place.size); }
  std::string_view Name(const Place &place) const { return std::string_view(names_).substr(place.start, place.size); }

  // Eight bytes of a key from `depth` on, as one number; past the key's end
  // 00, which no name holds, so that a shorter key comes first.
  uint64_t HeadAt(const Place &place, size_t depth) const {
    uint64_t head = 0;
    const char *key = keys_.data() + place.start;
    for (size_t at = depth; at < depth + 8; at++)
      head = head << 8 | (at < place.size ? static_cast<unsigned char>(key[at]) : 0);
    return head;
  }

  // Sorts order_[first, last), whose keys share their first `depth` bytes:
  // by radix on the next eight bytes, then each run that ties on them
  // deeper, until keys end; equal keys go by their names' own bytes.
  void SortRange(size_t first, size_t last, size_t depth) {
    auto begin = order_.begin() + static_cast<ptrdiff_t>(first), end = order_.begin() + static_cast<ptrdiff_t>(last);
    if (last - first <= kShortRange) {
      std::sort(begin, end, [this, depth](const Place &a, const Place &b) {
        int byKey = Key(a).substr(depth).compare(Key(b).substr(depth));
        return byKey != 0 ? byKey < 0 : Name(a) < Name(b);
      });
      return;
    }
    for (auto place = begin; place != end; ++place) place->head = HeadAt(*place, depth);
    RadixByHead(first, last);
    for (size_t run = first; run < last;) {
      size_t next = run + 1;
      bool longer = order_[run].size > depth + 8;
      while (next < last && order_[next].head == order_[run].head) longer |= order_[next++].size > depth + 8;
      if (next - run > 1) {
        if (longer) {
          SortRange(run, next, depth + 8);
        } else {  // the same key throughout
          std::sort(order_.begin() + static_cast<ptrdiff_t>(run), order_.begin() + static_cast<ptrdiff_t>(next),
                    [this](const Place &a, const Place &b) { return Name(a) < Name(b); });
        }
      }
      run = next;
    }
  }

  // Stable radix sort of order_[first, last) by the head, a byte at a time
  // from the last; a byte every head there shares takes no pass.
  void RadixByHead(size_t first, size_t last) {
    size_t count = last - first;
    Place *from = order_.data() + first, *to = moved_.data() + first;
    bool inOrder = true;  // the range is in order_, not in moved_
    for (int shift = 0; shift < 64; shift += 8) {
      size_t counts[257] = {};
      for (size_t i = 0; i < count; i++) counts[((from[i].head >> shift) & 0xFF) + 1]++;
      if (std::find(counts + 1, counts + 257, count) != counts + 257) continue;
      for (int byte = 0; byte < 256; byte++) counts[byte + 1] += counts[byte];
      for (size_t i = 0; i < count; i++) to[counts[(from[i].head >> shift) & 0xFF]++] = from[i];
      std::swap(from, to);
      inOrder = !inOrder;
    }
    if (!inOrder) std::copy(from, from + count, order_.data() + first);
  }

  std::string names_, keys_;
  std::vector<Place> order_, moved_;
};

// A folder's two listings: its regular files and its subfolders, without
// dot-entries, each in the layer's name order.
struct Listings {
  std::vector<std::string> files, subfolders;
};

// The listings of a reading, each listed entry shown as `show` gives it;
// none when `show` says false for any entry, listed or not.
template <class Show>
std::optional<Listings> ListingsOf(const std::vector<HostEntry> &entries, Show show) {
  SortedNames files, subfolders;
  size_t bytes = 0;
  for (const HostEntry &entry : entries) bytes += entry.Name.size();
  files.Reserve(entries.size(), bytes);
  std::string shown;
  for (const HostEntry &entry : entries) {
    bool listed = entry.Name[0] != '.' && entry.Kind != EntryKind::Other;
    if (!show(entry, listed, shown)) return std::nullopt;
    if (listed) (entry.Kind == EntryKind::File ? files : subfolders).Add(shown);
  }
  return Listings{files.Take(), subfolders.Take()};
}

// The listings worked out from the reading alone, when every entry's name
// is exact; none when some name needs the registry's forms. Touches
// nothing shared, so it may run on any thread.
std::optional<Listings> ExactListings(const std::vector<HostEntry> &entries) {
  return ListingsOf(entries, [](const HostEntry &entry, bool, std::string &shown) {
    return ExactCp932Name(entry.Name, shown);
  });
}

// The registry's road: each entry shown by its form.
Listings ListingsByForms(const std::string &hostFolder, const std::vector<HostEntry> &entries) {
  UpdateFolderNames(hostFolder, entries);
  return *ListingsOf(entries, [&hostFolder](const HostEntry &entry, bool listed, std::string &shown) {
    if (listed) shown = DisplayName(hostFolder, entry.Name);
    return true;
  });
}

// A folder's reading and listings worked out on a thread of their own.
struct Ahead {
  std::string hostFolder;  // empty: none
  std::thread worker;
  bool read = false;
  std::vector<HostEntry> entries;
  std::optional<Listings> exact;

  void Drop() {
    if (worker.joinable()) worker.join();
    hostFolder.clear();
    entries = std::vector<HostEntry>();
    exact.reset();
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
  Listings lists;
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
  std::optional<Listings> exact;
  if (takeAhead) {
    ahead.worker.join();
    bool read = ahead.read;
    entries = std::move(ahead.entries);
    exact = std::move(ahead.exact);
    ahead.Drop();
    if (!read) return {};
  } else {
    if (!ReadHostFolder(hostFolder, entries)) return {};
    exact = ExactListings(entries);
  }
  Listings lists;
  if (exact) {
    UpdateFolderOfExactNames(hostFolder);
    lists = std::move(*exact);
  } else {
    lists = ListingsByForms(hostFolder, entries);
  }

  std::vector<std::string> listed = std::move(files ? lists.files : lists.subfolders);
  if (scope != 0) {
    last.scope = scope, last.hostFolder = hostFolder, last.lists = std::move(lists);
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
  // A folder of a few thousand entries is read in a millisecond: a thread
  // of its own would cost more than it saves.
  if (hostFolder.empty() || HostFolderSize(hostFolder) < kFolderSizeWorthAhead) return;
  ahead.hostFolder = hostFolder;
  ahead.worker = std::thread([&ahead, hostFolder] {
    ahead.read = ReadHostFolder(hostFolder, ahead.entries);
    try {
      if (ahead.read) ahead.exact = ExactListings(ahead.entries);
    } catch (const std::exception &) {
      ahead.exact.reset();  // the listing takes the registry's road, and meets the fault there
    }
  });
}

}  // namespace platform
