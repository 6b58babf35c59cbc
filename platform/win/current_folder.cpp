#include "platform/win/current_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "platform/host/warning.h"
#include "platform/text/cp932.h"
#include "platform/win/drive_map.h"
#include "platform/win/error.h"
#include "platform/win/platform_texts.h"
#include "platform/win/win_paths.h"

namespace {

struct RememberedFolder {
  unsigned serial = 0;  // of the drive it lies on
  std::string folder;
};

struct CurrentState {
  std::string folder;  // empty until first asked
  unsigned mapLoads = 0;
  dev_t device = 0;  // the host working directory the folder was taken with
  ino_t inode = 0;
  std::map<char, RememberedFolder> drives;  // by uppercase letter
};

CurrentState &State() {
  static CurrentState state;
  return state;
}

std::string HostWorkingDir() {
  std::string path(256, '\0');
  while (!getcwd(path.data(), path.size())) {
    if (errno != ERANGE) return std::string();
    path.resize(path.size() * 2);
  }
  path.resize(path.find('\0'));
  return path;
}

bool WorkingDirIs(dev_t device, ino_t inode) {
  struct stat info;
  return stat(".", &info) == 0 && info.st_dev == device && info.st_ino == inode;
}

// Records a folder as the current one, taken with the host's working
// directory as it now is.
void Remember(CurrentState &state, const std::string &folder) {
  struct stat info {};
  stat(".", &info);
  state.folder = folder;
  state.mapLoads = platform::DriveMapLoads();
  state.device = info.st_dev, state.inode = info.st_ino;
  char letter = platform::DriveLetterOf(folder);
  if (const platform::DriveInfo *drive = platform::FindDrive(letter)) state.drives[letter] = {drive->Serial, folder};
}

// The current directory worked out from the host's working directory; one
// that lies on no drive is left for the first drive's root.
std::string FolderOfWorkingDir() {
  std::string host = HostWorkingDir();
  std::string folder = platform::HostToWinPath(host);
  if (!folder.empty() || platform::DriveList().empty()) return folder;
  const platform::DriveInfo &first = platform::DriveList().front();
  folder = std::string{first.Letter, ':', cp932::kSeparator};
  platform::Warn((host.empty() ? "the working directory" : host) + " lies on no drive; starting in " + folder);
  if (chdir(first.HostRoot.c_str()) != 0) platform::Warn("cannot enter " + first.HostRoot);
  return folder;
}

}  // namespace

std::string GetCurrentDir() {
  CurrentState &state = State();
  if (state.folder.empty() || state.mapLoads != platform::DriveMapLoads() || !WorkingDirIs(state.device, state.inode))
    Remember(state, FolderOfWorkingDir());
  return state.folder;
}

void SetCurrentDir(const std::string &winPath) {
  platform::WinPath parsed;
  std::string host;
  if (platform::ParseWinPath(winPath, parsed)) host = platform::HostPathOf(parsed);
  if (host.empty() || chdir(host.c_str()) != 0) throw EPlatformError(kCannotEnterFolder + winPath);
  if (platform::AfterCurrentDirMoved) platform::AfterCurrentDirMoved();
  Remember(State(), platform::FormatWinPath(parsed));
}

namespace platform {

void (*AfterCurrentDirMoved)() = nullptr;

std::string DriveCurrentFolder(char letter) {
  char upper = cp932::AsciiUpper(letter);
  const CurrentState &state = State();
  const DriveInfo *drive = FindDrive(upper);
  auto remembered = state.drives.find(upper);
  if (drive && remembered != state.drives.end() && remembered->second.serial == drive->Serial)
    return remembered->second.folder;
  return std::string{upper, ':', cp932::kSeparator};
}

}  // namespace platform
