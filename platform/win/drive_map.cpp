// The drive map: the setting, or "/" and the mounted media.
#include "platform/win/drive_map.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/host/warning.h"
#include "platform/text/cp932.h"

namespace platform {

std::string MountTablePath = "/proc/self/mountinfo";

namespace {

constexpr char kFirstMediumLetter = 'D', kLastLetter = 'Z';
const char *const kMediaFolders[] = {"/media", "/run/media", "/mnt"};

struct Medium {
  std::string mountPoint;
  std::string mountId;  // the mount's own number: a new mount is a new medium
};

struct DriveMap {
  bool loaded = false;
  bool fromSetting = false;
  std::vector<DriveInfo> drives;       // by letter
  std::map<char, std::string> mounts;  // letter -> mount id, for the media
  unsigned lastSerial = 0;
  unsigned loads = 0;
};

DriveMap &Map() {
  static DriveMap map;
  return map;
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

// Mount points as the kernel writes them: space, tab, newline and
// backslash as three octal digits after a backslash.
std::string UnescapeMountPoint(const std::string &field) {
  std::string out;
  for (size_t i = 0; i < field.size(); i++) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' && field[i + 2] >= '0' &&
        field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
      continue;
    }
    out += field[i];
  }
  return out;
}

bool StrictlyBelow(const std::string &path, const std::string &folder) {
  return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

bool IsMediaFolder(const std::string &mountPoint) {
  for (const char *folder : kMediaFolders)
    if (StrictlyBelow(mountPoint, folder)) return true;
  return false;
}

// The media of the mount table, in the order of their mount points. A line
// of the table: "36 35 8:17 / /media/usb rw,nosuid - vfat /dev/sdb1 rw": the
// mount's id, its parent's, the device, the root within it, the mount point.
// Where two mounts share a mount point, the later one is the one seen.
std::vector<Medium> ReadMedia() {
  std::map<std::string, std::string> idOfPoint;
  std::ifstream table(MountTablePath);
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mountPoint;
    if (!(fields >> id >> parent >> device >> root >> mountPoint)) continue;
    mountPoint = NormalHostFolder(UnescapeMountPoint(mountPoint));
    if (IsMediaFolder(mountPoint)) idOfPoint[mountPoint] = id;
  }
  std::vector<Medium> media;
  for (const auto &[point, id] : idOfPoint) media.push_back({point, id});
  return media;
}

// "C=/;D=/media/usb": pairs of a letter and an absolute host folder; empty
// parts between the semicolons are passed over, and a later pair for a
// letter replaces an earlier one. A part of any other shape makes the whole
// setting unreadable: `bad` is then that part, the first one, and the map
// is empty.
std::map<char, std::string> DrivesFromSetting(const std::string &setting, std::string &bad) {
  std::map<char, std::string> byLetter;
  std::stringstream pairs(setting);
  std::string pair;
  while (std::getline(pairs, pair, ';')) {
    if (pair.empty()) continue;
    char letter = cp932::AsciiUpper(pair[0]);
    if (pair.size() < 3 || letter < 'A' || letter > 'Z' || pair[1] != '=' || pair[2] != '/') {
      bad = pair;
      return {};
    }
    byLetter[letter] = NormalHostFolder(pair.substr(2));
  }
  return byLetter;
}

// The drives of the setting, or none when it cannot be read, which is told
// on stderr.
std::map<char, std::string> ReadSetting(const std::string &setting) {
  std::string bad;
  std::map<char, std::string> drives = DrivesFromSetting(setting, bad);
  if (!bad.empty())
    Warn("PERAMIRU_DRIVES: cannot read \"" + bad + "\", which is not LETTER=/FOLDER; using the default drives");
  else if (drives.empty())
    Warn("PERAMIRU_DRIVES names no drive; using the default drives");
  return drives;
}

void AddDrive(DriveMap &map, char letter, const std::string &root) {
  map.drives.push_back({letter, root, ++map.lastSerial});
  std::sort(map.drives.begin(), map.drives.end(),
            [](const DriveInfo &a, const DriveInfo &b) { return a.Letter < b.Letter; });
}

// The lowest letter from D that no drive has, or 0.
char FreeLetter(const DriveMap &map) {
  for (char letter = kFirstMediumLetter; letter <= kLastLetter; letter++)
    if (std::none_of(map.drives.begin(), map.drives.end(), [&](const DriveInfo &d) { return d.Letter == letter; }))
      return letter;
  return 0;
}

// Brings the media's drives in step with the mount table: a drive whose
// mount has gone loses its letter, a new mount takes the lowest free one.
void FollowMountTable(DriveMap &map) {
  std::vector<Medium> media = ReadMedia();
  auto mounted = [&](const std::string &id) {
    return std::any_of(media.begin(), media.end(), [&](const Medium &m) { return m.mountId == id; });
  };
  for (auto it = map.mounts.begin(); it != map.mounts.end();) {
    if (mounted(it->second)) {
      ++it;
      continue;
    }
    char letter = it->first;
    map.drives.erase(
        std::remove_if(map.drives.begin(), map.drives.end(), [&](const DriveInfo &d) { return d.Letter == letter; }),
        map.drives.end());
    it = map.mounts.erase(it);
  }
  for (const Medium &medium : media) {
    bool known = std::any_of(map.mounts.begin(), map.mounts.end(),
                             [&](const auto &entry) { return entry.second == medium.mountId; });
    if (known) continue;
    char letter = FreeLetter(map);
    if (!letter) break;
    AddDrive(map, letter, medium.mountPoint);
    map.mounts[letter] = medium.mountId;
  }
}

void Load(DriveMap &map) {
  map.drives.clear();
  map.mounts.clear();
  map.fromSetting = false;
  if (const char *setting = std::getenv("PERAMIRU_DRIVES"); setting && *setting) {
    for (const auto &[letter, root] : ReadSetting(setting)) AddDrive(map, letter, root);
    map.fromSetting = !map.drives.empty();
  }
  // A setting that cannot be read, or names no drive, falls back to the
  // default.
  if (!map.fromSetting) {
    AddDrive(map, 'C', "/");
    FollowMountTable(map);
  }
  map.loaded = true;
  map.loads++;
}

DriveMap &Loaded() {
  DriveMap &map = Map();
  if (!map.loaded) Load(map);
  return map;
}

}  // namespace

const std::vector<DriveInfo> &DriveList() { return Loaded().drives; }

void RefreshDrives() {
  DriveMap &map = Loaded();
  if (!map.fromSetting) FollowMountTable(map);
}

void ReloadDrives() { Load(Map()); }

unsigned DriveMapLoads() { return Loaded().loads; }

const DriveInfo *FindDrive(char letter) {
  char upper = cp932::AsciiUpper(letter);
  for (const DriveInfo &drive : Loaded().drives)
    if (drive.Letter == upper) return &drive;
  return nullptr;
}

}  // namespace platform
