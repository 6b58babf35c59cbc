// Shown names of host entries, folder by folder. Only the entries shown by
// aliases are kept: an exact name that holds none is its own way back.
#include "platform/win/name_registry.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/text/cp932.h"
#include "platform/text/encoding.h"

namespace platform {
namespace {

// Hashes std::string and std::string_view alike, so that a lookup by a
// view makes no copy.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using NameMap = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

// The aliases of one folder's entries that are not shown by their exact texts.
struct FolderAliases {
  NameMap aliasOfHost, hostOfAlias;
};

std::unordered_map<std::string, FolderAliases, TextHash, std::equal_to<>> &Folders() {
  static std::unordered_map<std::string, FolderAliases, TextHash, std::equal_to<>> folders;
  return folders;
}

unsigned version = 0;

bool HasControlOrBackslash(std::string_view utf8) {
  for (char c : utf8)
    if ((c >= 0 && c < 0x20) || c == 0x7F || c == '\\') return true;
  return false;
}

bool IsUtf8(std::string_view text) {
  auto *p = reinterpret_cast<const unsigned char *>(text.data()), *end = p + text.size();
  while (p < end) {
    size_t length = Utf8SequenceLength(p, end);
    if (!length) return false;
    p += length;
  }
  return true;
}

// A host name that is not UTF-8 but decodes as code page 932 throughout:
// shown by its own bytes.
bool IsRawCp932Name(std::string_view hostName) {
  std::string utf8;
  return !IsUtf8(hostName) && Cp932ToUtf8Exact(hostName, utf8) && !HasControlOrBackslash(utf8);
}

// Each character code page 932 holds exactly as its bytes; "?" for every
// other character, control character, "\" and byte that is not UTF-8.
std::string QuestionMarkAlias(std::string_view hostName) {
  std::string alias, cp932;
  auto *start = reinterpret_cast<const unsigned char *>(hostName.data()), *end = start + hostName.size();
  for (auto *p = start; p < end;) {
    size_t length = Utf8SequenceLength(p, end);
    std::string_view character(reinterpret_cast<const char *>(p), length ? length : 1);
    p += character.size();
    bool kept = length && !HasControlOrBackslash(character) && Utf8ToCp932RoundTrip(character, cp932);
    alias += kept ? cp932 : "?";
  }
  return alias;
}

std::string BaseAlias(const std::string &hostName) {
  return IsRawCp932Name(hostName) ? hostName : QuestionMarkAlias(hostName);
}

// Where "~2" goes into an alias: before the last dot when the ending from it
// holds the last three bytes, else before the last three single-byte
// characters, else at the end.
size_t SuffixPlace(std::string_view alias) {
  size_t dot = alias.rfind('.');  // 2E is never the second byte of a character
  if (dot != std::string_view::npos && dot > 0 && alias.size() - dot >= 3) return dot;
  size_t three = alias.size() >= 3 ? alias.size() - 3 : std::string_view::npos;
  if (three != std::string_view::npos && cp932::IsCharStart(alias, three) &&
      std::all_of(alias.begin() + three, alias.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
    return three;
  return alias.size();
}

std::string Suffixed(const std::string &alias, int number) {
  std::string out = alias;
  out.insert(SuffixPlace(alias), "~" + std::to_string(number));
  return out;
}

// The host name whose exact text is `shown`.
bool ExactHostName(std::string_view shown, std::string &hostName) {
  if (IsPlainAsciiName(shown)) {
    hostName.assign(shown);
    return true;
  }
  std::string again;
  return Cp932ToUtf8Exact(shown, hostName) && ExactCp932Name(hostName, again) && again == shown;
}

// Gives aliases to the names that have none, raw code page 932 names first,
// each in host-name order, each the first of its base alias, "~2", "~3"
// that neither an exact name of the reading nor another entry holds.
void GiveAliases(FolderAliases &aliases, std::vector<std::string> pending,
                 const std::unordered_set<std::string> &exact) {
  std::vector<std::pair<bool, std::string>> order;
  for (std::string &name : pending) order.emplace_back(!IsRawCp932Name(name), std::move(name));
  std::sort(order.begin(), order.end());
  for (auto &[notRaw, name] : order) {
    std::string base = BaseAlias(name), alias = base;
    for (int number = 2; exact.count(alias) || aliases.hostOfAlias.count(alias); number++)
      alias = Suffixed(base, number);
    aliases.hostOfAlias[alias] = name;
    aliases.aliasOfHost[name] = alias;
    version++;
  }
}

// Reads a folder afresh into the registry.
FolderAliases &Refreshed(const std::string &hostFolder) {
  std::vector<HostEntry> entries;
  if (ReadHostFolder(hostFolder, entries, false)) UpdateFolderNames(hostFolder, entries);
  return Folders()[hostFolder];
}

// The folder's aliases, read the first time the folder is asked about.
FolderAliases &Built(const std::string &hostFolder) {
  auto found = Folders().find(hostFolder);
  return found != Folders().end() ? found->second : Refreshed(hostFolder);
}

// The alias an entry holds in a folder, or null.
const std::string *HeldAlias(const FolderAliases &aliases, const std::string &hostName) {
  auto hit = aliases.aliasOfHost.find(hostName);
  return hit == aliases.aliasOfHost.end() ? nullptr : &hit->second;
}

}  // namespace

bool ExactCp932Name(std::string_view hostName, std::string &cp932) {
  if (IsPlainAsciiName(hostName)) {
    cp932.assign(hostName);
    return true;
  }
  return !HasControlOrBackslash(hostName) && Utf8ToCp932RoundTrip(hostName, cp932);
}

std::string DisplayName(const std::string &hostFolder, const std::string &hostName) {
  std::string exact;
  if (ExactCp932Name(hostName, exact)) {
    auto found = Folders().find(hostFolder);
    if (found == Folders().end() || found->second.aliasOfHost.empty()) return exact;
    if (const std::string *alias = HeldAlias(found->second, hostName)) return *alias;
    // Its text held by another entry: a name newer than the folder's last
    // reading, which gets an alias of its own.
    if (!found->second.hostOfAlias.count(exact)) return exact;
    const std::string *alias = HeldAlias(Refreshed(hostFolder), hostName);
    return alias ? *alias : exact;
  }
  if (const std::string *alias = HeldAlias(Built(hostFolder), hostName)) return *alias;
  // A name newer than the folder's last reading.
  if (const std::string *alias = HeldAlias(Refreshed(hostFolder), hostName)) return *alias;
  return BaseAlias(hostName);  // not in the folder (any more)
}

bool HostNameOf(const std::string &hostFolder, std::string_view shown, std::string &hostName) {
  FolderAliases &aliases = Built(hostFolder);
  if (aliases.hostOfAlias.empty()) return ExactHostName(shown, hostName);
  if (auto hit = aliases.hostOfAlias.find(shown); hit != aliases.hostOfAlias.end()) {
    hostName = hit->second;
    return true;
  }
  // An exact name that holds an alias of its own is not shown by its text.
  return ExactHostName(shown, hostName) && !aliases.aliasOfHost.count(hostName);
}

void UpdateFolderNames(const std::string &hostFolder, const std::vector<HostEntry> &entries) {
  FolderAliases &aliases = Folders()[hostFolder];
  std::unordered_set<std::string_view> holding;  // entries that hold an alias
  std::vector<std::string> pending;              // names that are not exact and hold none
  std::vector<const std::string *> exactNew;     // exact names that hold none
  std::string text;
  for (const HostEntry &entry : entries) {
    if (aliases.aliasOfHost.count(entry.Name))
      holding.insert(entry.Name);
    else if (ExactCp932Name(entry.Name, text))
      exactNew.push_back(&entry.Name);
    else
      pending.push_back(entry.Name);
  }
  if (pending.empty() && aliases.aliasOfHost.empty()) return;  // every name is its exact text

  // The aliases of entries that have gone are given up; every other entry
  // keeps its own.
  for (auto it = aliases.aliasOfHost.begin(); it != aliases.aliasOfHost.end();) {
    if (holding.count(it->first)) {
      ++it;
      continue;
    }
    aliases.hostOfAlias.erase(it->second);
    it = aliases.aliasOfHost.erase(it);
    version++;
  }
  // An exact name claims its text, unless an entry holds that text as its
  // alias: then it gets an alias of its own.
  std::unordered_set<std::string> exact;
  for (const std::string *name : exactNew) {
    ExactCp932Name(*name, text);
    if (aliases.hostOfAlias.count(text))
      pending.push_back(*name);
    else
      exact.insert(text);
  }
  GiveAliases(aliases, std::move(pending), exact);
}

bool TakeExactReading(const std::string &hostFolder) { return Folders()[hostFolder].aliasOfHost.empty(); }

unsigned FolderNamesVersion() { return version; }

}  // namespace platform
