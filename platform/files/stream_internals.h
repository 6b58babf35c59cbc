// What the streams, the heads read ahead and the program's data share
// inside the files room: the stream itself, the folder kept open, opening and
// reading a file. No other room sees it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_streams.h"
#include "platform/win/drive_map.h"
#include "platform/win/name_registry.h"

struct TReadStream {
  int fd = -1;
  bool atEnd = false;
  int error = 0;  // the errno of a read that failed; the stream ends there
  bool errorNoted = false;
  std::vector<char> buffer;  // empty: every read goes to the file
  size_t begin = 0, end = 0;
  // A head read ahead: the buffer holds it, the file is closed. A read past
  // it opens the path again, after the head.
  std::string readAheadPath;
};

namespace platform::streams {

// Room for the program's data files: read through a buffer of this size.
constexpr size_t kDataBufferBytes = 64 * 1024;

// A descriptor on a regular file opened at `folderFd` (AT_FDCWD: by path),
// or -1 with errno saying why. Nothing blocks on the way: a FIFO, a device
// or a folder is refused.
int OpenRegularAt(int folderFd, const char *path);

// Whether an open failed because the system refused a descriptor: the
// process's table is full (EMFILE) or the system's (ENFILE).
bool OutOfDescriptors(int error);

// The folder the last file was opened in, held open while its path still
// names the same folder: the same text, the same drive, the same names.
struct OpenFolder {
  std::string winPath;  // as written, "C:\" or "C:\DATA\"
  std::string hostPath;
  int fd = -1;
  unsigned serial = 0, mapLoads = 0, namesVersion = 0;

  bool Holds(std::string_view folder, const platform::DriveInfo *drive) const {
    return fd >= 0 && drive && drive->Serial == serial && mapLoads == platform::DriveMapLoads() &&
           namesVersion == platform::FolderNamesVersion() && winPath == folder;
  }
};

// The open folder of an absolute Windows-form folder path ("C:\DATA\"), or
// null, with errno saying why, when it names no folder that opens. The
// folder is kept open for the next file asked for there.
const OpenFolder *FolderOf(std::string_view winFolder);

// The folder kept open by FolderOf.
OpenFolder &LastFolder();

// Whether a name is one a folder's entry can have: not empty, not "." or "..".
bool IsEntryName(std::string_view name);

// Whether a Windows-form path is an absolute folder: "X:\..." on a drive.
bool IsAbsoluteFolder(std::string_view folder);

// A stream over an open descriptor, read through a buffer of `bufferBytes`
// (0: none); null for -1.
TReadStream *StreamOf(int fd, size_t bufferBytes);

// A Windows-form path opened inside its folder (the folder kept open), or
// -1 with errno saying why.
int OpenRegularWinFile(const std::string &winPath);

// Reads from the stream's file itself until `count` bytes are read, the
// file ends or a read fails. Touches nothing shared.
size_t ReadFile(TReadStream *stream, char *out, size_t count);

// The next head read ahead, when `winPath` is the path asked for next:
// true, with its stream (null, and `refused` with errno the open's error,
// when it did not open). A path asked for out of turn ends the reading
// ahead; false then, and where nothing is read ahead.
bool TakeHeadReadAhead(const std::string &winPath, TReadStream *&stream, bool &refused);

// Ends the reading ahead, if any, and lets go of what it holds.
void EndReadingAhead();

}  // namespace platform::streams
