// The process's current directory, and each drive's current folder, in
// Windows form. The layer keeps the path the folder was entered by, so a
// folder reached by walking a drive stays on that drive (also where it is
// another drive's root, or a link), and a folder that has vanished keeps
// its name. The host's working directory follows every move.
#pragma once

#include <string>

// The current directory: a drive root with its closing backslash ("C:\"),
// any other folder without one ("C:\DATA"). Taken from the host's working
// directory when the layer did not set that itself; a working directory on
// no drive is left for the root of the first drive, with one line on stderr.
std::string GetCurrentDir();

// Makes a folder (any form of the path table in win_paths.h) the current
// directory and the current folder of its drive. Raises EPlatformError when
// the folder cannot be entered.
void SetCurrentDir(const std::string &winPath);

namespace platform {

// The current folder of a drive: its root until the process has been in
// one of the drive's folders, then the last such folder. A drive that the
// map took on anew starts at its root again.
std::string DriveCurrentFolder(char letter);

// Called by SetCurrentDir once the current directory has moved, where set:
// the file engine sets it when it first keeps a folder open, and lets go of
// what it keeps there (a folder the viewer has left must not keep its
// medium busy).
extern void (*AfterCurrentDirMoved)();

}  // namespace platform
