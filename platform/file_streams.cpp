// Streams for reading. A file is opened inside the open folder it lies in,
// which is kept from one open to the next: the one-line listing opens every
// file of one folder, each with one openat, one fstat, its reads and a
// close.
#include "platform/file_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/cp932.h"
#include "platform/drive_map.h"
#include "platform/name_registry.h"
#include "platform/program_folder.h"
#include "platform/win_paths.h"

struct TReadStream {
  int fd = -1;
  bool atEnd = false;
  std::vector<char> buffer;  // empty: every read goes to the file
  size_t begin = 0, end = 0;
};

namespace {

constexpr size_t kDataBufferBytes = 64 * 1024;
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
    return -1;
  }
  return fd;
}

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
  if (!drive || host.empty()) return nullptr;
  last.fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (last.fd < 0) return nullptr;
  last.winPath = winFolder, last.hostPath = host;
  last.serial = drive->Serial, last.mapLoads = platform::DriveMapLoads();
  last.namesVersion = platform::FolderNamesVersion();
  return &last;
}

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

// Reads from the file itself: a short read of a regular file is its end.
size_t ReadFile(TReadStream *stream, char *out, size_t count) {
  size_t got = 0;
  while (got < count && !stream->atEnd) {
    ssize_t n = read(stream->fd, out + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || static_cast<size_t>(n) < count - got) stream->atEnd = true;
    if (n > 0) got += static_cast<size_t>(n);
  }
  return got;
}

unsigned refusedOpens = 0;

// A Windows-form path opened inside its folder, or -1.
int OpenRegularWinFile(const std::string &winPath) {
  static std::string hostName;  // kept from one open to the next
  size_t cut = cp932::LastSeparator(winPath);
  if (cut != std::string::npos) {
    std::string_view folder = std::string_view(winPath).substr(0, cut + 1), name = std::string_view(winPath).substr(cut + 1);
    if (IsAbsoluteFolder(folder) && !name.empty() && name != "." && name != "..") {
      const OpenFolder *open = FolderOf(folder);
      if (!open || !platform::HostNameOf(open->hostPath, name, hostName)) return -1;
      return OpenRegularAt(open->fd, hostName.c_str());
    }
  }
  return platform::OpenRegularHostFile(platform::WinToHostPath(winPath));
}

}  // namespace

TReadStream *OpenForReading(const std::string &winPath) {
  return StreamOf(platform::OpenRegularFile(winPath), 0);
}

size_t ReadStream(TReadStream *stream, void *buffer, size_t count) {
  char *out = static_cast<char *>(buffer);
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

void CloseStream(TReadStream *stream) {
  if (!stream) return;
  close(stream->fd);
  delete stream;
}

namespace platform {

unsigned RefusedOpens() { return refusedOpens; }

void ReleaseOpenFolder() {
  OpenFolder &last = LastFolder();
  if (last.fd >= 0) close(last.fd);
  last = OpenFolder();
}

int OpenRegularFile(const std::string &winPath) {
  int fd = OpenRegularWinFile(winPath);
  if (fd < 0) refusedOpens++;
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

std::string StartFolder;

TReadStream *OpenProgramData(const std::string &name) {
  std::vector<std::string> places{StartFolder.empty() ? name : StartFolder + "/" + name};
  // Installed: <prefix>/bin beside <prefix>/share/peramiru. In the build
  // tree: <build>/data beside the window, and beside <build>/cli or
  // <build>/tests.
  std::string exeFolder = ProgramFolder();
  if (!exeFolder.empty()) {
    places.push_back(exeFolder + "/../share/peramiru/" + name);
    places.push_back(exeFolder + "/data/" + name);
    places.push_back(exeFolder + "/../data/" + name);
  }
  places.push_back(std::string(PERAMIRU_INSTALL_DATA_DIR) + "/" + name);
  for (const std::string &place : places)
    if (TReadStream *stream = StreamOf(OpenRegularHostFile(place), kDataBufferBytes)) return stream;
  return nullptr;
}

}  // namespace platform
