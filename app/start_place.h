// Where a program is asked to start: a folder given on its command line,
// or a file, which is then viewed in its folder as a click would view it.
#pragma once

#include <string>

struct StartPlace {
  std::string HostFolder;  // absolute, lexically normal
  std::string WinFolder;   // the folder on its drive
  std::string HostName;    // the file's own name; empty for a folder
};

// What a path given on the command line names: a folder, or a regular file
// (or a link to either). Returns the reason in English when it names
// neither or lies on no drive, and leaves `place` as it is.
std::string FindStartPlace(const std::string &given, StartPlace &place);

// Selects the place's file in Form1's file list as a click does, which
// views it; a file the list leaves out (a dot-file) gets a row first.
void SelectStartFile(const StartPlace &place);
