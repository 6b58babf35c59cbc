// Drive letters over the host's folders, and Windows-form paths over host
// paths.
//
// PERAMIRU_DRIVES='C=/;D=/media/usb' names the drives; without it C is "/"
// and each removable medium mounted under /media, /run/media or /mnt takes
// the next letter from D. A Windows-form path has an uppercase drive letter
// and backslashes ("C:\DATA", a root "C:\"); a host folder that lies on no
// drive is written "\\" followed by its host path with backslashes, as a
// network path would be.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct DriveInfo {
  char Letter = 0;       // uppercase, 'A' to 'Z'
  std::string HostRoot;  // absolute host folder, no closing "/" except for "/"
};

// The drives, by letter. Read from the environment on first use.
const std::vector<DriveInfo> &DriveList();

// Reads PERAMIRU_DRIVES (or the default) again and forgets every drive's
// current folder. For tests and for start-up.
void ReloadDrives();

// The drive of a letter in either case, or null.
const DriveInfo *FindDrive(char letter);

// The uppercase drive letter a Windows-form path starts with, or 0.
char DriveLetterOf(const std::string &winPath);

// An absolute host path in Windows form.
std::string HostToWinPath(const std::string &hostPath);

// A Windows-form path (any letter case for the drive) as a host path. Names
// that the layer has listed map back to the host names they came from, so
// that a name shown with "?" or holding "\" opens again. A relative path
// (no drive, not "\\") stays relative to the process's current directory.
std::string WinToHostPath(const std::string &winPath);

// Remembers that winPath names hostPath: every listing registers its entries.
void RegisterName(const std::string &winPath, const std::string &hostPath);

// The current folder of a drive in Windows form: its root until the process
// has been in one of the drive's folders, then the last such folder.
std::string DriveCurrentFolder(char letter);

}  // namespace platform
