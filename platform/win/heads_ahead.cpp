// Heads read ahead: the one-line listing's files opened and read, each for
// its head, by worker threads kept for it, in the order the listing will
// ask for them.
#include "platform/win/heads_ahead.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

// glibc 2.36 declares these without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/host/threads.h"
#include "platform/text/cp932.h"
#include "platform/win/name_registry.h"
#include "stream_internals.h"

using namespace platform::streams;

namespace {

class HeadsJob;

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
class HeadWorkers {
 public:
  // Starts up to `count` workers (fewer where the system refuses more
  // threads: the asking thread reads what no worker does), and returns once
  // each has its table.
  explicit HeadWorkers(unsigned count) : processFd_(OpenOwnPidfd()) {
    unsigned started = 0;
    for (std::thread worker; started < count && platform::StartThread(worker, [this, started] { Serve(started); });
         started++)
      worker.detach();
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [&] { return ready_ == started; });
  }
  // Only ever destroyed when no worker started.
  ~HeadWorkers() {
    if (processFd_ >= 0) close(processFd_);
  }

  // Gives the workers `job`. One worker is woken, and it wakes the others:
  // waking them all would hold up the asking thread for a good part of what
  // the first batch takes to read.
  void Start(HeadsJob *job) {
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
  // first four read on past a listing's first batches (HeadsJob::Work).
  static HeadWorkers *Workers() {
    static HeadWorkers *workers = []() -> HeadWorkers * {
      const unsigned count = std::min(platform::ThreadsBeside(), 8u);
      if (count == 0) return nullptr;
      // Never destroyed: its threads wait on it until the process ends.
      auto *readers = new HeadWorkers(count);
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
  HeadsJob *job_ = nullptr;
  unsigned ready_ = 0, generation_ = 0, working_ = 0;
};

// The heads of files of one folder, read by the head readers (and the
// asking thread, while it would wait) in the order they will be asked for,
// a bounded number of files ahead of the asking. Each reader takes a batch of
// files at a time, so that the asking waits (and is woken) once a batch, not
// once a file. Each file is opened at a descriptor of the folder that the
// listing opened, with the same calls as when it is opened on asking; what
// is asked next is taken in turn.
class HeadsJob {
 public:
  static constexpr unsigned kBatchFiles = 16;
  static constexpr unsigned kBatches = 32;                    // batches read and not yet all asked for, at most
  static constexpr unsigned kSlots = kBatches * kBatchFiles;  // a file's slot: its index modulo kSlots

  // The files `folder` + names[i], of host names hostNames[i], or the same
  // as shown where that is empty; those not `ahead` are opened when they are
  // asked for.
  // Workers that read in the process's descriptor table beyond
  // `sharedWorkers` leave the job to the others.
  HeadsJob(HeadWorkers &readers, int folderFd, std::string folder, std::vector<std::string> names,
           std::vector<std::string> hostNames, std::vector<bool> ahead, size_t bytes, unsigned sharedWorkers)
      : readers_(readers),
        folderFd_(folderFd),
        folder_(std::move(folder)),
        names_(std::move(names)),
        hostNames_(std::move(hostNames)),
        ahead_(std::move(ahead)),
        bytes_(bytes),
        sharedWorkers_(sharedWorkers),
        heads_(kSlots * bytes),
        files_(kSlots),
        batches_(kBatches) {
    readers_.Start(this);
  }

  ~HeadsJob() {
    stopping_.store(true);
    asked_.fetch_add(kBatches);  // wakes the workers waiting for room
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

  // The next file's stream, holding its head, or null with `refused` (and
  // errno the open's error) when it did not open; `readAhead` false when it
  // was left to be opened now.
  TReadStream *TakeNext(bool &readAhead, bool &refused) {
    const unsigned index = next_++, batch = index / kBatchFiles;
    WaitForBatch(batch);
    const File &file = files_[index % kSlots];
    readAhead = file.state != kLeft, refused = file.state == kRefused;
    if (refused) errno = file.error;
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
    if (next_ % kBatchFiles == 0 || Done()) {  // the batch is all taken: its room is free
      asked_.store(batch + 1, std::memory_order_release);
      asked_.notify_all();
    }
    return stream;
  }

  // The folder's descriptor in the process's table.
  int FolderFd() const { return folderFd_; }

  // Whether one more worker that reads in the process's descriptor table
  // may take part; each holds one descriptor there while it reads.
  bool TakeSharedWorker() { return sharedTaken_.fetch_add(1) < sharedWorkers_; }

  // Claims batches of files and reads them at `folderFd`, until none is left
  // or the reading is stopped: run by each of the head readers taking part,
  // `worker` its number. All the workers read a listing's first batches, the
  // pane's first thousand lines; after them only four read on, as fast as
  // the pane takes the lines in, where more would only spend processor
  // time queueing for the file system.
  void Work(int folderFd, unsigned worker) {
    constexpr unsigned kEagerBatches = 64, kSteadyWorkers = 4;
    for (;;) {
      if (worker >= kSteadyWorkers && claimed_.load() >= kEagerBatches) return;
      const unsigned batch = claimed_.fetch_add(1);
      if (size_t{batch} * kBatchFiles >= names_.size()) return;
      // Room: every file of the batch kBatches before this one has been asked for.
      for (unsigned asked; !stopping_.load() && batch >= (asked = asked_.load(std::memory_order_acquire)) + kBatches;)
        asked_.wait(asked);
      if (stopping_.load()) return;
      ReadBatch(batch, folderFd);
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
  struct Batch {
    std::atomic<unsigned> read{0};
  };

  char *Head(size_t index) { return heads_.data() + index % kSlots * bytes_; }

  // Reads the files of `batch` at `folderFd`, and tells.
  void ReadBatch(unsigned batch, int folderFd) {
    const size_t first = size_t{batch} * kBatchFiles, end = std::min(first + kBatchFiles, names_.size());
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
        file.error = errno;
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
    batches_[batch % kBatches].read.store(batch + 1, std::memory_order_release);
    batches_[batch % kBatches].read.notify_all();
  }

  // Waits until `batch` has been read. The asking thread does not wait for
  // the workers to come to a batch: while its batch is not read, it reads the
  // next batch that no worker has claimed (within the room), so that it
  // reads on as fast as on asking where the workers are slow to be
  // scheduled.
  void WaitForBatch(unsigned batch) {
    std::atomic<unsigned> &read = batches_[batch % kBatches].read;  // the batch's number + 1 once read
    while (read.load(std::memory_order_acquire) != batch + 1) {
      unsigned claim = claimed_.load();
      if (size_t{claim} * kBatchFiles >= names_.size() || claim >= asked_.load() + kBatches) break;
      if (claimed_.compare_exchange_weak(claim, claim + 1)) ReadBatch(claim, folderFd_);
    }
    WaitUntil(read, batch + 1);
  }

  // Waits for `value`, spinning first: a worker reads a batch in well under a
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

  HeadWorkers &readers_;
  int folderFd_;
  std::string folder_;
  std::vector<std::string> names_, hostNames_;
  std::vector<bool> ahead_;
  size_t bytes_;
  const unsigned sharedWorkers_;
  std::atomic<unsigned> sharedTaken_{0};
  std::vector<char> heads_;
  std::vector<File> files_;
  std::vector<Batch> batches_;
  std::atomic<unsigned> claimed_{0}, asked_{0};  // batches claimed by the workers, batches all asked for
  std::atomic<bool> stopping_{false};
  unsigned next_ = 0;  // the asking thread's own: the next file asked for
};

void HeadWorkers::Serve(unsigned worker) {
  const bool ownTable = OwnTable();
  unsigned seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  ready_++;
  idle_.notify_all();
  for (;;) {
    wake_.wait(lock, [&] { return generation_ != seen; });
    seen = generation_;
    HeadsJob *job = job_;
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

std::unique_ptr<HeadsJob> currentJob;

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

}  // namespace

namespace platform::streams {

bool TakeHeadReadAhead(const std::string &winPath, TReadStream *&stream, bool &refused) {
  if (!currentJob) return false;
  if (!currentJob->IsNext(winPath)) {
    currentJob.reset();
    return false;
  }
  bool readAhead = false;
  stream = currentJob->TakeNext(readAhead, refused);
  const int error = errno;  // a refused open's, kept past the job's end
  if (currentJob->Done()) currentJob.reset();
  errno = error;
  return readAhead;
}

void EndReadingAhead() { currentJob.reset(); }

}  // namespace platform::streams

namespace platform {

void ReadHeadsAhead(const std::string &winFolder, std::vector<std::string> names, size_t bytes) {
  constexpr size_t kFewestFiles = 32;  // fewer are read sooner than the workers wake
  currentJob.reset();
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
  HeadWorkers *readers = HeadWorkers::Workers();
  if (!readers) return;
  int fd = fcntl(open->fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return;
  currentJob = std::make_unique<HeadsJob>(*readers, fd, winFolder, std::move(names), std::move(hostNames),
                                          std::move(ahead), bytes, room - kKeptForViews - kTaken);
}

}  // namespace platform
