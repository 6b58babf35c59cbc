/*
 * Finds the first entry of a host folder that fits a Windows pattern and an attribute mask.
 * FindFirst splits the pattern into folder and mask, turns the folder into a host path and tests
 * each entry by its shown name, then by its attributes. The first fit, in the order readdir gives,
 * fills the record, which then owns the open directory until FindClose.
 */
#include "platform/win/file_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/text/cp932.h"
#include "platform/win/drive_map.h"
#include "platform/win/name_registry.h"
#include "platform/win/win_paths.h"

namespace {

// Windows error codes the search returns.
constexpr int kFileNotFound = 2, kPathNotFound = 3, kAccessDenied = 5, kNoMoreFiles = 18, kNotReady = 21;

// Whether a name fits a mask of "*" and "?" character by character, the
// single-byte letters folded.
bool MaskFits(std::string_view mask, std::string_view name) {
  // Only the last "*" is ever retried. With mask "*ab" and name "aab", "a" fits, "b" fails on the
  // second "a", so the star takes one character and "ab" fits from there. Steps go by whole
  // characters, so "?" takes a double-byte one.
  size_t m = 0, n = 0, starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    size_t nameChar = cp932::CharLength(name, n);
    if (m < mask.size() && mask[m] == '*') {
      starMask = ++m, starName = n;
      continue;
    }
    if (m < mask.size()) {
      size_t maskChar = cp932::CharLength(mask, m);
      bool same = mask[m] == '?' || cp932::EqualFolded(mask.substr(m, maskChar), name.substr(n, nameChar));
      if (same) {
        m += maskChar, n += nameChar;
        continue;
      }
    }
    if (starMask == std::string_view::npos) return false;
    // Let the last "*" take one more character.
    m = starMask;
    n = starName += cp932::CharLength(name, starName);
  }
  while (m < mask.size() && mask[m] == '*') m++;
  return m == mask.size();
}

// MaskFits would demand a dot for "*.*"; here it also takes names without one, such as "README".
bool FitsEverything(const std::string &mask) { return mask == "*.*" || mask == "*"; }

// The search's attributes of one entry of a host folder.
int EntryAttributes(int folderFd, const char *name) {
  int attr = 0;
  struct stat info;
  // A link counts as what it points to; a dangling one is looked at itself and so passes for a
  // file.
  bool known = fstatat(folderFd, name, &info, 0) == 0 || fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0;
  attr |= known && S_ISDIR(info.st_mode) ? faDirectory : faArchive;
  if (name[0] == '.') attr |= faHidden;
  if (faccessat(folderFd, name, W_OK, AT_EACCESS) != 0) attr |= faReadOnly;
  return attr;
}

// An entry of a folder, folders or hidden ones included only when the mask
// asks for them; read-only and archive never keep an entry out.
bool AttributesFit(int entryAttr, int mask) {
  // With mask 16 (folders) the excluded bits are 14: a plain file (32) still fits, a hidden one
  // (34) does not.
  int excluded = ~mask & (faHidden | faSysFile | faVolumeID | faDirectory);
  return (entryAttr & excluded) == 0;
}

}  // namespace

int FindFirst(const std::string &pattern, int attr, TSearchRec &rec) {
  rec.FindHandle = nullptr;
  size_t cut = cp932::LastSeparator(pattern);
  std::string folder = cut == std::string::npos ? std::string() : pattern.substr(0, cut + 1);
  std::string mask = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
  if (folder.empty() && platform::DriveLetterOf(mask)) {
    folder = mask.substr(0, 2);  // "c:*.*": the drive's current folder
    mask = mask.substr(2);
  }

  platform::WinPath parsed;
  if (!platform::ParseWinPath(folder.empty() ? "." : folder, parsed)) return kPathNotFound;
  struct stat info;
  const platform::DriveInfo *drive = platform::FindDrive(parsed.Drive);
  // Checked before the folder, so that a missing drive root gives 21 and not 3.
  if (stat(drive->HostRoot.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return kNotReady;
  std::string host = platform::HostPathOf(parsed);
  if (host.empty()) return kPathNotFound;
  DIR *dir = opendir(host.c_str());
  if (!dir) {
    if (parsed.Components.empty()) return kNotReady;
    return errno == EACCES ? kAccessDenied : kPathNotFound;
  }
  while (const dirent *entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string shown = platform::DisplayName(host, name);
    if (!FitsEverything(mask) && !MaskFits(mask, shown)) continue;
    int entryAttr = EntryAttributes(dirfd(dir), entry->d_name);
    if (!AttributesFit(entryAttr, attr)) continue;
    rec.Name = shown;
    rec.Attr = entryAttr;
    // The directory stays open from here, so each successful search needs its FindClose.
    rec.FindHandle = dir;
    return 0;
  }
  closedir(dir);
  return mask.find_first_of("*?") != std::string::npos ? kNoMoreFiles : kFileNotFound;
}

void FindClose(TSearchRec &rec) {
  if (rec.FindHandle) closedir(static_cast<DIR *>(rec.FindHandle));
  rec.FindHandle = nullptr;
}
