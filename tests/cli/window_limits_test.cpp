// The window program under limits of open descriptors (prlimit --nofile, as
// `ulimit -n` sets it) and of threads (a pids limit of a cgroup), on Qt's
// offscreen platform and on X11 (an Xvfb of the test's own), where Qt takes
// more of both: at every limit it starts and paints, or it ends with exit
// status 1 and one line saying why; never a signal, never waiting for ever.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/cat_runner.h"
#include "tests/support/test_support.h"

using robustness::CatResult;
using robustness::RunProgram;
using testing_support::TempDir;

namespace {

const std::string kWindowProgram = testing_support::BinaryDir() + "/peramiru";

// An X server of the test's own (Xvfb, Debian package xvfb), on a display
// number it picks itself; not started where Xvfb is missing.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    const char *xvfb = "/usr/bin/Xvfb";
    if (access(xvfb, X_OK) != 0) return;
    int number[2];
    if (pipe(number) != 0) return;
    server_ = fork();
    if (server_ == 0) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0), dup2(null, 1), dup2(null, 2);
      close(number[0]);
      std::string fd = std::to_string(number[1]);
      execl(xvfb, xvfb, "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24", nullptr);
      _exit(127);
    }
    close(number[1]);
    // The server writes its display number once it takes connections.
    std::string got;
    pollfd ready{number[0], POLLIN, 0};
    char c;
    while (server_ > 0 && poll(&ready, 1, 30000) == 1 && read(number[0], &c, 1) == 1 && c != '\n') got += c;
    close(number[0]);
    if (!got.empty()) display_ = ":" + got;
  }
  ~VirtualDisplay() {
    if (server_ <= 0) return;
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
  }
  VirtualDisplay(const VirtualDisplay &) = delete;
  VirtualDisplay &operator=(const VirtualDisplay &) = delete;

  // "DISPLAY=:N", or empty where no server answers.
  std::string Setting() const { return display_.empty() ? "" : "DISPLAY=" + display_; }

 private:
  pid_t server_ = -1;
  std::string display_;
};

// A cgroup of its own with a pids limit, where this process may make one
// (root, the pids controller); removed at the end.
class PidsGroup {
 public:
  PidsGroup() {
    for (const char *parent : {"/sys/fs/cgroup/pids", "/sys/fs/cgroup"}) {
      if (access((std::string(parent) + "/cgroup.procs").c_str(), W_OK) != 0) continue;
      std::string group = std::string(parent) + "/peramiru-limits-" + std::to_string(getpid());
      if (mkdir(group.c_str(), 0755) == 0 && access((group + "/pids.max").c_str(), W_OK) == 0) {
        path_ = group;
        return;
      }
      rmdir(group.c_str());
    }
  }
  ~PidsGroup() {
    if (!path_.empty()) rmdir(path_.c_str());
  }
  PidsGroup(const PidsGroup &) = delete;
  PidsGroup &operator=(const PidsGroup &) = delete;

  bool made() const { return !path_.empty(); }
  void Limit(int pids) const { std::ofstream(path_ + "/pids.max") << pids << "\n"; }
  // The shell line that enters the group and then runs "$0" "$@".
  std::string Entering() const { return "echo $$ > " + path_ + "/cgroup.procs && exec \"$0\" \"$@\""; }

 private:
  std::string path_;
};

// The window over `folder` as drive C, ending itself after its first paint: its own
// session, without a session bus to reach (the bus is asked for all the
// same) and with a runtime folder, so that Qt has nothing to warn of.
class WindowLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.Write("readme.txt", "hello");
    folder.Write("\xe6\x97\xa5\xe6\x9c\xac.txt", "\x93\xfa\x96\x7b");  // 日本
    folder.Write("picture.bmp", testing_support::ReadFile(testing_support::FixturesDir() + "/views/pal1.bmp"));
    chmod(runtime.path().c_str(), 0700);
  }

  CatResult Run(const std::string &platform, const std::vector<std::string> &prefix, const std::string &startIn,
                std::vector<std::string> env = {}) {
    env.insert(env.end(), {"PERAMIRU_EXIT_ON_FIRST_PAINT=1", "XDG_RUNTIME_DIR=" + runtime.path(),
                           "DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime / "no-bus", "WAYLAND_DISPLAY"});
    if (platform == "offscreen") {
      env.insert(env.end(), {"QT_QPA_PLATFORM=offscreen", "DISPLAY"});
    } else {
      env.insert(env.end(), {"QT_QPA_PLATFORM=xcb", display.Setting()});
    }
    return RunProgram(kWindowProgram, {startIn}, folder.path(), folder.path(), prefix, env);
  }

  // The platforms the window is tried on: offscreen, and X11 where Xvfb runs.
  std::vector<std::string> Platforms() const {
    std::vector<std::string> platforms{"offscreen"};
    if (!display.Setting().empty()) platforms.push_back("xcb");
    return platforms;
  }

  TempDir folder, runtime;
  VirtualDisplay display;
};

// Either it painted, with nothing on stderr of a descriptor or a thread it
// did not get, or it said why it cannot start in one line of its own.
void ExpectStartedOrSaidWhy(const CatResult &r, const std::string &why) {
  EXPECT_FALSE(r.hung) << r.err;
  ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 1) << "exit " << r.exitCode << " (a signal: -1)\n" << r.err;
  if (r.exitCode == 0) {
    EXPECT_EQ(r.err.find("Too many open files"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Thread creation error"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("peramiru:"), std::string::npos) << r.err;
  } else {
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("peramiru: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(why), std::string::npos) << r.err;
  }
}

// Below the limit it says it needs, the window says so; from it on, it
// starts and paints.
TEST_F(WindowLimitsTest, UnderEveryDescriptorLimitStartsOrSaysHowManyItNeeds) {
  for (const std::string &platform : Platforms()) {
    SCOPED_TRACE(platform);
    auto nofile = [](int limit) {
      return std::vector<std::string>{"prlimit", "--nofile=" + std::to_string(limit), "--"};
    };
    CatResult fewest = Run(platform, nofile(4 + testing_support::kRuntimeDescriptors), folder.path());
    ASSERT_EQ(fewest.exitCode, 1) << fewest.err;
    const std::string kNeeds = "and the window needs ";
    size_t at = fewest.err.find(kNeeds);
    ASSERT_NE(at, std::string::npos) << fewest.err;
    const int needed = std::stoi(fewest.err.substr(at + kNeeds.size()));
    ASSERT_LE(needed, 64) << "the window asks for more descriptors than a limit of 64 gives";
    for (int limit : {4, 5, 6, 7, 8, 9, 16, needed - 1, needed, 64}) {
      // A sanitizer's runtime needs room of its own before the program runs.
      if (limit < needed - 1) limit += testing_support::kRuntimeDescriptors;
      SCOPED_TRACE(limit);
      CatResult r = Run(platform, nofile(limit), folder.path());
      ExpectStartedOrSaidWhy(r, "too few file descriptors: the limit of open files is " + std::to_string(limit));
      EXPECT_EQ(r.exitCode, limit < needed ? 1 : 0) << r.err;
    }
  }
  if (Platforms().size() == 1) GTEST_SKIP() << "no Xvfb here (Debian package xvfb): tried offscreen only";
}

// From none to a few threads beside the main one: the window starts or ends
// with one line, under whichever limit its toolkit's threads (the X
// connection's reader, the fill thread, the session bus's) meet, and the
// layer's own threads (the start folder read ahead, the rows' fonts
// fitted) take what is left. Needs root and the pids controller.
TEST_F(WindowLimitsTest, UnderEveryPidsLimitStartsOrSaysSoNeverWaits) {
  PidsGroup group;
  if (!group.made()) GTEST_SKIP() << "no cgroup with a pids limit to be made here";
  // A folder big enough to be read ahead on a thread of its own.
  for (int i = 0; i < 12000; i++) folder.Write("many/file" + std::to_string(i) + ".txt", "");
  const std::string many = folder / "many";
  // The leak checker of a sanitizer's runtime needs a thread of its own at
  // the end, which the limit refuses it.
  const std::vector<std::string> noLeakCheck = {"ASAN_OPTIONS=halt_on_error=1:detect_leaks=0"};
  for (const std::string &platform : Platforms()) {
    SCOPED_TRACE(platform);
    for (int pids = 1; pids <= 6; pids++) {
      SCOPED_TRACE(pids);
      group.Limit(pids);
      const std::vector<std::string> shell = {"/bin/sh", "-c", group.Entering()};
      for (const std::string &startIn : {folder.path(), many})
        ExpectStartedOrSaidWhy(Run(platform, shell, startIn, noLeakCheck), "the system refuses");
    }
  }
  if (Platforms().size() == 1) GTEST_SKIP() << "no Xvfb here (Debian package xvfb): tried offscreen only";
}

}  // namespace
