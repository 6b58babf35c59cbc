// Streams for reading. A file is opened inside the open folder it lies in,
// which is kept from one open to the next: the one-line listing opens every
// file of one folder, each with one openat, one fstat, its reads and a
// close. Those heads can be read ahead, by worker threads kept for it, in
// the order they will be asked for.
#include "platform/win/file_streams.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// glibc 2.36 declares these without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/text/cp932.h"
#include "platform/win/drive_map.h"
#include "platform/win/name_registry.h"
#include "platform/host/program_folder.h"
#include "platform/host/threads.h"
#include "platform/host/warning.h"
#include "platform/win/win_paths.h"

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
    errno = EISDIR;  // not a regular file
    return -1;
  }
  return fd;
}

// Whether an open failed because the system refused a descriptor: the
// process's table is full (EMFILE) or the system's (ENFILE).
bool OutOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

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
  if (!drive || host.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  last.fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (last.fd < 0) return nullptr;
  last.winPath = winFolder, last.hostPath = host;
  last.serial = drive->Serial, last.mapLoads = platform::DriveMapLoads();
  last.namesVersion = platform::FolderNamesVersion();
  return &last;
}

// Whether a name can be an entry's of a folder: not empty, not "." or "..".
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

unsigned refusedOpens = 0;

// Where a Windows-form path inside an absolute folder opens: its open
// folder (null when the folder does not open or holds no such name) and its
// host name there. False for any other path, which opens by its host path.
bool PlaceInFolder(const std::string &winPath, const OpenFolder *&open, std::string &hostName) {
  size_t cut = cp932::LastSeparator(winPath);
  if (cut == std::string::npos) return false;
  std::string_view folder = std::string_view(winPath).substr(0, cut + 1), name = std::string_view(winPath).substr(cut + 1);
  if (!IsAbsoluteFolder(folder) || !IsEntryName(name)) return false;
  open = FolderOf(folder);  // null: errno says why
  if (open && !platform::HostNameOf(open->hostPath, name, hostName)) {
    open = nullptr;
    errno = ENOENT;
  }
  return true;
}

// A Windows-form path opened inside its folder, or -1.
int OpenRegularWinFile(const std::string &winPath) {
  static std::string hostName;  // kept from one open to the next
  const OpenFolder *open = nullptr;
  if (!PlaceInFolder(winPath, open, hostName)) return platform::OpenRegularHostFile(platform::WinToHostPath(winPath));
  return open ? OpenRegularAt(open->fd, hostName.c_str()) : -1;
}

class HeadsAhead;

// The worker threads that read heads ahead: started by the first reading
// ahead, and waiting between readings, so that a listing does not wait for
// threads to start and end. Each reading is a job; the workers take part in
// the current one until it has no files left to claim.
//
// Each worker opens and closes its files in a descriptor table of its own,
// so that the workers do not queue for the lock of the process's table at
// every open and close. It holds little else there: the copies of the
// process's descriptors that its table starts with are closed at once,
// but for the standard streams (a file the window closes must not stay
// open in a worker), and each job's folder is taken from the process's
// table through a pidfd of the process (the same open folder, not its path
// opened again). Where the system refuses any of this, the workers read in
// the process's table.
class HeadReaders {
 public:
  // Starts up to `count` workers (fewer where the system refuses more
  // threads: the asking thread reads what no worker does), and returns once
  // each has its table.
  explicit HeadReaders(unsigned count) : processFd_(OpenOwnPidfd()) {
    unsigned started = 0;
    for (std::thread worker; started < count && platform::StartThread(worker, [this, started] { Serve(started); });
         started++)
      worker.detach();
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [&] { return ready_ == started; });
  }
  // Only ever destroyed when no worker started.
  ~HeadReaders() {
    if (processFd_ >= 0) close(processFd_);
  }

  // Gives the workers `job`. One worker is woken, and it wakes the others:
  // waking them all would hold up the asking thread for a good part of what
  // the first run takes to read.
  void Start(HeadsAhead *job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = job;
      generation_++;
    }
    wake_.notify_one();
  }

  // Takes the current job from the workers: returns once none is working in
  // it, and none takes part in it after.
  void Finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    job_ = nullptr;
    idle_.wait(lock, [this] { return working_ == 0; });
  }

  // The workers of the process, started on first use: as many as may run
  // beside the asking thread (platform::ThreadsBeside), at most eight (more
  // read no faster); null where none may or none could be started. Only the
  // first four read on past a listing's first runs (HeadsAhead::Work).
  static HeadReaders *Workers() {
    static HeadReaders *workers = []() -> HeadReaders * {
      const unsigned count = std::min(platform::ThreadsBeside(), 8u);
      if (count == 0) return nullptr;
      // Never destroyed: its threads wait on it until the process ends.
      auto *readers = new HeadReaders(count);
      if (readers->ready_ > 0) return readers;
      delete readers;
      return nullptr;
    }();
    return workers;
  }

 private:
  // A pidfd of this process through which a worker takes descriptors from
  // the process's table, or -1 where taking one or closing a range of
  // descriptors is refused.
  static int OpenOwnPidfd() {
    int pidfd = pidfd_open(getpid(), 0);
    if (pidfd < 0) return -1;
    int probe = pidfd_getfd(pidfd, pidfd, 0);
    if (probe < 0 || close_range(probe, probe, 0) != 0) {
      if (probe >= 0) close(probe);
      close(pidfd);
      return -1;
    }
    return pidfd;
  }

  // Whether the calling worker now has a descriptor table of its own that
  // holds only the pidfd and the standard streams (through which the
  // run-time library reports a fatal error).
  bool OwnTable() const {
    constexpr unsigned kFirstAfterStreams = 3;
#if defined(__SANITIZE_THREAD__)
    // A thread sanitizer takes a descriptor number for the same object in
    // every thread, and reports two tables' equal numbers as a race.
    return false;
#endif
    if (processFd_ < 0 || unshare(CLONE_FILES) != 0) return false;
    const unsigned pidfd = static_cast<unsigned>(processFd_);
    if (pidfd > kFirstAfterStreams) close_range(kFirstAfterStreams, pidfd - 1, 0);
    close_range(std::max(pidfd + 1, kFirstAfterStreams), ~0U, 0);
    return true;
  }

  // The worker numbered `worker`, from 0.
  void Serve(unsigned worker);

  const int processFd_;  // kept open for the process's life
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  HeadsAhead *job_ = nullptr;
  unsigned ready_ = 0, generation_ = 0, working_ = 0;
};

// The heads of files of one folder, read by the head readers (and the
// asking thread, while it would wait) in the order they will be asked for,
// a bounded number of files ahead of the asking. Each reader takes a run of
// files at a time, so that the asking waits (and is woken) once a run, not
// once a file. Each file is opened at a descriptor of the folder that the
// listing opened, with the same calls as when it is opened on asking; what
// is asked next is taken in turn.
class HeadsAhead {
 public:
  static constexpr unsigned kRunFiles = 16;
  static constexpr unsigned kRuns = 32;  // runs read and not yet all asked for, at most
  static constexpr unsigned kSlots = kRuns * kRunFiles;  // a file's slot: its index modulo kSlots

  // The files `folder` + names[i], of host names hostNames[i], or the same
  // as shown where that is empty; those not `ahead` are opened when they are
  // asked for.
  // Workers that read in the process's descriptor table beyond
  // `sharedWorkers` leave the job to the others.
  HeadsAhead(HeadReaders &readers, int folderFd, std::string folder, std::vector<std::string> names,
             std::vector<std::string> hostNames, std::vector<bool> ahead, size_t bytes, unsigned sharedWorkers)
      : readers_(readers), folderFd_(folderFd), folder_(std::move(folder)), names_(std::move(names)),
        hostNames_(std::move(hostNames)), ahead_(std::move(ahead)), bytes_(bytes), sharedWorkers_(sharedWorkers),
        heads_(kSlots * bytes), files_(kSlots), runs_(kRuns) {
    readers_.Start(this);
  }

  ~HeadsAhead() {
    stopping_.store(true);
    asked_.fetch_add(kRuns);  // wakes the workers waiting for room
    asked_.notify_all();
    readers_.Finish();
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
    WaitForRun(run);
    const File &file = files_[index % kSlots];
    readAhead = file.state != kLeft, refused = file.state == kRefused;
    TReadStream *stream = nullptr;
    if (file.state == kRead) {
      stream = new TReadStream;
      const char *head = Head(index);
      stream->buffer.assign(head, head + file.got);
      stream->end = file.got;
      stream->atEnd = file.atEnd;
      stream->error = file.error;
      if (!file.atEnd) stream->readAheadPath = folder_ + names_[index];
    }
    if (next_ % kRunFiles == 0 || Done()) {  // the run is all taken: its room is free
      asked_.store(run + 1, std::memory_order_release);
      asked_.notify_all();
    }
    return stream;
  }

  // The folder's descriptor in the process's table.
  int FolderFd() const { return folderFd_; }

  // Whether one more worker that reads in the process's descriptor table
  // may take part; each holds one descriptor there while it reads.
  bool TakeSharedWorker() { return sharedTaken_.fetch_add(1) < sharedWorkers_; }

  // Claims runs of files and reads them at `folderFd`, until none is left
  // or the reading is stopped: run by each of the head readers taking part,
  // `worker` its number. All the workers read a listing's first runs, the
  // pane's first thousand lines; after them only four read on, as fast as
  // the pane takes the lines in, where more would only spend processor
  // time queueing for the file system.
  void Work(int folderFd, unsigned worker) {
    constexpr unsigned kEagerRuns = 64, kSteadyWorkers = 4;
    for (;;) {
      if (worker >= kSteadyWorkers && claimed_.load() >= kEagerRuns) return;
      const unsigned run = claimed_.fetch_add(1);
      if (size_t{run} * kRunFiles >= names_.size()) return;
      // Room: every file of the run kRuns before this one has been asked for.
      for (unsigned asked; !stopping_.load() && run >= (asked = asked_.load(std::memory_order_acquire)) + kRuns;)
        asked_.wait(asked);
      if (stopping_.load()) return;
      ReadRun(run, folderFd);
    }
  }

 private:
  enum State : unsigned char { kRead, kRefused, kLeft };
  struct File {
    size_t got = 0;
    bool atEnd = false;
    int error = 0;
    State state = kLeft;
  };
  struct Run {
    std::atomic<unsigned> read{0};
  };

  char *Head(size_t index) { return heads_.data() + index % kSlots * bytes_; }

  // Reads the files of `run` at `folderFd`, and tells.
  void ReadRun(unsigned run, int folderFd) {
    const size_t first = size_t{run} * kRunFiles, end = std::min(first + kRunFiles, names_.size());
    for (size_t index = first; index < end; index++) {
      File &file = files_[index % kSlots];
      file.state = kLeft;
      if (!ahead_[index]) continue;
      const std::string &hostName = hostNames_[index].empty() ? names_[index] : hostNames_[index];
      int fd = OpenRegularAt(folderFd, hostName.c_str());
      if (fd < 0) {
        // Out of descriptors, the file is left to the asking, which makes
        // room first.
        file.state = OutOfDescriptors(errno) ? kLeft : kRefused;
        continue;
      }
      TReadStream opened;
      opened.fd = fd;
      file.got = ReadFile(&opened, Head(index), bytes_);
      file.atEnd = opened.atEnd;
      file.error = opened.error;
      file.state = kRead;
      close(fd);
    }
    runs_[run % kRuns].read.store(run + 1, std::memory_order_release);
    runs_[run % kRuns].read.notify_all();
  }

  // Waits until `run` has been read. The asking thread does not wait for
  // the workers to come to a run: while its run is not read, it reads the
  // next run that no worker has claimed (within the room), so that it
  // reads on as fast as on asking where the workers are slow to be
  // scheduled.
  void WaitForRun(unsigned run) {
    std::atomic<unsigned> &read = runs_[run % kRuns].read;  // the run's number + 1 once read
    while (read.load(std::memory_order_acquire) != run + 1) {
      unsigned claim = claimed_.load();
      if (size_t{claim} * kRunFiles >= names_.size() || claim >= asked_.load() + kRuns) break;
      if (claimed_.compare_exchange_weak(claim, claim + 1)) ReadRun(claim, folderFd_);
    }
    WaitUntil(read, run + 1);
  }

  // Waits for `value`, spinning first: a worker reads a run in well under a
  // millisecond, and a processor that has gone to sleep takes a good part
  // of that to be woken again. Past the spin, the thread sleeps.
  static void WaitUntil(const std::atomic<unsigned> &atom, unsigned value) {
    constexpr auto kSpin = std::chrono::milliseconds(1);
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (unsigned pauses = 1;; pauses++) {
      if (atom.load(std::memory_order_acquire) == value) return;
      if (pauses % 64 == 0 && std::chrono::steady_clock::now() > until) break;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    for (unsigned seen; (seen = atom.load(std::memory_order_acquire)) != value;) atom.wait(seen);
  }

  HeadReaders &readers_;
  int folderFd_;
  std::string folder_;
  std::vector<std::string> names_, hostNames_;
  std::vector<bool> ahead_;
  size_t bytes_;
  const unsigned sharedWorkers_;
  std::atomic<unsigned> sharedTaken_{0};
  std::vector<char> heads_;
  std::vector<File> files_;
  std::vector<Run> runs_;
  std::atomic<unsigned> claimed_{0}, asked_{0};  // runs claimed by the workers, runs all asked for
  std::atomic<bool> stopping_{false};
  unsigned next_ = 0;  // the asking thread's own: the next file asked for
};

void HeadReaders::Serve(unsigned worker) {
  const bool ownTable = OwnTable();
  unsigned seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  ready_++;
  idle_.notify_all();
  for (;;) {
    wake_.wait(lock, [&] { return generation_ != seen; });
    seen = generation_;
    HeadsAhead *job = job_;
    if (!job) continue;
    const bool first = working_++ == 0;
    lock.unlock();
    if (first) wake_.notify_all();
    // A worker that cannot take the folder leaves the job to the others and
    // the asking thread.
    int folderFd = ownTable ? pidfd_getfd(processFd_, job->FolderFd(), 0) : job->FolderFd();
    if (folderFd >= 0 && (ownTable || job->TakeSharedWorker())) job->Work(folderFd, worker);
    if (ownTable && folderFd >= 0) close(folderFd);
    lock.lock();
    if (--working_ == 0) idle_.notify_all();
  }
}

std::unique_ptr<HeadsAhead> headsAhead;

// How many more descriptors the process may open: its limit (RLIMIT_NOFILE)
// less those open now; 0 when that cannot be told.
unsigned FreeDescriptors() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  DIR *dir = opendir("/proc/self/fd");
  if (!dir) return 0;
  unsigned open = 0;
  while (const dirent *entry = readdir(dir))
    if (entry->d_name[0] != '.') open++;
  closedir(dir);
  open = open > 0 ? open - 1 : 0;  // the listing's own descriptor
  rlim_t room = limit.rlim_cur > open ? limit.rlim_cur - open : 0;
  return static_cast<unsigned>(std::min<rlim_t>(room, UINT_MAX));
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
  headsAhead.reset();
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

unsigned FailedReads() { return failedReads; }

int LastReadError() { return lastReadError; }

bool DescriptorsRefused() { return descriptorsRefused; }

void ReleaseOpenFolder() { LetGoOfKeptDescriptors(); }

int OpenRegularFile(const std::string &winPath) {
  int fd = OpenMakingRoom(winPath);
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
  constexpr size_t kFewestFiles = 32;  // fewer are read sooner than the workers wake
  headsAhead.reset();
  if (names.size() < kFewestFiles || names.size() > UINT32_MAX) return;
  if (!IsAbsoluteFolder(winFolder) || cp932::LastSeparator(winFolder) != winFolder.size() - 1) return;
  const OpenFolder *open = FolderOf(winFolder);
  if (!open) return;
  // Only names that open in the folder itself are read ahead, as they would
  // open on asking: a name with a separator of its own names another
  // folder. The folder ends in a separator, so a name's characters begin
  // where it does.
  const std::string hostFolder = open->hostPath;
  std::vector<std::string> hostNames(names.size());
  std::vector<bool> ahead(names.size());
  bool any = false;
  std::string hostName;
  for (size_t i = 0; i < names.size(); i++) {
    const std::string &name = names[i];
    if (!IsEntryName(name) || cp932::LastSeparator(name) != std::string::npos ||
        !platform::HostNameOf(hostFolder, name, hostName))
      continue;
    if (hostName != name) hostNames[i] = hostName;
    ahead[i] = any = true;
  }
  // Looking the names up may have read the folder's names afresh, and so
  // the folder is opened again, as the first file asked for would.
  if (!any || !(open = FolderOf(winFolder))) return;
  // Reading ahead takes descriptors of the process's table: the folder's
  // copy, the workers' way to the process (once), and one for each worker
  // that reads in that table. The views' own opens keep their room.
  constexpr unsigned kKeptForViews = 16, kTaken = 2;
  unsigned room = FreeDescriptors();
  if (room < kKeptForViews + kTaken) return;
  HeadReaders *readers = HeadReaders::Workers();
  if (!readers) return;
  int fd = fcntl(open->fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return;
  headsAhead = std::make_unique<HeadsAhead>(*readers, fd, winFolder, std::move(names), std::move(hostNames),
                                            std::move(ahead), bytes, room - kKeptForViews - kTaken);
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
