// Windows-form paths over the drives: code page 932 text, "\" between the
// components (a byte 5C that ends a double-byte character is not one).
//
// The forms a path may take, with the folder each is taken from:
//
//   form        example            names
//   X:\         C:\                the root of drive X
//   X:\a\b      C:\DATA\A.TXT      a path from the root of drive X
//   X:          C:                 the current folder of drive X
//   X:a\b       C:DATA\A.TXT       a path from the current folder of drive X
//   \a\b        \DATA\A.TXT        a path from the root of the current folder's drive
//   a\b         DATA\A.TXT         a path from the current folder
//
// The drive letter may be of either case. Repeated "\" count as one and a
// closing "\" is dropped; "." stays in its folder and ".." goes up one, but
// never above the root. Nothing else names anything: "\\server\share",
// a letter that no drive has, an empty path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A path taken apart: its drive and the components below the root.
struct WinPath {
  char Drive = 0;  // uppercase
  std::vector<std::string> Components;
};

// Takes a path of any form above apart, relative forms against the current
// folders. False when it names nothing.
bool ParseWinPath(std::string_view path, WinPath &parsed);

// Takes a path of the form "X:\a\b" apart by its text alone, whether or not
// the drive exists. False for any other form.
bool SplitAbsoluteWinPath(std::string_view path, WinPath &parsed);

// The path written in full: "C:\" for a root, "C:\DATA\A.TXT" below it.
std::string FormatWinPath(const WinPath &path);

// The host path a Windows-form path names, each component through the
// names its folder shows; empty when it names nothing (no such drive, or a
// component no entry is shown as).
std::string WinToHostPath(const std::string &winPath);
std::string HostPathOf(const WinPath &path);

// An absolute host path on the drive whose root holds it most closely, each
// component as its folder shows it; empty when it lies on no drive.
std::string HostToWinPath(const std::string &hostPath);

// The uppercase drive letter a path starts with ("d:\a" gives 'D'), or 0.
char DriveLetterOf(std::string_view winPath);

// A folder's path joined with a name; a root keeps its one "\".
std::string JoinWinPath(const std::string &folder, const std::string &name);

}  // namespace platform
