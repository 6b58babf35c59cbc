// The drive map and the two-way mapping between Windows-form and host paths.
#include "platform/drives.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>
#include <unordered_map>

#include "platform/drives_internal.h"
#include "platform/encoding.h"
#include "platform/winapi.h"

namespace platform {
namespace {

// Hashes std::string and std::string_view alike, so that lookups need no copy.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using NameMap = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

// The names a listing registered, folder by folder: a folder's Windows
// form (a root keeps its "\") -> each name in it -> its host path. Kept by
// folder so that the lookup of a file in the folder just listed, done once
// for each file the views open, compares short names only.
struct Registry {
  std::unordered_map<std::string, NameMap, TextHash, std::equal_to<>> folders;
  const std::string *lastFolder = nullptr;  // the folder of the last lookup
  NameMap *lastNames = nullptr;
};

struct DriveState {
  bool loaded = false;
  std::vector<DriveInfo> drives;
  std::map<char, std::string> currentFolders;  // by uppercase letter
  Registry names;                              // Windows form -> host
};

DriveState &State() {
  static DriveState state;
  return state;
}

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A host folder without repeated or closing slashes ("/" stays "/").
std::string NormalHostFolder(const std::string &path) {
  std::string out;
  for (char c : path) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// The components of a host path, without empty ones and ".", with ".."
// taking away the one before it.
std::vector<std::string> HostComponents(const std::string &path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  return parts;
}

// Mount points as /proc/self/mounts writes them: space, tab, newline and
// backslash as three octal digits after a backslash.
std::string UnescapeMountPoint(const std::string &field) {
  std::string out;
  for (size_t i = 0; i < field.size(); i++) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      bool octal = true;
      int value = 0;
      for (size_t k = 1; k <= 3; k++) {
        if (i + k >= field.size() || field[i + k] < '0' || field[i + k] > '7') octal = false;
        else value = value * 8 + (field[i + k] - '0');
      }
      if (octal) {
        out += static_cast<char>(value);
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

bool StrictlyBelow(const std::string &path, const std::string &folder) {
  return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

// C is "/"; each medium mounted below /media, /run/media or /mnt takes the
// next letter from D, in the order of the mount points.
std::vector<DriveInfo> DefaultDrives() {
  std::vector<DriveInfo> drives{{'C', "/"}};
  std::vector<std::string> media;
  std::ifstream mounts("/proc/self/mounts");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device, mountPoint;
    if (!(fields >> device >> mountPoint)) continue;
    mountPoint = NormalHostFolder(UnescapeMountPoint(mountPoint));
    if (StrictlyBelow(mountPoint, "/media") || StrictlyBelow(mountPoint, "/run/media") ||
        StrictlyBelow(mountPoint, "/mnt"))
      media.push_back(mountPoint);
  }
  std::sort(media.begin(), media.end());
  media.erase(std::unique(media.begin(), media.end()), media.end());
  char letter = 'D';
  for (const std::string &mountPoint : media) {
    if (letter > 'Z') break;
    drives.push_back({letter++, mountPoint});
  }
  return drives;
}

// "C=/;D=/media/usb": pairs of a letter and an absolute host folder.
// Pairs of any other shape are passed over; a later pair for a letter
// replaces an earlier one.
std::vector<DriveInfo> DrivesFromSetting(const std::string &setting) {
  std::map<char, std::string> byLetter;
  std::stringstream pairs(setting);
  std::string pair;
  while (std::getline(pairs, pair, ';')) {
    if (pair.size() < 3 || !IsLetter(pair[0]) || pair[1] != '=' || pair[2] != '/') continue;
    byLetter[Upper(pair[0])] = NormalHostFolder(pair.substr(2));
  }
  std::vector<DriveInfo> drives;
  for (const auto &[letter, root] : byLetter) drives.push_back({letter, root});
  return drives;
}

void Load() {
  DriveState &state = State();
  state.drives.clear();
  if (const char *setting = std::getenv("PERAMIRU_DRIVES"); setting && *setting)
    state.drives = DrivesFromSetting(setting);
  // A map that names no usable drive falls back to the default.
  if (state.drives.empty()) state.drives = DefaultDrives();
  state.currentFolders.clear();
  state.names = Registry();
  state.loaded = true;
}

DriveState &Loaded() {
  DriveState &state = State();
  if (!state.loaded) Load();
  return state;
}

// The registry key of a Windows-form path: its drive letter uppercase.
std::string NameKey(const std::string &winPath) {
  std::string key = winPath;
  if (key.size() >= 2 && IsLetter(key[0]) && key[1] == ':') key[0] = Upper(key[0]);
  return key;
}

// A registry key split at its last "\" into the folder and the name; the
// folder of a name in a root keeps the root's "\" ("C:\", "\\").
void SplitKey(std::string_view key, std::string_view &folder, std::string_view &name) {
  size_t cut = key.rfind('\\');
  if (cut == std::string_view::npos) {
    folder = {}, name = key;
    return;
  }
  bool rootName = (cut == 2 && key[1] == ':') || (cut == 1 && key[0] == '\\');
  folder = key.substr(0, rootName ? cut + 1 : cut);
  name = key.substr(cut + 1);
}

void Register(Registry &registry, const std::string &key, const std::string &hostPath) {
  std::string_view folder, name;
  SplitKey(key, folder, name);
  auto entry = registry.folders.find(folder);
  if (entry == registry.folders.end()) {
    entry = registry.folders.emplace(std::string(folder), NameMap()).first;
  }
  entry->second.insert_or_assign(std::string(name), hostPath);
}

// The host path registered for a key, or null.
const std::string *Registered(Registry &registry, std::string_view key) {
  std::string_view folder, name;
  SplitKey(key, folder, name);
  if (!registry.lastFolder || *registry.lastFolder != folder) {
    auto entry = registry.folders.find(folder);
    if (entry == registry.folders.end()) return nullptr;
    registry.lastFolder = &entry->first, registry.lastNames = &entry->second;
  }
  auto hit = registry.lastNames->find(name);
  return hit == registry.lastNames->end() ? nullptr : &hit->second;
}

std::string JoinHost(const std::string &folder, const std::string &name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// The host path of a Windows-form path; false for a drive that does not
// exist.
bool Resolve(const std::string &winPath, std::string &host) {
  DriveState &state = Loaded();
  bool upperDrive = winPath.size() < 2 || winPath[1] != ':' || !(winPath[0] >= 'a' && winPath[0] <= 'z');
  std::string key = upperDrive ? std::string() : NameKey(winPath);
  if (const std::string *hit = Registered(state.names, upperDrive ? std::string_view(winPath) : key)) {
    host = *hit;
    return true;
  }
  if (upperDrive) key = winPath;
  bool drivePath = key.size() >= 2 && IsLetter(key[0]) && key[1] == ':';
  if (drivePath && (key.size() == 2 || (key.size() == 3 && key[2] == '\\'))) {
    const DriveInfo *drive = FindDrive(key[0]);
    if (!drive) return false;
    host = drive->HostRoot;
    return true;
  }
  if (key == "\\\\") {
    host = "/";
    return true;
  }
  bool network = key.rfind("\\\\", 0) == 0;
  size_t minimal = drivePath ? 3 : network ? 2 : 0;
  if (key.size() > minimal && key.back() == '\\') return Resolve(key.substr(0, key.size() - 1), host);

  size_t cut = key.rfind('\\');
  if (cut == std::string::npos) {
    // "X:name": a name in the drive's current folder.
    if (drivePath) {
      if (!Resolve(DriveCurrentFolder(key[0]), host)) return false;
      host = JoinHost(host, Cp932ToHostName(key.substr(2)));
      return true;
    }
    host = Cp932ToHostName(key);  // a relative name
    return true;
  }
  std::string parent = key.substr(0, cut), name = key.substr(cut + 1);
  if (network && cut == 1) parent = "\\\\";
  else if (drivePath && cut == 2) parent = key.substr(0, 3);
  else if (cut == 0) {
    // "\name": below the root of the current folder's drive.
    std::string cwd = GetCurrentDir();
    parent = DriveLetterOf(cwd) ? cwd.substr(0, 3) : "\\\\";
  }
  if (!Resolve(parent, host)) return false;
  host = JoinHost(host, Cp932ToHostName(name));
  return true;
}

}  // namespace

const std::vector<DriveInfo> &DriveList() { return Loaded().drives; }

void ReloadDrives() { Load(); }

const DriveInfo *FindDrive(char letter) {
  char upper = Upper(letter);
  for (const DriveInfo &drive : Loaded().drives)
    if (drive.Letter == upper) return &drive;
  return nullptr;
}

char DriveLetterOf(const std::string &winPath) {
  if (winPath.size() >= 2 && IsLetter(winPath[0]) && winPath[1] == ':') return Upper(winPath[0]);
  return 0;
}

std::string HostToWinPath(const std::string &hostPath) {
  DriveState &state = Loaded();
  std::vector<std::string> parts = HostComponents(hostPath);
  std::string win;
  if (hostPath.empty() || hostPath[0] != '/') {
    // Not absolute: the components as they stand, relative.
    for (size_t i = 0; i < parts.size(); i++) win += (i ? "\\" : "") + HostNameToCp932(parts[i]);
    return win;
  }

  // The drive with the longest root that holds the path, as whole components.
  const DriveInfo *best = nullptr;
  size_t depth = 0;
  for (const DriveInfo &drive : state.drives) {
    std::vector<std::string> root = HostComponents(drive.HostRoot);
    if (root.size() > parts.size() || !std::equal(root.begin(), root.end(), parts.begin())) continue;
    if (!best || root.size() > depth) best = &drive, depth = root.size();
  }

  if (best) {
    win = std::string(1, best->Letter) + ":";
    if (depth == parts.size()) win += "\\";
    for (size_t i = depth; i < parts.size(); i++) win += "\\" + HostNameToCp932(parts[i]);
  } else {
    // On no drive: written as a network path.
    win = "\\\\";
    for (size_t i = 0; i < parts.size(); i++) win += (i ? "\\" : "") + HostNameToCp932(parts[i]);
  }
  std::string normal = "/";
  for (size_t i = 0; i < parts.size(); i++) normal += (i ? "/" : "") + parts[i];
  RegisterName(win, normal);
  return win;
}

std::string WinToHostPath(const std::string &winPath) {
  std::string host;
  if (!Resolve(winPath, host)) return std::string();
  return host;
}

void RegisterName(const std::string &winPath, const std::string &hostPath) {
  Register(Loaded().names, NameKey(winPath), hostPath);
}

std::string DriveCurrentFolder(char letter) {
  DriveState &state = Loaded();
  char upper = Upper(letter);
  if (auto it = state.currentFolders.find(upper); it != state.currentFolders.end()) return it->second;
  return std::string(1, upper) + ":\\";
}

std::string NormalWinPath(const std::string &winPath) {
  std::string path = NameKey(winPath);
  bool drivePath = DriveLetterOf(path) != 0;
  if (drivePath && path.size() == 2) return path + "\\";
  size_t minimal = drivePath ? 3 : path.rfind("\\\\", 0) == 0 ? 2 : 1;
  while (path.size() > minimal && path.back() == '\\') path.pop_back();
  return path;
}

void SetDriveCurrentFolder(char letter, const std::string &winFolder) {
  Loaded().currentFolders[Upper(letter)] = winFolder;
}

}  // namespace platform
