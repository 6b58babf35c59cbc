// Folder listings: the host folder's entries of one kind, by the names the
// folder shows.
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
