// Folder listings: the host folder's entries of one kind, by the names the
// folder shows, in the file list's order.
//
// Where a listing's time goes, in its order:
//  - reading the folder: one walk (host_folder.h; a big hash-indexed ext4
//    folder is read by several readers at once);
//  - the names: a folder whose every name is exact is listed straight from
//    its walk, with no copy of its entries; one name that needs a form sends
//    the listing down the name registry's road (name_registry.h), which
//    reads the folder again and shows each entry by its form;
//  - the order: SortedNames's radix sort (name_order.h), held against
//    std::sort by a benchmark;
//  - the caches that spare a reading, each taken by a function of its own
//    (ListKind chooses): the start folder read ahead on a thread, whose
//    first listing of each kind waits for it (FirstListingAhead) and keeps
//    the other kind's listing for the second (SecondListingAhead); and the
//    shared reading of one move of the window (SharedListing).
#include "platform/files/folders.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/files/name_order.h"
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

// A listing's own kind of the two listings, and the other.
std::vector<std::string> &Of(Listings &lists, EntryKind kind) {
  return kind == EntryKind::File ? lists.files : lists.subfolders;
}
EntryKind OtherKind(EntryKind kind) { return kind == EntryKind::File ? EntryKind::Folder : EntryKind::File; }

// The listings of a folder's reading: straight from it where every name is
// exact (`exact`) and the folder's entries hold no form, else by the
// registry's forms, from the folder's entries (read now where the reading
// kept none). False, errno saying why, where the folder cannot be read.
bool ListingsOf(const std::string &hostFolder, std::optional<Listings> exact, std::vector<HostEntry> entries,
                Listings &lists) {
  if (exact && !TakeExactReading(hostFolder)) exact.reset();
  if (!exact && entries.empty() && !ReadHostFolder(hostFolder, entries)) return false;
  lists = exact ? std::move(*exact) : ListingsByForms(hostFolder, entries);
  return true;
}

// The first cache, the folder read ahead: the first listing of either kind
// waits for its reading and lists it, and keeps the other kind's listing
// there for the second. What the shared reading kept is forgotten, as by a
// fresh reading. A folder that cannot be read drops the reading ahead.
std::vector<std::string> FirstListingAhead(const std::string &winFolder, EntryKind kind) {
  Ahead &ahead = ListingAhead();
  LastListed() = Listed();
  ahead.worker.join();
  Listings lists;
  if (!ahead.read || !ListingsOf(ahead.hostFolder, std::move(ahead.exact), std::move(ahead.entries), lists)) {
    const int error = ahead.read ? errno : ahead.error;
    ahead.Drop();
    return Unread(winFolder, error);
  }
  ahead.other = std::move(Of(lists, OtherKind(kind)));
  ahead.otherKind = OtherKind(kind);
  return std::move(Of(lists, kind));
}

// The second cache: the listing the first listing of the folder read ahead
// kept, taken by the second, which ends the reading ahead.
std::vector<std::string> SecondListingAhead() {
  Ahead &ahead = ListingAhead();
  std::vector<std::string> listed = std::move(*ahead.other);
  ahead.Drop();
  return listed;
}

// The third cache, the shared reading's: the listing of `kind` that a
// listing of the other kind of the same folder kept in the same move, taken
// once; none where it holds none.
std::optional<std::vector<std::string>> SharedListing(const std::string &hostFolder, EntryKind kind) {
  Listed &last = LastListed();
  const unsigned scope = SharedReadingScope();
  bool &kept = kind == EntryKind::File ? last.haveFiles : last.haveSubfolders;
  if (scope == 0 || last.scope != scope || last.hostFolder != hostFolder || !kept) return std::nullopt;
  kept = false;
  return std::move(Of(last.lists, kind));
}

// A fresh reading of the folder, listed; while a shared reading lives, the
// other kind's listing is kept for it.
std::vector<std::string> FreshListing(const std::string &winFolder, const std::string &hostFolder, EntryKind kind) {
  Listed &last = LastListed();
  last = Listed();
  bool read = false;
  std::optional<Listings> exact = ExactListings(hostFolder, read);
  Listings lists;
  if (!read || !ListingsOf(hostFolder, std::move(exact), {}, lists)) return Unread(winFolder, errno);
  std::vector<std::string> listed = std::move(Of(lists, kind));
  if (const unsigned scope = SharedReadingScope()) {
    last.scope = scope, last.hostFolder = hostFolder, last.lists = std::move(lists);
    (kind == EntryKind::File ? last.haveSubfolders : last.haveFiles) = true;
  }
  return listed;
}

// A listing, from the first of the caches that holds it, else read afresh.
// The folder read ahead is for the first listing of each kind of its
// folder: any other listing drops it.
std::vector<std::string> ListKind(const std::string &winFolder, EntryKind kind) {
  const std::string hostFolder = WinToHostPath(winFolder);
  Ahead &ahead = ListingAhead();
  if (!ahead.hostFolder.empty() && ahead.hostFolder == hostFolder && (!ahead.other || ahead.otherKind == kind))
    return ahead.other ? SecondListingAhead() : FirstListingAhead(winFolder, kind);
  if (!ahead.hostFolder.empty()) ahead.Drop();
  if (hostFolder.empty()) return {};
  if (std::optional<std::vector<std::string>> shared = SharedListing(hostFolder, kind)) return std::move(*shared);
  return FreshListing(winFolder, hostFolder, kind);
}

}  // namespace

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
