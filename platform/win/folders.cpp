// Folder listings: the host folder's entries of one kind, by the names the
// folder shows.
#include "platform/win/folders.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/host/host_folder.h"
#include "platform/host/threads.h"
#include "platform/host/warning.h"
#include "platform/text/cp932.h"
#include "platform/text/encoding.h"
#include "platform/win/name_registry.h"
#include "platform/win/win_paths.h"

namespace platform {
namespace {

// The outermost SharedFolderReading that lives now.
struct Shared {
  int scopes = 0;
  unsigned scope = 0, lastScope = 0;
};

Shared &Sharing() {
  static Shared shared;
  return shared;
}

// The number of the outermost SharedFolderReading that lives now, new for
// each; 0 when none does. What is worked out from a reading may be kept for
// as long as the number stays the same.
unsigned SharedReadingScope() { return Sharing().scope; }

// Shown names gathered and given back in Cp932NameLess's order. Each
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
    char *key = Push(name);
    for (size_t at = 0; at < name.size(); at += cp932::CharLength(name, at)) key[at] = cp932::AsciiUpper(name[at]);
  }

  // A name of single-byte characters only: every byte is folded.
  void AddSingleBytes(std::string_view name) {
    char *key = Push(name);
    for (size_t at = 0; at < name.size(); at++) key[at] = cp932::AsciiUpper(name[at]);
  }

  std::vector<std::string> Take() {
    moved_.resize(order_.size());
    SortRange(0, order_.size(), 0);
    std::vector<std::string> sorted;
    sorted.reserve(order_.size());
    // The names are read in sorted order, which is not the order they lie
    // in: each is fetched some rows ahead.
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < order_.size(); i++) {
      if (i + kAhead < order_.size()) __builtin_prefetch(names_.data() + order_[i + kAhead].start);
      sorted.emplace_back(Name(order_[i]));
    }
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

  // Appends the name, and as its key a copy of it to be folded there.
  char *Push(std::string_view name) {
    uint32_t start = static_cast<uint32_t>(names_.size());
    names_ += name;
    keys_ += name;
    order_.push_back({0, start, static_cast<uint32_t>(name.size())});
    return keys_.data() + start;
  }

  std::string_view Key(const Place &place) const { return std::string_view(keys_).substr(place.start, place.size); }
  std::string_view Name(const Place &place) const { return std::string_view(names_).substr(place.start, place.size); }

  // Eight bytes of a key from `depth` on, as one number; past the key's end
  // 00, which no name holds, so that a shorter key comes first.
  uint64_t HeadAt(const Place &place, size_t depth) const {
    const char *key = keys_.data() + place.start;
    uint64_t head = 0;
    if (depth + 8 <= place.size) {
      std::memcpy(&head, key + depth, 8);
      return __builtin_bswap64(head);  // the first byte the most significant
    }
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
// dot-entries, each in Cp932NameLess's order.
struct Listings {
  std::vector<std::string> files, subfolders;
};

// Whether an entry is listed at all: dot-entries and entries that are
// neither files nor folders are not.
bool IsListed(std::string_view name, EntryKind kind) { return name[0] != '.' && kind != EntryKind::Other; }

// The listings read straight from the folder, when every entry's name is
// exact (listed or not); none when some name needs the registry's forms,
// or when the folder cannot be read (`read` then says false). Touches
// nothing shared, so it may run on any thread.
std::optional<Listings> ExactListings(const std::string &hostFolder, bool &read) {
  SortedNames files, subfolders;
  // The folder's size is about the bytes of its entries; room reserved
  // and not filled costs nothing.
  auto reserve = [&files](size_t folderSize) {
    size_t size = std::min<size_t>(folderSize, size_t{64} << 20);
    files.Reserve(size / 16, size);
  };
  std::string shown;
  bool exact = true;
  read = VisitHostFolder(hostFolder, reserve, [&](std::string_view name, EntryKind kind) {
    SortedNames &names = kind == EntryKind::File ? files : subfolders;
    if (IsPlainAsciiName(name)) {
      if (IsListed(name, kind)) names.AddSingleBytes(name);
    } else if (ExactCp932Name(name, shown)) {
      if (IsListed(name, kind)) names.Add(shown);
    } else {
      exact = false;
    }
    return exact;
  });
  if (!read || !exact) return std::nullopt;
  return Listings{files.Take(), subfolders.Take()};
}

// The registry's road: each entry shown by its form.
Listings ListingsByForms(const std::string &hostFolder, const std::vector<HostEntry> &entries) {
  UpdateFolderNames(hostFolder, entries);
  SortedNames files, subfolders;
  for (const HostEntry &entry : entries)
    if (IsListed(entry.Name, entry.Kind))
      (entry.Kind == EntryKind::File ? files : subfolders).Add(DisplayName(hostFolder, entry.Name));
  return Listings{files.Take(), subfolders.Take()};
}

// A folder's reading and listings worked out on a thread of their own.
// The first listing of each kind of that folder takes its own from here.
struct Ahead {
  std::string hostFolder;  // empty: none
  std::thread worker;
  bool read = false;
  int error = 0;  // why the folder could not be read
  std::vector<HostEntry> entries;
  std::optional<Listings> exact;
  // Once the first of the two has been taken: the other's listing.
  std::optional<std::vector<std::string>> other;
  EntryKind otherKind = EntryKind::Other;

  void Drop() {
    if (worker.joinable()) worker.join();
    hostFolder.clear();
    entries = std::vector<HostEntry>();
    exact.reset();
    other.reset();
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

unsigned failedFolderReads = 0;

// The listing of a folder that cannot be read: none, and a line on stderr
// that says why, once for the two listings of one move of the window.
std::vector<std::string> Unread(const std::string &winFolder, int error) {
  static std::string lastFolder;
  static unsigned lastScope = 0;
  failedFolderReads++;
  unsigned scope = SharedReadingScope();
  if (scope == 0 || scope != lastScope || winFolder != lastFolder)
    Warn(Cp932ToUtf8(winFolder) + ": the folder cannot be read: " + std::strerror(error));
  lastFolder = winFolder, lastScope = scope;
  return {};
}

std::vector<std::string> ListKind(const std::string &winFolder, EntryKind kind) {
  std::string hostFolder = WinToHostPath(winFolder);
  Ahead &ahead = ListingAhead();
  bool takeAhead =
      !ahead.hostFolder.empty() && ahead.hostFolder == hostFolder && (!ahead.other || ahead.otherKind == kind);
  if (!ahead.hostFolder.empty() && !takeAhead) ahead.Drop();  // only the first listings may take it
  if (hostFolder.empty()) return {};
  if (takeAhead && ahead.other) {  // the second of the two
    std::vector<std::string> listed = std::move(*ahead.other);
    ahead.Drop();
    return listed;
  }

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
    if (!ahead.read) {
      int error = ahead.error;
      ahead.Drop();
      return Unread(winFolder, error);
    }
    entries = std::move(ahead.entries);
    exact = std::move(ahead.exact);
  } else {
    bool read = false;
    exact = ExactListings(hostFolder, read);
    if (!read) return Unread(winFolder, errno);
  }
  // A folder with a name that needs a form, or whose entries may still hold
  // forms, is read again for the registry's road, which starts from its
  // entries.
  if (exact && !TakeExactReading(hostFolder)) exact.reset();
  if (!exact && entries.empty() && !ReadHostFolder(hostFolder, entries)) return Unread(winFolder, errno);
  Listings lists;
  if (exact) {
    lists = std::move(*exact);
  } else {
    lists = ListingsByForms(hostFolder, entries);
  }

  std::vector<std::string> listed = std::move(files ? lists.files : lists.subfolders);
  if (takeAhead) {
    ahead.other = std::move(files ? lists.subfolders : lists.files);
    ahead.otherKind = files ? EntryKind::Folder : EntryKind::File;
  } else if (scope != 0) {
    last.scope = scope, last.hostFolder = hostFolder, last.lists = std::move(lists);
    (files ? last.haveSubfolders : last.haveFiles) = true;
  }
  return listed;
}

}  // namespace

bool Cp932NameLess(std::string_view a, std::string_view b) {
  int folded = cp932::CompareFolded(a, b);
  if (folded != 0) return folded < 0;
  return a < b;
}

SharedFolderReading::SharedFolderReading() {
  Shared &shared = Sharing();
  if (shared.scopes++ == 0) shared.scope = ++shared.lastScope;
}

SharedFolderReading::~SharedFolderReading() {
  Shared &shared = Sharing();
  if (--shared.scopes == 0) shared.scope = 0;
}

std::vector<std::string> ListFiles(const std::string &winFolder) { return ListKind(winFolder, EntryKind::File); }

std::vector<std::string> ListSubfolders(const std::string &winFolder) { return ListKind(winFolder, EntryKind::Folder); }

unsigned FailedFolderReads() { return failedFolderReads; }

bool IsListedAhead(const std::string &winFolder) {
  const Ahead &ahead = ListingAhead();
  return !ahead.hostFolder.empty() && !ahead.other && ahead.hostFolder == WinToHostPath(winFolder);
}

void ListFolderAhead(const std::string &winFolder) {
  Ahead &ahead = ListingAhead();
  ahead.Drop();
  std::string hostFolder = WinToHostPath(winFolder);
  // A smaller folder is read sooner than a thread of its own would pay for
  // itself. Where no thread may or can be started, the listings read the
  // folder themselves.
  if (hostFolder.empty() || ThreadsBeside() == 0 || HostFolderSize(hostFolder) < kFolderSizeWorthAhead) return;
  ahead.hostFolder = hostFolder;
  bool started = StartThread(ahead.worker, [&ahead, hostFolder] {
    try {
      ahead.exact = ExactListings(hostFolder, ahead.read);
    } catch (const std::exception &) {
      ahead.exact.reset();  // the listing takes the registry's road, and meets the fault there
      ahead.read = true;
    }
    // The registry's road starts from the folder's entries.
    if (ahead.read && !ahead.exact) ahead.read = ReadHostFolder(hostFolder, ahead.entries);
    if (!ahead.read) ahead.error = errno;
  });
  if (!started) ahead.hostFolder.clear();
}

}  // namespace platform
