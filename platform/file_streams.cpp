// Streams for reading. A file is opened inside the open folder it lies in,
// which is kept from one open to the next: the one-line listing opens every
// file of one folder, each with one openat, one fstat, its reads and a
// close. Those heads can be read ahead, by worker threads, in the order
// they will be asked for.
#include "platform/file_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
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
  // A head read ahead: the buffer holds it, the file is closed. A read past
  // it opens the path again, after the head.
  std::string readAheadPath;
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

int OpenRegularWinFile(const std::string &winPath);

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

// Reads from the file itself: a short read of a regular file is its end.
size_t ReadFile(TReadStream *stream, char *out, size_t count) {
  if (stream->fd < 0 && !stream->atEnd) OpenAfterHead(stream);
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

// Where a Windows-form path inside an absolute folder opens: its open
// folder (null when the folder does not open or holds no such name) and its
// host name there. False for any other path, which opens by its host path.
bool PlaceInFolder(const std::string &winPath, const OpenFolder *&open, std::string &hostName) {
  size_t cut = cp932::LastSeparator(winPath);
  if (cut == std::string::npos) return false;
  std::string_view folder = std::string_view(winPath).substr(0, cut + 1), name = std::string_view(winPath).substr(cut + 1);
  if (!IsAbsoluteFolder(folder) || name.empty() || name == "." || name == "..") return false;
  open = FolderOf(folder);
  if (open && !platform::HostNameOf(open->hostPath, name, hostName)) open = nullptr;
  return true;
}

// A Windows-form path opened inside its folder, or -1.
int OpenRegularWinFile(const std::string &winPath) {
  static std::string hostName;  // kept from one open to the next
  const OpenFolder *open = nullptr;
  if (!PlaceInFolder(winPath, open, hostName)) return platform::OpenRegularHostFile(platform::WinToHostPath(winPath));
  return open ? OpenRegularAt(open->fd, hostName.c_str()) : -1;
}

// The heads of files of one folder, read by worker threads in the order they
// will be asked for, a bounded number of files ahead of the asking. Each
// worker takes a run of files at a time, so that the asking waits (and is
// woken) once a run, not once a file. Each file is opened at a descriptor
// of the folder of its own, with the same calls as when it is opened on
// asking; what is asked next is taken in turn.
class HeadsAhead {
 public:
  static constexpr unsigned kRunFiles = 64;
  static constexpr unsigned kRuns = 8;  // runs read and not yet all asked for, at most
  static constexpr unsigned kSlots = kRuns * kRunFiles;  // a file's slot: its index modulo kSlots

  // The files `folder` + names[i], of host names hostNames[i], or the same
  // as shown where that is empty; those not `ahead` are opened when they are
  // asked for.
  HeadsAhead(int folderFd, std::string folder, std::vector<std::string> names, std::vector<std::string> hostNames,
             std::vector<bool> ahead, size_t bytes, unsigned workers)
      : folderFd_(folderFd), folder_(std::move(folder)), names_(std::move(names)), hostNames_(std::move(hostNames)),
        ahead_(std::move(ahead)),
        bytes_(bytes), heads_(kSlots * bytes), files_(kSlots), runs_(kRuns) {
    for (unsigned w = 0; w < workers; w++) workers_.emplace_back([this] { Work(); });
  }

  ~HeadsAhead() {
    stopping_.store(true);
    asked_.fetch_add(kRuns);  // wakes the workers waiting for room
    asked_.notify_all();
    for (std::thread &worker : workers_) worker.join();
    close(folderFd_);
  }

  // Whether `winPath` is the next path to be asked for.
  bool IsNext(std::string_view winPath) const {
    if (next_ == names_.size()) return false;
    const std::string &name = names_[next_];
    return winPath.size() == folder_.size() + name.size() && winPath.starts_with(folder_) && winPath.ends_with(name);
  }
  bool Done() const { return next_ == names_.size(); }

  // The next file's stream, holding its head, or null with `refused` when
  // it did not open; `readAhead` false when it was left to be opened now.
  TReadStream *TakeNext(bool &readAhead, bool &refused) {
    const unsigned index = next_++, run = index / kRunFiles;
    std::atomic<unsigned> &read = runs_[run % kRuns].read;  // the run's number + 1 once read
    for (unsigned seen; (seen = read.load(std::memory_order_acquire)) != run + 1;) read.wait(seen);
    const File &file = files_[index % kSlots];
    readAhead = file.state != kLeft, refused = file.state == kRefused;
    TReadStream *stream = nullptr;
    if (file.state == kRead) {
      stream = new TReadStream;
      const char *head = Head(index);
      stream->buffer.assign(head, head + file.got);
      stream->end = file.got;
      stream->atEnd = file.atEnd;
      if (!file.atEnd) stream->readAheadPath = folder_ + names_[index];
    }
    if (next_ % kRunFiles == 0 || Done()) {  // the run is all taken: its room is free
      asked_.store(run + 1, std::memory_order_release);
      asked_.notify_all();
    }
    return stream;
  }

 private:
  enum State : unsigned char { kRead, kRefused, kLeft };
  struct File {
    size_t got = 0;
    bool atEnd = false;
    State state = kLeft;
  };
  struct Run {
    std::atomic<unsigned> read{0};
  };

  char *Head(size_t index) { return heads_.data() + index % kSlots * bytes_; }

  void Work() {
    for (;;) {
      const unsigned run = claimed_.fetch_add(1);
      const size_t first = size_t{run} * kRunFiles;
      if (first >= names_.size()) return;
      // Room: every file of the run kRuns before this one has been asked for.
      for (unsigned asked; !stopping_.load() && run >= (asked = asked_.load(std::memory_order_acquire)) + kRuns;)
        asked_.wait(asked);
      if (stopping_.load()) return;
      const size_t end = std::min(first + kRunFiles, names_.size());
      for (size_t index = first; index < end; index++) {
        File &file = files_[index % kSlots];
        file.state = kLeft;
        if (!ahead_[index]) continue;
        const std::string &hostName = hostNames_[index].empty() ? names_[index] : hostNames_[index];
        int fd = OpenRegularAt(folderFd_, hostName.c_str());
        file.state = kRefused;
        if (fd < 0) continue;
        TReadStream opened;
        opened.fd = fd;
        file.got = ReadFile(&opened, Head(index), bytes_);
        file.atEnd = opened.atEnd;
        file.state = kRead;
        close(fd);
      }
      runs_[run % kRuns].read.store(run + 1, std::memory_order_release);
      runs_[run % kRuns].read.notify_all();
    }
  }

  int folderFd_;
  std::string folder_;
  std::vector<std::string> names_, hostNames_;
  std::vector<bool> ahead_;
  size_t bytes_;
  std::vector<char> heads_;
  std::vector<File> files_;
  std::vector<Run> runs_;
  std::vector<std::thread> workers_;
  std::atomic<unsigned> claimed_{0}, asked_{0};  // runs claimed by the workers, runs all asked for
  std::atomic<bool> stopping_{false};
  unsigned next_ = 0;  // the asking thread's own: the next file asked for
};

std::unique_ptr<HeadsAhead> headsAhead;

}  // namespace

TReadStream *OpenForReading(const std::string &winPath) {
  if (headsAhead) {
    if (headsAhead->IsNext(winPath)) {
      bool readAhead = false, refused = false;
      TReadStream *stream = headsAhead->TakeNext(readAhead, refused);
      if (headsAhead->Done()) headsAhead.reset();
      if (readAhead) {
        if (refused) refusedOpens++;
        return stream;
      }
    } else {
      headsAhead.reset();
    }
  }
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
  if (stream->fd >= 0) close(stream->fd);
  delete stream;
}

namespace platform {

unsigned RefusedOpens() { return refusedOpens; }

void ReleaseOpenFolder() {
  headsAhead.reset();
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

void ReadHeadsAhead(const std::string &winFolder, std::vector<std::string> names, size_t bytes) {
  constexpr size_t kFewestFiles = 32;  // fewer are read sooner than threads start
  headsAhead.reset();
  // One processor is left to the asking thread, which cleans and shows the heads.
  const unsigned processors = std::thread::hardware_concurrency();
  if (names.size() < kFewestFiles || processors < 2 || names.size() > UINT32_MAX) return;
  const unsigned workers = std::min(processors - 1, 4u);
  if (winFolder.empty() || cp932::LastSeparator(winFolder) != winFolder.size() - 1) return;
  // Only names that open in the folder itself are read ahead: a name with a
  // separator of its own names another folder.
  std::vector<std::string> hostNames(names.size());
  std::vector<bool> ahead(names.size());
  int folderFd = -1;
  std::string path, hostName;
  for (size_t i = 0; i < names.size(); i++) {
    path.assign(winFolder).append(names[i]);
    const OpenFolder *open = nullptr;
    if (cp932::LastSeparator(path) != winFolder.size() - 1 || !PlaceInFolder(path, open, hostName) || !open) continue;
    if (hostName != names[i]) hostNames[i] = hostName;
    ahead[i] = true;
    folderFd = open->fd;
  }
  if (folderFd < 0) return;
  int fd = fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return;
  headsAhead = std::make_unique<HeadsAhead>(fd, winFolder, std::move(names), std::move(hostNames), std::move(ahead), bytes,
                                            workers);
}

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
