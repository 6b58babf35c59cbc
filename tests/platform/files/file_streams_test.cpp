// Opening files for reading: only regular files, nothing blocking, the
// folder kept open and let go of, opens refused and out of descriptors.
#include "platform/files/file_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "platform/files/heads_ahead.h"
#include "platform/win/current_folder.h"
#include "platform/win/win_paths.h"
#include "tests/platform/files/open_files.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using files_tests::ContentOf;
using files_tests::DescriptorsInAnyThreadOn;
using files_tests::ReadAll;
using testing_support::ScopedDrives;
using testing_support::ScopedHostDir;
using testing_support::TempDir;

namespace {

// Runs OpenForReading on another thread. When it has not come back after a
// long while it is blocked on the FIFO: a writer is opened to free it and
// the test fails.
TReadStream *OpenFifoGuarded(const std::string &winPath, const std::string &hostFifo) {
  auto opening = std::async(std::launch::async, [&] { return OpenForReading(winPath); });
  if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "OpenForReading blocked on a FIFO";
    int writer = open(hostFifo.c_str(), O_WRONLY | O_NONBLOCK);
    TReadStream *file = opening.get();
    if (writer >= 0) close(writer);
    return file;
  }
  return opening.get();
}

}  // namespace

TEST(OpenForReading, OnlyRegularFilesAndNothingBlocks) {
  TempDir temp;
  temp.Write("plain.txt", "plain");
  temp.MakeDir("folder");
  ASSERT_EQ(mkfifo((temp / "fifo").c_str(), 0600), 0);
  fs::create_symlink(temp / "plain.txt", temp / "link");
  ScopedDrives drives("C=/");
  std::string win = platform::HostToWinPath(temp.path());

  TReadStream *fifo = OpenFifoGuarded(win + "\\fifo", temp / "fifo");
  EXPECT_EQ(fifo, nullptr) << "a FIFO opened";
  if (fifo) CloseStream(fifo);

  struct Case {
    const char *name;
    std::string winPath;
    bool opens;
  } cases[] = {
      {"regular file", win + "\\plain.txt", true}, {"link to a regular file", win + "\\link", true},
      {"folder", win + "\\folder", false},         {"missing file", win + "\\missing.txt", false},
      {"device", "C:\\dev\\null", false},          {"unknown drive", "Q:\\plain.txt", false},
  };
  for (const Case &c : cases) {
    TReadStream *file = OpenForReading(c.winPath);
    EXPECT_EQ(file != nullptr, c.opens) << c.name;
    if (file) {
      EXPECT_EQ(ReadAll(file), "plain") << c.name;
      CloseStream(file);
    }
  }
}

// The folder of the last file opened stays open for the next file of the
// same folder, and no longer: a folder the viewer has left must not keep a
// medium from being unmounted.
TEST(OpenForReading, AFolderLeftIsNotHeldOpen) {
  TempDir temp;
  temp.Write("stick/f.txt", "f");
  ScopedHostDir hostDir(temp.path());
  ScopedDrives drives("C=" + temp.path());
  SetCurrentDir("C:\\stick");
  TReadStream *file = OpenForReading("C:\\stick\\f.txt");
  ASSERT_NE(file, nullptr);
  CloseStream(file);
  EXPECT_EQ(DescriptorsInAnyThreadOn(temp / "stick"), 1) << "the folder is kept for the next file";
  SetCurrentDir("C:\\");
  EXPECT_EQ(DescriptorsInAnyThreadOn(temp / "stick"), 0);
}

TEST(OpenForReading, UnreadableFileIsRefusedAsAUser) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads files whatever their rights";
  TempDir temp;
  std::string host = temp.Write("closed.txt", "secret");
  chmod(host.c_str(), 0);
  ScopedDrives drives("C=" + temp.path());
  EXPECT_EQ(OpenForReading("C:\\closed.txt"), nullptr);
}

// Where the system refuses a descriptor, an open lets go of what the layer
// keeps (the heads read ahead, the folder held open) and tries again: one
// free descriptor is all a file needs. With none to let go of, the open is
// refused and that is said once on stderr. Run in a process of its own.
TEST(OpenForReadingDeathTest, OutOfDescriptorsItMakesRoomOrSaysSoOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto opens = [] {
    TempDir temp;
    ScopedDrives drives("C=" + temp.path());
    std::vector<std::string> names;
    for (int i = 0; i < 100; i++) names.push_back("n" + std::to_string(i)), temp.Write(names.back(), names.back());
    // Stderr goes to a file opened now, for the part with no descriptor free.
    std::string saidPath = temp / "said";
    int said = open(saidPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), stderrWas = dup(2);
    if (said < 0 || stderrWas < 0) return 1;
    std::vector<int> taken;
    auto takeEvery = [&] {
      for (int fd; (fd = dup(0)) >= 0;) taken.push_back(fd);
    };
    platform::ReadHeadsAhead("C:\\", names, 200);
    if (ContentOf("C:\\n0") != "n0") return 2;
    takeEvery();  // the heads read ahead let go of
    if (ContentOf("C:\\n60") != "n60") return 3;
    takeEvery();  // the folder held open let go of
    if (ContentOf("C:\\n61") != "n61") return 4;
    takeEvery();  // nothing left to let go of
    dup2(said, 2);
    bool refused = ContentOf("C:\\n62") == "(refused)" && ContentOf("C:\\n63") == "(refused)";
    dup2(stderrWas, 2);
    for (int fd : taken) close(fd);
    if (!refused || !platform::DescriptorsRefused()) return 5;
    const std::string message = "the system refuses more open files (Too many open files)";
    std::string text = testing_support::ReadFile(saidPath);
    if (text.find(message) == std::string::npos || text.find(message) != text.rfind(message)) return 6;
    return ContentOf("C:\\n64") == "n64" ? 0 : 7;
  };
  EXPECT_EXIT(
      {
        alarm(20);
        _exit(opens());
      },
      testing::ExitedWithCode(0), "");
}
