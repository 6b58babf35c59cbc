// Heads read ahead: the one-line listing's files opened and read, each for
// its head, by worker threads kept for it, in the order the listing will
// ask for them.
#include "platform/files/heads_ahead.h"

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
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/host/descriptors.h"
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
// The workers are as many as the processors (less the asking thread's,
// eight at most): the files of the page cache are read as fast as the
// processors make system calls. Where opens and reads wait on a slow
// medium, a job takes on helpers, threads started for it that end with it
// or once the medium answers at once, up to as many readers in all as there
// are batches of room (platform::WaitingThreadsBeside).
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

  // The workers started, each taking part in every job.
  unsigned Ready() const { return ready_; }

  // Starts up to `count` helpers for `job`, while it is the current one;
  // returns how many it started. `ownTable`: whether the calling thread
  // reads in a descriptor table of its own, which a new thread shares until
  // it has its own.
  unsigned Help(HeadsJob *job, unsigned count, bool ownTable);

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
  // read the page cache no faster), none on one processor, where only
  // helpers read; null where no thread may run beside or the system refused
  // every worker. Only the first four read on past a listing's first
  // batches (HeadsJob::Work).
  static HeadWorkers *Workers() {
    static HeadWorkers *workers = []() -> HeadWorkers * {
      const unsigned count = std::min(platform::ThreadsBeside(), 8u);
      if (platform::WaitingThreadsBeside(1) == 0) return nullptr;
      // Never destroyed: its threads wait on it until the process ends.
      auto *readers = new HeadWorkers(count);
      if (count == 0 || readers->ready_ > 0) return readers;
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
  // A helper of `job`, started by a thread that reads in a table of its own
  // or not (`creatorOwnTable`).
  void Assist(HeadsJob *job, bool creatorOwnTable);
  // Reads in `job` at a descriptor of its folder, in the thread's own table
  // or in the process's; a worker that cannot take the folder leaves the
  // job to the others and the asking thread.
  // Returns whether it read.
  bool TakePart(HeadsJob *job, bool ownTable, unsigned worker, bool helper);
  // One reader fewer in the current job.
  void Left();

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
  // `sharedWorkers` leave the job to the others; helpers are taken on while
  // the readers are fewer than `mostReaders`.
  HeadsJob(HeadWorkers &readers, int folderFd, std::string folder, std::vector<std::string> names,
           std::vector<std::string> hostNames, std::vector<bool> ahead, size_t bytes, unsigned sharedWorkers,
           unsigned mostReaders)
      : readers_(readers),
        folderFd_(folderFd),
        folder_(std::move(folder)),
        names_(std::move(names)),
        hostNames_(std::move(hostNames)),
        ahead_(std::move(ahead)),
        bytes_(bytes),
        sharedWorkers_(sharedWorkers),
        mostReaders_(mostReaders),
        workers_(readers.Ready()),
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
  // `worker` its number, and by the helpers. All the workers read a
  // listing's first batches, the pane's first thousand lines; after them
  // only four read on, as fast as the pane takes the lines in, where more
  // would only spend processor time queueing for the file system. Where
  // the files keep the readers waiting, all read on, more are taken on, and
  // each first takes files not yet claimed of the batches under way, the
  // earliest first; a helper leaves after a batch that kept it waiting no
  // longer.
  void Work(int folderFd, unsigned worker, bool helper, bool ownTable) {
    constexpr unsigned kEagerBatches = 64, kSteadyWorkers = 4;
    bool waited = false, first = true;
    for (;; first = false) {
      if (waiting_.load() && JoinBatches(folderFd, ownTable, waited)) continue;
      if (!waited && (helper ? !first : worker >= kSteadyWorkers && claimed_.load() >= kEagerBatches)) return;
      const unsigned batch = claimed_.fetch_add(1);
      if (size_t{batch} * kBatchFiles >= names_.size()) return;
      // Room: every file of the batch kBatches before this one has been asked for.
      for (unsigned asked; !stopping_.load() && batch >= (asked = asked_.load(std::memory_order_acquire)) + kBatches;)
        asked_.wait(asked);
      if (stopping_.load()) return;
      OpenBatch(batch);
      ReadFiles(batch, folderFd, ownTable, waited, true);
    }
  }

  // A helper of the job has ended.
  void HelperLeft() { helpers_.fetch_sub(1); }

 private:
  enum State : unsigned char { kRead, kRefused, kLeft };
  struct File {
    size_t got = 0;
    bool atEnd = false;
    int error = 0;
    State state = kLeft;
  };
  // A batch's files are claimed one at a time, by the reader that claimed
  // the batch and by any that joins it; the one that reads its last file
  // tells. Each batch on a cache line of its own: the readers of the
  // batches one after another do not take the line from each other at
  // every file.
  struct alignas(64) Batch {
    std::atomic<unsigned> read{0};      // the batch's number + 1 once all its files are read
    std::atomic<uint64_t> claims{0};    // the batch's number + 1 << 32 | how many of its files are claimed
    std::atomic<unsigned> finished{0};  // how many of its files are read
  };

  char *Head(size_t index) { return heads_.data() + index % kSlots * bytes_; }
  unsigned FilesOf(unsigned batch) const {
    return static_cast<unsigned>(std::min<size_t>(kBatchFiles, names_.size() - size_t{batch} * kBatchFiles));
  }

  // Makes the slot of `batch`, claimed and within the room, its own.
  void OpenBatch(unsigned batch) {
    Batch &slot = batches_[batch % kBatches];
    slot.finished.store(0, std::memory_order_relaxed);
    slot.claims.store(uint64_t{batch + 1} << 32, std::memory_order_release);
  }

  // Claims and reads files of `batch`, opened, at `folderFd` until all are
  // claimed: all at once where no reader has waited for the files (`whole`
  // and the job not waiting), else one at a time, so that others may join;
  // `leave`: until the job waits, the rest left to others. Returns how many
  // it read. `waited`, where it timed one: whether the
  // first it opened kept the thread waiting (asleep for the file system,
  // not for a processor); then the job waits, and takes on helpers. Until
  // a reader has waited, only every eighth batch is timed, from the first:
  // the page cache is read without asking the time.
  unsigned ReadFiles(unsigned batch, int folderFd, bool ownTable, bool &waited, bool whole = false,
                     bool leave = false) {
    constexpr unsigned kTimedEvery = 8;
    Batch &slot = batches_[batch % kBatches];
    const unsigned files = FilesOf(batch);
    const bool waiting = waiting_.load(std::memory_order_relaxed);
    const unsigned each = whole && !waiting ? files : 1;
    unsigned taken = 0;
    bool timed = batch % kTimedEvery != 0 && !waiting;
    for (uint64_t claims = slot.claims.load(std::memory_order_acquire);;) {
      const unsigned from = static_cast<unsigned>(claims & 0xFFFFFFFF), to = std::min(from + each, files);
      if (claims >> 32 != batch + 1 || from >= files || stopping_.load(std::memory_order_relaxed)) break;
      if (!slot.claims.compare_exchange_weak(claims, claims + (to - from), std::memory_order_acq_rel)) continue;
      for (unsigned file = from; file < to; file++) {
        const size_t index = size_t{batch} * kBatchFiles + file;
        const bool timing = !timed && ahead_[index];
        timed = timed || timing;
        ReadFile(index, folderFd, timing ? &waited : nullptr, ownTable);
      }
      taken += to - from;
      if (slot.finished.fetch_add(to - from, std::memory_order_acq_rel) + (to - from) == files) {
        slot.read.store(batch + 1, std::memory_order_release);
        slot.read.notify_all();
      }
      if (leave && waiting_.load()) break;
      claims = slot.claims.load(std::memory_order_acquire);
    }
    return taken;
  }

  // Reads the head of the file `index` at `folderFd` into its slot. With
  // `waited`, tells there whether the open kept the thread waiting, and
  // then takes on helpers before reading.
  void ReadFile(size_t index, int folderFd, bool *waited, bool ownTable) {
    File &file = files_[index % kSlots];
    file.state = kLeft;
    if (!ahead_[index]) return;
    const std::string &hostName = hostNames_[index].empty() ? names_[index] : hostNames_[index];
    std::optional<WaitClock> clock;
    if (waited) clock.emplace();
    const int fd = OpenRegularAt(folderFd, hostName.c_str()), openError = errno;
    if (clock && (*waited = clock->Waited())) {
      waiting_.store(true);
      TakeOnHelpers(ownTable);
    }
    if (fd < 0) {
      // Out of descriptors, the file is left to the asking, which makes
      // room first.
      file.state = OutOfDescriptors(openError) ? kLeft : kRefused;
      file.error = openError;
      return;
    }
    TReadStream opened;
    opened.fd = fd;
    file.got = platform::streams::ReadFile(&opened, Head(index), bytes_);
    file.atEnd = opened.atEnd;
    file.error = opened.error;
    file.state = kRead;
    close(fd);
  }

  // Reads files not yet claimed of the batches under way, of the earliest
  // that has any; false where none has.
  bool JoinBatches(int folderFd, bool ownTable, bool &waited) {
    const unsigned claimed = claimed_.load();
    for (unsigned batch = asked_.load(std::memory_order_acquire); batch < claimed && !stopping_.load(); batch++)
      if (ReadFiles(batch, folderFd, ownTable, waited) > 0) return true;
    return false;
  }

  // Whether the calling thread slept for the system since it was made (a
  // voluntary switch, as a read from a slow medium makes, and unlike a
  // processor taken by another thread) over a time that shows a medium
  // slower than the page cache.
  class WaitClock {
   public:
    WaitClock() : start_(std::chrono::steady_clock::now()), switches_(VoluntarySwitches()) {}
    bool Waited() const {
      constexpr auto kSlow = std::chrono::microseconds(100);
      return std::chrono::steady_clock::now() - start_ >= kSlow && VoluntarySwitches() > switches_;
    }

   private:
    static long VoluntarySwitches() {
      struct rusage usage;
      return getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_nvcsw : 0;
    }
    std::chrono::steady_clock::time_point start_;
    long switches_;
  };

  // Doubles the readers taking part, up to the most and to as many as there
  // are batches left to claim; the calling thread reads in a table of its
  // own or not (`ownTable`).
  void TakeOnHelpers(bool ownTable) {
    const size_t batches = (names_.size() + kBatchFiles - 1) / kBatchFiles;
    const size_t batchesLeft = batches - std::min<size_t>(claimed_.load(), batches);
    unsigned helpers = helpers_.load();
    for (;;) {
      const unsigned readers = workers_ + helpers;
      const unsigned wanted =
          static_cast<unsigned>(std::min<size_t>({mostReaders_, std::max(2 * readers, 2u), readers + batchesLeft}));
      if (wanted <= readers) return;
      if (helpers_.compare_exchange_weak(helpers, helpers + (wanted - readers))) {
        const unsigned asked = wanted - readers, started = readers_.Help(this, asked, ownTable);
        helpers_.fetch_sub(asked - started);
        return;
      }
    }
  }

  // Waits until `batch` has been read. The asking thread does not wait for
  // the workers to come to a batch: while its batch is not read, it reads the
  // next batch that no worker has claimed (within the room), so that it
  // reads on as fast as on asking where the workers are slow to be
  // scheduled. Where the files keep the readers waiting, it reads only the
  // files of its own batch that no reader has claimed, one at a time.
  void WaitForBatch(unsigned batch) {
    std::atomic<unsigned> &read = batches_[batch % kBatches].read;  // the batch's number + 1 once read
    bool waited = false;                                            // the asking thread reads in the process's table
    while (read.load(std::memory_order_acquire) != batch + 1) {
      unsigned claim = claimed_.load();
      if (waiting_.load()) {
        if (claim == batch && claimed_.compare_exchange_weak(claim, claim + 1)) OpenBatch(batch);
        if (ReadFiles(batch, folderFd_, false, waited) == 0) break;
        continue;
      }
      if (size_t{claim} * kBatchFiles >= names_.size() || claim >= asked_.load() + kBatches) break;
      if (claimed_.compare_exchange_weak(claim, claim + 1)) {
        OpenBatch(claim);
        ReadFiles(claim, folderFd_, false, waited, false, true);
      }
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
  const unsigned sharedWorkers_, mostReaders_, workers_;
  std::atomic<unsigned> sharedTaken_{0}, helpers_{0};
  std::vector<char> heads_;
  std::vector<File> files_;
  std::vector<Batch> batches_;
  std::atomic<unsigned> claimed_{0}, asked_{0};  // batches claimed by the workers, batches all asked for
  std::atomic<bool> stopping_{false};
  std::atomic<bool> waiting_{false};  // whether a reader has waited for the files
  unsigned next_ = 0;                 // the asking thread's own: the next file asked for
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
    TakePart(job, ownTable, worker, false);
    lock.lock();
    if (--working_ == 0) idle_.notify_all();
  }
}

bool HeadWorkers::TakePart(HeadsJob *job, bool ownTable, unsigned worker, bool helper) {
  int folderFd = ownTable ? pidfd_getfd(processFd_, job->FolderFd(), 0) : job->FolderFd();
  const bool reads = folderFd >= 0 && (ownTable || job->TakeSharedWorker());
  if (reads) job->Work(folderFd, worker, helper, ownTable);
  if (ownTable && folderFd >= 0) close(folderFd);
  return reads;
}

void HeadWorkers::Left() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (--working_ == 0) idle_.notify_all();
}

unsigned HeadWorkers::Help(HeadsJob *job, unsigned count, bool ownTable) {
  unsigned started = 0;
  for (; started < count; started++) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (job_ != job) break;
      working_++;
    }
    std::thread helper;
    if (!platform::StartThread(helper, [this, job, ownTable] { Assist(job, ownTable); })) {
      Left();
      break;
    }
    helper.detach();
  }
  return started;
}

void HeadWorkers::Assist(HeadsJob *job, bool creatorOwnTable) {
  // A thread shares its creator's table until it has its own: one that
  // cannot have its own reads in the process's only where its creator did.
  const bool ownTable = OwnTable();
  if (ownTable || !creatorOwnTable) TakePart(job, ownTable, 0, true);
  job->HelperLeft();
  Left();
}

std::unique_ptr<HeadsJob> currentJob;

// Heads given out from a reading ahead, and readings ahead dropped before
// their last file was asked for.
unsigned headsServedAhead = 0, readingsAheadDropped = 0;

// Ends the current reading ahead, if any: one whose last file was asked
// for has ended already, so this one is dropped.
void DropReadingAhead() {
  if (!currentJob) return;
  readingsAheadDropped++;
  currentJob.reset();
}

}  // namespace

namespace platform::streams {

bool TakeHeadReadAhead(const std::string &winPath, TReadStream *&stream, bool &refused) {
  if (!currentJob) return false;
  if (!currentJob->IsNext(winPath)) {
    DropReadingAhead();
    return false;
  }
  bool readAhead = false;
  stream = currentJob->TakeNext(readAhead, refused);
  const int error = errno;  // a refused open's, kept past the job's end
  if (readAhead) headsServedAhead++;
  if (currentJob->Done()) currentJob.reset();
  errno = error;
  return readAhead;
}

void EndReadingAhead() { DropReadingAhead(); }

}  // namespace platform::streams

namespace platform {

void ReadHeadsAhead(const std::string &winFolder, std::vector<std::string> names, size_t bytes) {
  constexpr size_t kFewestFiles = 32;  // fewer are read sooner than the workers wake
  DropReadingAhead();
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
  // Counted far enough for every reader there may be.
  constexpr unsigned kKeptForViews = 16, kTaken = 2, kMostCounted = kKeptForViews + kTaken + 64;
  unsigned room = platform::FreeDescriptors(kMostCounted);
  if (room < kKeptForViews + kTaken) return;
  HeadWorkers *readers = HeadWorkers::Workers();
  const unsigned mostReaders = platform::WaitingThreadsBeside(HeadsJob::kBatches);
  if (!readers || mostReaders == 0) return;
  int fd = fcntl(open->fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return;
  currentJob = std::make_unique<HeadsJob>(*readers, fd, winFolder, std::move(names), std::move(hostNames),
                                          std::move(ahead), bytes, room - kKeptForViews - kTaken, mostReaders);
}

unsigned HeadsServedAhead() { return headsServedAhead; }

unsigned ReadingsAheadDropped() { return readingsAheadDropped; }

}  // namespace platform
