// Streams for reading. A file is opened inside the open folder it lies in,
// which is kept from one open to the next: the one-line listing opens every
// file of one folder, each with one openat, one fstat, its reads and a
// close. Those heads may have been read ahead (heads_ahead.cpp), in the
// order they are asked for.
#include "platform/files/file_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/host/warning.h"
#include "platform/text/cp932.h"
#include "platform/win/current_folder.h"
#include "platform/win/drive_map.h"
#include "platform/win/name_registry.h"
#include "platform/win/win_paths.h"
#include "stream_internals.h"

namespace platform::streams {

constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// A descriptor on a regular file opened at `folderFd`, or -1. O_NONBLOCK
// keeps the open from waiting on a FIFO or a device; reads of a regular
// file never wait, so it may stay set.
int OpenRegularAt(int folderFd, const char *path) {
  int fd = openat(folderFd, path, kReadFlags);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    errno = EISDIR;  // not a regular file
    return -1;
  }
  return fd;
}

// Whether an open failed because the system refused a descriptor: the
// process's table is full (EMFILE) or the system's (ENFILE).
bool OutOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

OpenFolder &LastFolder() {
  static OpenFolder folder;
  return folder;
}

// The open folder of an absolute Windows-form folder path ("C:\DATA\"), or
// null when it names no folder that opens.
const OpenFolder *FolderOf(std::string_view winFolder) {
  OpenFolder &last = LastFolder();
  const platform::DriveInfo *drive = platform::FindDrive(platform::DriveLetterOf(winFolder));
  if (last.Holds(winFolder, drive)) return &last;
  if (last.fd >= 0) close(last.fd);
  last = OpenFolder();
  std::string host = platform::WinToHostPath(std::string(winFolder));
  if (!drive || host.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  last.fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (last.fd < 0) return nullptr;
  // A folder the viewer leaves is let go of, with the heads read ahead there.
  platform::AfterCurrentDirMoved = platform::ReleaseOpenFolder;
  last.winPath = winFolder, last.hostPath = host;
  last.serial = drive->Serial, last.mapLoads = platform::DriveMapLoads();
  last.namesVersion = platform::FolderNamesVersion();
  return &last;
}

// Whether a name is one a folder's entry can have: not empty, not "."
// or "..".
bool IsEntryName(std::string_view name) { return !name.empty() && name != "." && name != ".."; }

bool IsAbsoluteFolder(std::string_view folder) {
  return platform::DriveLetterOf(folder) && folder.size() >= 3 && folder[2] == cp932::kSeparator;
}

TReadStream *StreamOf(int fd, size_t bufferBytes) {
  if (fd < 0) return nullptr;
  auto *stream = new TReadStream;
  stream->fd = fd;
  stream->buffer.resize(bufferBytes);
  return stream;
}

int OpenRegularWinFile(const std::string &winPath);

namespace {

// A stream read ahead goes on from the end of its head in the file opened
// again; a file that no longer opens ends there.
void OpenAfterHead(TReadStream *stream) {
  stream->fd = OpenRegularWinFile(stream->readAheadPath);
  stream->readAheadPath.clear();
  if (stream->fd >= 0 && lseek(stream->fd, static_cast<off_t>(stream->buffer.size()), SEEK_SET) < 0) {
    close(stream->fd);
    stream->fd = -1;
  }
  if (stream->fd < 0) stream->atEnd = true;
}

}  // namespace

// Reads from the file itself until `count` bytes are read, the file ends
// (a read gives nothing) or a read fails (an error of the medium), which
// ends the stream with its error. A short read is read on from, as a medium
// that fails partway gives what it has before it fails. Touches nothing
// shared, so the head readers read with it too.
size_t ReadFile(TReadStream *stream, char *out, size_t count) {
  if (stream->fd < 0 && !stream->atEnd) OpenAfterHead(stream);
  size_t got = 0;
  while (got < count && !stream->atEnd) {
    ssize_t n = read(stream->fd, out + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) stream->error = errno;
    if (n <= 0) stream->atEnd = true;
    if (n > 0) got += static_cast<size_t>(n);
  }
  return got;
}

}  // namespace platform::streams

using namespace platform::streams;

namespace {

// The opens refused, and the error of the last.
unsigned refusedOpens = 0;
int lastOpenError = 0;

void NoteRefusedOpen(int error) {
  refusedOpens++;
  lastOpenError = error;
}

// Where a Windows-form path inside an absolute folder opens: its open
// folder (null when the folder does not open or holds no such name) and its
// host name there. False for any other path, which opens by its host path.
bool PlaceInFolder(const std::string &winPath, const OpenFolder *&open, std::string &hostName) {
  size_t cut = cp932::LastSeparator(winPath);
  if (cut == std::string::npos) return false;
  std::string_view folder = std::string_view(winPath).substr(0, cut + 1),
                   name = std::string_view(winPath).substr(cut + 1);
  if (!IsAbsoluteFolder(folder) || !IsEntryName(name)) return false;
  open = FolderOf(folder);  // null: errno says why
  if (open && !platform::HostNameOf(open->hostPath, name, hostName)) {
    open = nullptr;
    errno = ENOENT;
  }
  return true;
}

// Reads as ReadStream does, through the stream's buffer where it has one.
size_t ReadInto(TReadStream *stream, char *out, size_t count) {
  if (stream->buffer.empty()) return ReadFile(stream, out, count);
  size_t got = 0;
  while (got < count) {
    if (stream->begin == stream->end) {
      stream->begin = 0;
      stream->end = ReadFile(stream, stream->buffer.data(), stream->buffer.size());
      if (stream->end == 0) break;
    }
    size_t take = std::min(count - got, stream->end - stream->begin);
    std::memcpy(out + got, stream->buffer.data() + stream->begin, take);
    stream->begin += take, got += take;
  }
  return got;
}

// The reads that failed, and the error of the last, counted once a stream
// as the asking thread meets them.
unsigned failedReads = 0;
int lastReadError = 0;

void NoteFailure(TReadStream *stream) {
  if (!stream->error || stream->errorNoted) return;
  stream->errorNoted = true;
  failedReads++;
  lastReadError = stream->error;
}

bool descriptorsRefused = false;

// Lets go of every descriptor the layer keeps for speed: the heads read
// ahead and the folder kept open.
void LetGoOfKeptDescriptors() {
  EndReadingAhead();
  OpenFolder &last = LastFolder();
  if (last.fd >= 0) close(last.fd);
  last = OpenFolder();
}

// Opens a Windows-form path as OpenRegularWinFile does. Where the system
// refuses a descriptor, the layer lets go of those it keeps and tries once
// more; refused again, that is said once on stderr.
int OpenMakingRoom(const std::string &winPath) {
  int fd = OpenRegularWinFile(winPath);
  if (fd >= 0 || !OutOfDescriptors(errno)) return fd;
  LetGoOfKeptDescriptors();
  fd = platform::OpenRegularHostFile(platform::WinToHostPath(winPath));  // no folder kept open
  if (fd < 0 && OutOfDescriptors(errno)) {
    if (!descriptorsRefused)
      platform::Warn(std::string("the system refuses more open files (") + std::strerror(errno) +
                     "): files that cannot be opened are shown so");
    descriptorsRefused = true;
  }
  return fd;
}

}  // namespace

namespace platform::streams {

// A Windows-form path opened inside its folder, or -1.
int OpenRegularWinFile(const std::string &winPath) {
  static std::string hostName;  // kept from one open to the next
  const OpenFolder *open = nullptr;
  if (!PlaceInFolder(winPath, open, hostName)) return platform::OpenRegularHostFile(platform::WinToHostPath(winPath));
  return open ? OpenRegularAt(open->fd, hostName.c_str()) : -1;
}

}  // namespace platform::streams

TReadStream *OpenForReading(const std::string &winPath) {
  TReadStream *stream = nullptr;
  bool refused = false;
  if (TakeHeadReadAhead(winPath, stream, refused)) {
    if (refused) NoteRefusedOpen(errno);
    return stream;
  }
  return StreamOf(platform::OpenRegularFile(winPath), 0);
}

size_t ReadStream(TReadStream *stream, void *buffer, size_t count) {
  size_t got = ReadInto(stream, static_cast<char *>(buffer), count);
  NoteFailure(stream);
  return got;
}

bool StreamFailed(const TReadStream *stream) { return stream->error != 0; }

void CloseStream(TReadStream *stream) {
  if (!stream) return;
  if (stream->fd >= 0) close(stream->fd);
  delete stream;
}

namespace platform {

unsigned RefusedOpens() { return refusedOpens; }

int LastOpenError() { return lastOpenError; }

unsigned FailedReads() { return failedReads; }

int LastReadError() { return lastReadError; }

bool DescriptorsRefused() { return descriptorsRefused; }

void ReleaseOpenFolder() { LetGoOfKeptDescriptors(); }

int OpenRegularFile(const std::string &winPath) {
  int fd = OpenMakingRoom(winPath);
  if (fd < 0) NoteRefusedOpen(errno);
  return fd;
}

int OpenRegularHostFile(const std::string &hostPath) {
  if (hostPath.empty()) return -1;
  return OpenRegularAt(AT_FDCWD, hostPath.c_str());
}

std::string WhyNotARegularFile(const std::string &hostPath) {
  struct stat where, what;
  if (lstat(hostPath.c_str(), &where) != 0) return std::strerror(errno);
  what = where;
  if (S_ISLNK(where.st_mode) && stat(hostPath.c_str(), &what) != 0)
    return errno == ENOENT ? "is a dangling link" : std::strerror(errno);
  if (S_ISREG(what.st_mode)) return std::string();
  if (S_ISDIR(what.st_mode)) return "is a folder, not a file";
  if (S_ISFIFO(what.st_mode)) return "is a FIFO, not a regular file";
  if (S_ISSOCK(what.st_mode)) return "is a socket, not a regular file";
  if (S_ISCHR(what.st_mode) || S_ISBLK(what.st_mode)) return "is a device, not a regular file";
  return "is not a regular file";
}

}  // namespace platform
