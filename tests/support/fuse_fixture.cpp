#include "tests/support/fuse_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <thread>

#include "tests/support/test_support.h"

extern char **environ;

namespace testing_support {

namespace {

using Clock = std::chrono::steady_clock;

const std::string kScript = SourceDir() + "/tests/support/fuse/fixture_fs.py";
// The system's Python, which python3-fuse belongs to.
const char kPython[] = "/usr/bin/python3";
// The script's exit status for "FUSE cannot be used here".
constexpr int kSkipStatus = 77;
// Generous: the script starts in a fraction of a second, but a loaded
// machine running every suite at once can take far longer.
constexpr auto kMountTimeout = std::chrono::seconds(30);
constexpr auto kEndTimeout = std::chrono::seconds(5);
constexpr auto kPollStep = std::chrono::milliseconds(2);

// The first of the paths that exists, or "".
std::string FirstExisting(std::initializer_list<const char *> paths) {
  for (const char *path : paths)
    if (access(path, F_OK) == 0) return path;
  return "";
}

std::string Fusermount() {
  return FirstExisting({"/usr/bin/fusermount3", "/bin/fusermount3", "/usr/bin/fusermount", "/bin/fusermount"});
}

// A field of /proc/self/mountinfo with its octal escapes ("\040" for a
// space) undone.
std::string Unescape(const std::string &field) {
  std::string out;
  for (size_t i = 0; i < field.size(); i++) {
    bool escape = field[i] == '\\' && i + 3 < field.size();
    for (size_t k = i + 1; escape && k <= i + 3; k++) escape = field[k] >= '0' && field[k] <= '7';
    if (escape) {
      out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// Starts argv with standard input from /dev/null and standard output and
// error appended to `log`, holding no other descriptor of this process;
// its process id, or -1.
pid_t Spawn(const std::vector<std::string> &argv, const std::string &log) {
  std::vector<char *> args;
  for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = -1;
  int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : pid;
}

// Waits up to `limit` for `pid` to end; its wait status, or -1 while it runs.
int WaitFor(pid_t pid, Clock::duration limit) {
  auto end = Clock::now() + limit;
  for (;;) {
    int status = 0;
    pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid || (got < 0 && errno != EINTR)) return got == pid ? status : 0;
    if (Clock::now() >= end) return -1;
    std::this_thread::sleep_for(kPollStep);
  }
}

// Runs argv to its end (output to `log`); whether it exited with 0.
bool Run(const std::vector<std::string> &argv, const std::string &log) {
  pid_t pid = Spawn(argv, log);
  if (pid < 0) return false;
  int status = WaitFor(pid, kEndTimeout);
  if (status == -1) kill(pid, SIGKILL), waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// How a wait status reads in a message.
std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
  return "wait status " + std::to_string(status);
}

// The script's options for the faults.
std::vector<std::string> FaultArguments(const FuseFaults &faults) {
  std::vector<std::string> args;
  if (faults.eioAfter >= 0) args.push_back("--eio-after=" + std::to_string(faults.eioAfter));
  for (const std::string &glob : faults.eioFiles) args.push_back("--eio-files=" + glob);
  for (const std::string &glob : faults.eioFolders) args.push_back("--eio-folders=" + glob);
  if (faults.foldersFailAtOpen) args.push_back("--folder-fails-at=open");
  for (const std::string &glob : faults.eioOpens) args.push_back("--eio-opens=" + glob);
  if (faults.delayMs > 0) args.push_back("--delay-ms=" + std::to_string(faults.delayMs));
  return args;
}

}  // namespace

bool IsMountPoint(const std::string &path) {
  std::ifstream table("/proc/self/mountinfo");
  std::string line;
  while (std::getline(table, line)) {
    // id, parent id, device, root, then the mount point.
    std::istringstream fields(line);
    std::string field;
    for (int i = 0; i < 5 && fields >> field; i++) {
    }
    if (Unescape(field) == path) return true;
  }
  return false;
}

std::string FuseFixture::WhyUnavailable() {
  if (access("/dev/fuse", F_OK) != 0) return "there is no /dev/fuse";
  if (access("/dev/fuse", R_OK | W_OK) != 0)
    return "user " + std::to_string(getuid()) + " may not open /dev/fuse: " + strerror(errno);
  std::string fusermount = Fusermount();
  if (fusermount.empty()) return "there is no fusermount3 (Debian package fuse3)";
  struct stat info {};
  bool setuidRoot = stat(fusermount.c_str(), &info) == 0 && (info.st_mode & S_ISUID) && info.st_uid == 0;
  if (geteuid() != 0 && !setuidRoot) return fusermount + " is not setuid root, which a user's mount needs";
  if (access(kPython, X_OK) != 0) return std::string("there is no ") + kPython;
  return "";
}

FuseFixture::FuseFixture(const std::string &source, const FuseFaults &faults) {
  skipReason_ = WhyUnavailable();
  if (!skipReason_.empty()) return;
  char pattern[] = "/tmp/peramiru-fuse-XXXXXX";
  char real[PATH_MAX];
  if (!mkdtemp(pattern) || !realpath(pattern, real)) {
    ADD_FAILURE() << "no folder for the mount point: " << strerror(errno);
    skipReason_ = "no mount point";
    return;
  }
  folder_ = real, mountPoint_ = folder_ + "/mnt", logPath_ = folder_ + "/log";
  mkdir(mountPoint_.c_str(), 0700);
  std::vector<std::string> args = {kPython, "-I", kScript, source, mountPoint_, "-f", "--exit-with-parent"};
  for (const std::string &arg : FaultArguments(faults)) args.push_back(arg);
  Mount(args);
}

// Starts the script and waits for its mount, or for its end: status 77 is
// FUSE refused here (a skip), any other end or the time-out a failure.
void FuseFixture::Mount(const std::vector<std::string> &args) {
  server_ = Spawn(args, logPath_);
  if (server_ < 0) {
    ADD_FAILURE() << "could not start " << kPython << ": " << strerror(errno);
    skipReason_ = "the fixture did not start";
    return;
  }
  auto end = Clock::now() + kMountTimeout;
  while (!IsMountPoint(mountPoint_)) {
    int status = WaitFor(server_, Clock::duration::zero());
    if (status != -1) {
      server_ = -1;
      skipReason_ = "FUSE cannot be used here: " + Log();
      if (!WIFEXITED(status) || WEXITSTATUS(status) != kSkipStatus)
        ADD_FAILURE() << "fixture_fs.py ended before mounting, " << DescribeStatus(status) << ":\n" << Log();
      return;
    }
    if (Clock::now() >= end) {
      ADD_FAILURE() << "fixture_fs.py did not mount within " << kMountTimeout.count() << " s:\n" << Log();
      skipReason_ = "the fixture did not mount";
      return;
    }
    std::this_thread::sleep_for(kPollStep);
  }
  mounted_ = true;
}

FuseFixture::~FuseFixture() {
  Unmount();
  EndServer();
  if (folder_.empty()) return;
  // Never anything recursive here: the mount point could still hold the
  // mirror of the source.
  rmdir(mountPoint_.c_str());
  unlink(logPath_.c_str());
  rmdir(folder_.c_str());
}

// Unmounts, lazily where the mount is busy (a file still open below it).
void FuseFixture::Unmount() {
  if (mountPoint_.empty() || !IsMountPoint(mountPoint_)) return;
  std::string fusermount = Fusermount();
  if (!Run({fusermount, "-u", "-q", mountPoint_}, logPath_)) {
    Run({fusermount, "-u", "-z", "-q", mountPoint_}, logPath_);
    // Detached, the mirror would go on serving the files left open, and
    // the script would not end by itself.
    if (server_ >= 0) kill(server_, SIGTERM);
  }
  if (IsMountPoint(mountPoint_)) ADD_FAILURE() << "could not unmount " << mountPoint_ << ":\n" << Log();
}

// Waits for the script to end once unmounted; ends it where it does not.
void FuseFixture::EndServer() {
  if (server_ < 0) return;
  int status = WaitFor(server_, kEndTimeout);
  if (status == -1) {
    // Its handler of SIGTERM unmounts too.
    kill(server_, SIGTERM);
    if (WaitFor(server_, kEndTimeout) == -1) kill(server_, SIGKILL), waitpid(server_, &status, 0);
  }
  server_ = -1;
}

std::string FuseFixture::Log() const {
  std::ifstream in(logPath_);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace testing_support
