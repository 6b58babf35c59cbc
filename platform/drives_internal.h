// What the services share about drives beyond the public drive map.
#pragma once

#include <string>

namespace platform {

// A Windows-form path with an uppercase drive letter and no closing
// backslash, except for a root ("C:\") and "\\".
std::string NormalWinPath(const std::string &winPath);

// Records the folder (Windows form) as its drive's current folder.
void SetDriveCurrentFolder(char letter, const std::string &winFolder);

}  // namespace platform
