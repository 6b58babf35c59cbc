// The names the viewer shows for the entries of host folders, and the way
// back from a shown name to the entry it stands for.
//
// A host name that code page 932 holds exactly (valid UTF-8, every
// character converting both ways, no control character and no "\") is
// shown as its exact text. Every other name gets an alias of its own:
//   - a name that is not UTF-8 but valid code page 932 throughout (as an old
//     archive unpacked without conversion leaves it) is shown by its bytes;
//   - otherwise each character code page 932 lacks, each byte that is not
//     UTF-8, each control character and each "\" becomes "?".
// When such an alias is already taken in the folder, "~2", "~3" ... goes in
// before the ending (the last dot, or else the last three single-byte
// characters), so that the last three bytes still pick the same view.
//
// An alias lasts as long as its entry: once given, it is never given to
// another entry of the folder, and only an entry that has gone gives its
// alias up. In a folder's first reading the exact names claim their texts
// first and the other names get aliases in order of their host names. A name
// that comes later gets an alias no entry of the folder holds: an exact name
// whose text another entry holds as its alias is shown by an alias of its own
// too ("~2" and so on), like any other name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host_folder.h"

namespace platform {

// The exact code page 932 text of a host name, when it has one.
bool ExactCp932Name(std::string_view hostName, std::string &cp932);

// Whether a host name is printable ASCII but "\": then it is its own
// exact code page 932 text.
constexpr bool IsPlainAsciiName(std::string_view hostName) {
  for (char c : hostName)
    if (c < 0x20 || c > 0x7E || c == '\\') return false;
  return true;
}

// The name an entry of a host folder is shown by.
std::string DisplayName(const std::string &hostFolder, const std::string &hostName);

// The host name of the entry of a host folder that is shown as `shown`;
// false when no entry can be shown so.
bool HostNameOf(const std::string &hostFolder, std::string_view shown, std::string &hostName);

// Takes a fresh reading of a folder's entries (every name but "." and ".."):
// aliases of entries that have gone are given up, new entries get theirs,
// and every other entry keeps the alias it has.
void UpdateFolderNames(const std::string &hostFolder, const std::vector<HostEntry> &entries);

// Takes a reading of a folder whose every name is exact: true when the
// folder keeps no alias, so that the reading is listed as it stands (and the
// folder is known from then on, as one holding none); false when some entry
// may still hold an alias, and the listing goes through UpdateFolderNames.
bool TakeExactReading(const std::string &hostFolder);

// Goes up whenever a shown name may have come to stand for another entry.
unsigned FolderNamesVersion();

}  // namespace platform
