// The programs where the system refuses every new thread (a process or pids
// limit reached): started in a folder big enough for every thread the layer
// would start (the folder read ahead, its readers in runs, the heads read
// ahead), each does the work on the calling thread and gives the same
// output as with threads.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/cat_runner.h"
#include "tests/support/test_support.h"

using robustness::RunCat;
using robustness::RunProgram;
using testing_support::TempDir;

namespace {

const std::string kWithoutThreads = PERAMIRU_BINARY_DIR "/tests/peramiru_without_threads";
const std::string kWindowProgram = PERAMIRU_BINARY_DIR "/peramiru";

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
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"--raw", "--lines", folder->path()}, {"--raw", *folder / "file 7.txt"}}) {
    SCOPED_TRACE(args[1]);
    auto with = RunCat(args, folder->path(), folder->path());
    auto without = RunCat(args, folder->path(), folder->path(), {kWithoutThreads});
    ASSERT_EQ(with.exitCode, 0) << with.err;
    ASSERT_EQ(without.exitCode, 0) << without.err;
    EXPECT_EQ(without.err, "");
    EXPECT_EQ(without.out, with.out);
  }
}

}  // namespace
