// Shown names of host entries, folder by folder. Only the entries shown by
// forms are kept: an exact name that holds none is its own way back.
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

// The forms of one folder's entries that are not shown by their exact texts.
struct FolderForms {
  NameMap formOfHost, hostOfForm;
};

std::unordered_map<std::string, FolderForms, TextHash, std::equal_to<>> &Folders() {
  static std::unordered_map<std::string, FolderForms, TextHash, std::equal_to<>> folders;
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
std::string QuestionForm(std::string_view hostName) {
  std::string form, cp932;
  auto *start = reinterpret_cast<const unsigned char *>(hostName.data()), *end = start + hostName.size();
  for (auto *p = start; p < end;) {
    size_t length = Utf8SequenceLength(p, end);
    std::string_view character(reinterpret_cast<const char *>(p), length ? length : 1);
    p += character.size();
    bool kept = length && !HasControlOrBackslash(character) && Utf8ToCp932RoundTrip(character, cp932);
    form += kept ? cp932 : "?";
  }
  return form;
}

std::string BaseForm(const std::string &hostName) {
  return IsRawCp932Name(hostName) ? hostName : QuestionForm(hostName);
}

// Where "~2" goes into a form: before the last dot when the ending from it
// holds the last three bytes, else before the last three single-byte
// characters, else at the end.
size_t SuffixPlace(std::string_view form) {
  size_t dot = form.rfind('.');  // 2E is never the second byte of a character
  if (dot != std::string_view::npos && dot > 0 && form.size() - dot >= 3) return dot;
  size_t three = form.size() >= 3 ? form.size() - 3 : std::string_view::npos;
  if (three != std::string_view::npos && cp932::IsCharStart(form, three) &&
      std::all_of(form.begin() + three, form.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
    return three;
  return form.size();
}

std::string Suffixed(const std::string &form, int number) {
  std::string out = form;
  out.insert(SuffixPlace(form), "~" + std::to_string(number));
  return out;
}

// The host name whose exact form is `shown`.
bool ExactHostName(std::string_view shown, std::string &hostName) {
  if (IsPlainAsciiName(shown)) {
    hostName.assign(shown);
    return true;
  }
  std::string again;
  return Cp932ToUtf8Exact(shown, hostName) && ExactCp932Name(hostName, again) && again == shown;
}

// Gives forms to the names that have none, raw code page 932 names first,
// each in host-name order, each the first of its base form, "~2", "~3"
// that neither an exact name of the reading nor another entry holds.
void GiveForms(FolderForms &forms, std::vector<std::string> pending, const std::unordered_set<std::string> &exact) {
  std::vector<std::pair<bool, std::string>> order;
  for (std::string &name : pending) order.emplace_back(!IsRawCp932Name(name), std::move(name));
  std::sort(order.begin(), order.end());
  for (auto &[notRaw, name] : order) {
    std::string base = BaseForm(name), form = base;
    for (int number = 2; exact.count(form) || forms.hostOfForm.count(form); number++) form = Suffixed(base, number);
    forms.hostOfForm[form] = name;
    forms.formOfHost[name] = form;
    version++;
  }
}

// Reads a folder afresh into the registry.
FolderForms &Refreshed(const std::string &hostFolder) {
  std::vector<HostEntry> entries;
  if (ReadHostFolder(hostFolder, entries, false)) UpdateFolderNames(hostFolder, entries);
  return Folders()[hostFolder];
}

// The folder's forms, read the first time the folder is asked about.
FolderForms &Built(const std::string &hostFolder) {
  auto found = Folders().find(hostFolder);
  return found != Folders().end() ? found->second : Refreshed(hostFolder);
}

// The form an entry holds in a folder, or null.
const std::string *HeldForm(const FolderForms &forms, const std::string &hostName) {
  auto hit = forms.formOfHost.find(hostName);
  return hit == forms.formOfHost.end() ? nullptr : &hit->second;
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
    if (found == Folders().end() || found->second.formOfHost.empty()) return exact;
    if (const std::string *form = HeldForm(found->second, hostName)) return *form;
    // Its text held by another entry: a name newer than the folder's last
    // reading, which gets a form of its own.
    if (!found->second.hostOfForm.count(exact)) return exact;
    const std::string *form = HeldForm(Refreshed(hostFolder), hostName);
    return form ? *form : exact;
  }
  if (const std::string *form = HeldForm(Built(hostFolder), hostName)) return *form;
  // A name newer than the folder's last reading.
  if (const std::string *form = HeldForm(Refreshed(hostFolder), hostName)) return *form;
  return BaseForm(hostName);  // not in the folder (any more)
}

bool HostNameOf(const std::string &hostFolder, std::string_view shown, std::string &hostName) {
  FolderForms &forms = Built(hostFolder);
  if (forms.hostOfForm.empty()) return ExactHostName(shown, hostName);
  if (auto hit = forms.hostOfForm.find(shown); hit != forms.hostOfForm.end()) {
    hostName = hit->second;
    return true;
  }
  // An exact name that holds a form of its own is not shown by its text.
  return ExactHostName(shown, hostName) && !forms.formOfHost.count(hostName);
}

void UpdateFolderNames(const std::string &hostFolder, const std::vector<HostEntry> &entries) {
  FolderForms &forms = Folders()[hostFolder];
  std::unordered_set<std::string_view> holding;  // entries that hold a form
  std::vector<std::string> pending;              // names that are not exact and hold none
  std::vector<const std::string *> exactNew;     // exact names that hold none
  std::string text;
  for (const HostEntry &entry : entries) {
    if (forms.formOfHost.count(entry.Name))
      holding.insert(entry.Name);
    else if (ExactCp932Name(entry.Name, text))
      exactNew.push_back(&entry.Name);
    else
      pending.push_back(entry.Name);
  }
  if (pending.empty() && forms.formOfHost.empty()) return;  // every name is its own form

  // The forms of entries that have gone are given up; every other entry
  // keeps its own.
  for (auto it = forms.formOfHost.begin(); it != forms.formOfHost.end();) {
    if (holding.count(it->first)) {
      ++it;
      continue;
    }
    forms.hostOfForm.erase(it->second);
    it = forms.formOfHost.erase(it);
    version++;
  }
  // An exact name claims its text, unless an entry holds that text as its
  // form: then it gets a form of its own.
  std::unordered_set<std::string> exact;
  for (const std::string *name : exactNew) {
    ExactCp932Name(*name, text);
    if (forms.hostOfForm.count(text))
      pending.push_back(*name);
    else
      exact.insert(text);
  }
  GiveForms(forms, std::move(pending), exact);
}

bool TakeExactReading(const std::string &hostFolder) { return Folders()[hostFolder].formOfHost.empty(); }

unsigned FolderNamesVersion() { return version; }

}  // namespace platform
