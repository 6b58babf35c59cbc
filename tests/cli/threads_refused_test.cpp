// The programs where the system refuses every new thread (a process or pids
// limit reached): started in a folder big enough for every thread the layer
// would start (the folder read ahead, its readers in runs, the heads read
// ahead), each does the work on the calling thread and gives the same
// output as with threads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/cat_runner.h"
#include "tests/support/test_support.h"

using robustness::RunCat;
using robustness::RunProgram;
using testing_support::TempDir;

namespace {

const std::string kWithoutThreads = testing_support::BinaryDir() + "/tests/peramiru_without_threads";
const std::string kWindowProgram = testing_support::BinaryDir() + "/peramiru";

class ThreadsRefused : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = new TempDir;
    for (int i = 0; i < kFiles; i++) {
      std::string name = "file " + std::to_string(i) + ".txt";
      int fd = open((*folder / name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(write(fd, name.data(), name.size()), static_cast<ssize_t>(name.size()));
      close(fd);
    }
    folder->MakeDir("sub");
  }
  static void TearDownTestSuite() {
    delete folder;
    folder = nullptr;
  }
  void SetUp() override {
    if (prctl(PR_GET_SECCOMP, 0, 0, 0, 0) < 0) GTEST_SKIP() << "no seccomp here";
  }
  static constexpr int kFiles = 20000;
  static TempDir *folder;
};

TempDir *ThreadsRefused::folder = nullptr;

TEST_F(ThreadsRefused, PeramiruCatListsAndViewsAsWithThreads) {
  for (const std::vector<std::string> &args : {std::vector<std::string>{"--raw", "--lines", folder->path()},
                                               {"--lines", folder->path()},
                                               {"--raw", *folder / "file 7.txt"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    auto with = RunCat(args, folder->path(), folder->path());
    auto without = RunCat(args, folder->path(), folder->path(), {kWithoutThreads});
    ASSERT_EQ(with.exitCode, 0) << with.err;
    ASSERT_EQ(without.exitCode, 0) << without.err;
    EXPECT_EQ(without.err, "");
    EXPECT_EQ(without.out, with.out);
  }
}

// A picture drawn for a terminal: libchafa draws on threads of its own,
// and where none may start, on the calling thread, as with
// PERAMIRU_THREADS=0 (sixels come out otherwise on other counts of
// threads); never a thread pool waiting for a thread that never comes.
TEST_F(ThreadsRefused, PeramiruCatDrawsPicturesAsWithThreads) {
  const std::string pictures = testing_support::FixturesDir() + "/cli";
  for (const char *protocol : {"--picture=symbols", "--picture=sixel", "--picture=kitty"}) {
    SCOPED_TRACE(protocol);
    std::vector<std::string> args = {protocol, "pal1.bmp", "40", "12"};
    auto with = RunCat(args, pictures, pictures, {}, {"TERM=xterm-256color", "PERAMIRU_THREADS=0"});
    auto without = RunCat(args, pictures, pictures, {kWithoutThreads}, {"TERM=xterm-256color"});
    ASSERT_EQ(with.exitCode, 0) << with.err;
    ASSERT_FALSE(without.hung);
    ASSERT_EQ(without.exitCode, 0) << without.err;
    EXPECT_EQ(without.err, "");
    EXPECT_EQ(without.out, with.out);
    EXPECT_GT(with.out.size(), 100u);
  }
}

// The window cannot go without threads (its toolkit reads the display and
// fills large areas on threads of its own): where every new thread is
// refused, it says so and ends, exit status 1, before it shows anything.
TEST_F(ThreadsRefused, TheWindowWithoutAnyThreadSaysSo) {
  auto r = RunProgram(kWindowProgram, {}, folder->path(), folder->path(), {kWithoutThreads},
                      {"QT_QPA_PLATFORM=offscreen", "PERAMIRU_EXIT_ON_FIRST_PAINT=1"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("the system refuses this program new threads"), std::string::npos) << r.err;
}

// A pids limit that leaves the window the threads its toolkit keeps and
// none of the layer's: it starts and paints all the same, the layer's work
// done on the calling thread. Needs root and the pids controller.
TEST_F(ThreadsRefused, TheWindowUnderAPidsLimitStartsAndPaints) {
  std::string parent;
  for (const char *candidate : {"/sys/fs/cgroup/pids", "/sys/fs/cgroup"})
    if (access((std::string(candidate) + "/cgroup.procs").c_str(), W_OK) == 0) {
      parent = candidate;
      break;
    }
  if (parent.empty()) GTEST_SKIP() << "no cgroup to set a pids limit in";
  std::string group = parent + "/peramiru-test-" + std::to_string(getpid());
  if (mkdir(group.c_str(), 0755) != 0 || access((group + "/pids.max").c_str(), W_OK) != 0) {
    rmdir(group.c_str());
    GTEST_SKIP() << "no pids controller in " << parent;
  }
  // The main thread, and Qt's fill thread: nothing for the layer. A thread
  // sanitizer keeps a thread of its own besides.
#if defined(__SANITIZE_THREAD__)
  std::ofstream(group + "/pids.max") << "3\n";
#else
  std::ofstream(group + "/pids.max") << "2\n";
#endif
  auto r =
      RunProgram("/bin/sh", {"-c", "echo $$ > " + group + "/cgroup.procs && exec \"$0\"", kWindowProgram},
                 folder->path(), folder->path(), {}, {"QT_QPA_PLATFORM=offscreen", "PERAMIRU_EXIT_ON_FIRST_PAINT=1"});
  std::string events = testing_support::ReadFile(group + "/pids.events");
  rmdir(group.c_str());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(r.hung);
  EXPECT_NE(events.find("max "), std::string::npos);
  EXPECT_EQ(events.find("max 0"), std::string::npos) << "no thread was refused: " << events;
}

}  // namespace
