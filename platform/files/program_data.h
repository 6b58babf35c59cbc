// The program's own data files (the code table), read through a buffer.
#pragma once

#include <string>

#include "platform/files/file_streams.h"

namespace platform {

// Opens a file of the program's own data, read through a buffer: the
// folder the program started in first, then the data folder beside the
// program (the build tree's, or share/peramiru installed). Null when it is
// nowhere.
TReadStream *OpenProgramData(const std::string &name);

// The folder the program started in, as a host path, for OpenProgramData;
// empty: the current directory. A program that moves to another folder
// before it makes its window sets it first.
extern std::string StartFolder;

}  // namespace platform
