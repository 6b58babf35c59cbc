// Files and folders on a medium whose reads fail (a FUSE mirror that answers
// EIO, from the first byte or partway, as a medium pulled mid-read), or
// whose opens fail: every view shows such a file as one that does not open,
// never as an empty file or in part; a folder that cannot be read says so
// on stderr. A file that is only shorter than what a view reads is no
// error.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "app/unread_files.h"
#include "platform/components/form.h"
#include "platform/files/file_streams.h"
#include "platform/files/folders.h"
#include "state/texts.h"
#include "tests/support/file_builders.h"
#include "tests/support/fuse_fixture.h"
#include "tests/support/headless_window.h"

using namespace testing_support;

namespace {

// A folder of every kind a view reads, on a medium where the files named
// "bad*" fail to read from byte `eioAfter` on.
class ReadErrorsTest : public ::testing::Test {
 protected:
  ReadErrorsTest() {
    source.Write("bad.txt", Repeat("text ", 600));
    source.Write("bad.lzh", LzhMember("first.txt") + std::string(3000, 'x') + LzhMember("last.txt"));
    source.Write("bad.doc", "{\\" + Repeat("rtf ", 1600));  // RTF, read up to byte 6001
    source.Write("good.txt", "good");
    for (int i = 0; i < 40; i++)  // enough to be read ahead
      source.Write("many/" + std::string(i % 4 ? "good" : "bad") + std::to_string(i) + ".txt",
                   "line " + std::to_string(i) + std::string(300, ' '));
  }
  // Mounts the medium and makes the window in it; false when FUSE cannot
  // be used. The files "bad*" fail to read from byte `eioAfter` on, or with
  // kOpenFails, to open.
  static constexpr long long kOpenFails = -1;
  bool Open(long long eioAfter, const std::string &folder = "") {
    Close();
    FuseFaults faults{.eioAfter = eioAfter, .eioFiles = {"bad*"}};
    if (eioAfter == kOpenFails) faults.eioOpens = {"bad*"};
    medium = std::make_unique<FuseFixture>(source.path(), faults);
    if (!medium->mounted()) return false;
    drives = std::make_unique<ScopedDrives>("C=" + medium->path());
    window = std::make_unique<HeadlessWindow>(folder.empty() ? medium->path() : *medium / folder);
    return true;
  }
  // The window, which stands in the medium, goes before the medium.
  void Close() {
    window.reset();
    drives.reset();
    medium.reset();
  }
  ~ReadErrorsTest() override { Close(); }
  std::vector<std::string> Viewed(const std::string &name) {
    EXPECT_TRUE(window->Click(name)) << name;
    return window->Lines();
  }

  TempDir source;
  std::unique_ptr<FuseFixture> medium;
  std::unique_ptr<ScopedDrives> drives;
  std::unique_ptr<HeadlessWindow> window;
};

TEST_F(ReadErrorsTest, AFileWhoseReadFailsIsShownAsNotOpening) {
  for (long long eioAfter : {0LL, 100LL, kOpenFails}) {
    SCOPED_TRACE(eioAfter);
    if (!Open(eioAfter)) GTEST_SKIP() << medium->skipReason();
    for (const char *name : {"bad.txt", "bad.lzh", "bad.doc"})
      EXPECT_EQ(Viewed(name), (std::vector<std::string>{std::string("C:\\") + name, kRefusal})) << name;
    EXPECT_EQ(Viewed("good.txt")[2].substr(0, 5), "good.");
  }
}

// The preview reads 2000 bytes: a file that fails only past them shows as
// ever. The archive is read to its end, and fails.
TEST_F(ReadErrorsTest, AFailurePastWhatAViewReadsIsNoFailureOfThatView) {
  if (!Open(2500)) GTEST_SKIP() << medium->skipReason();
  std::vector<std::string> preview = Viewed("bad.txt");
  ASSERT_EQ(preview.size(), 3u);
  EXPECT_EQ(preview[2], Repeat("text ", 400).substr(0, 1999) + ".*");
  EXPECT_EQ(Viewed("bad.lzh"), (std::vector<std::string>{"C:\\bad.lzh", kRefusal}));
}

TEST_F(ReadErrorsTest, TheListingSaysWhichFilesCouldNotBeRead) {
  for (long long eioAfter : {0LL, 100LL, kOpenFails}) {
    SCOPED_TRACE(eioAfter);
    if (!Open(eioAfter, "many")) GTEST_SKIP() << medium->skipReason();
    const unsigned refused = platform::RefusedOpens(), failed = platform::FailedReads();
    // What the listing says of each file it could not read, as the window
    // passes it on.
    struct Report {
      std::string path;
      bool opened;
      int error;
    };
    std::vector<Report> reports;
    UnreadFileSink = [&reports](const std::string &path, bool opened, int error) {
      reports.push_back({path, opened, error});
    };
    Application->Dispatch([&] { window->form()->KL1->Click(); });
    UnreadFileSink = nullptr;
    const std::vector<std::string> &lines = window->Lines();
    ASSERT_EQ(lines.size(), 41u);
    for (size_t i = 1; i < lines.size(); i++) {
      bool bad = lines[i].find(" bad") != std::string::npos;
      EXPECT_EQ(lines[i].substr(25, bad ? std::string::npos : 5), bad ? std::string(kRefusal) : "line ") << lines[i];
    }
    // Each failure counted once, as what it was, read ahead or not.
    const bool opens = eioAfter == kOpenFails;
    EXPECT_EQ(platform::RefusedOpens() - refused, opens ? 10u : 0u);
    EXPECT_EQ(platform::FailedReads() - failed, opens ? 0u : 10u);
    EXPECT_EQ(opens ? platform::LastOpenError() : platform::LastReadError(), EIO);
    ASSERT_EQ(reports.size(), 10u);
    for (const Report &report : reports) {
      EXPECT_EQ(report.opened, !opens) << report.path;
      EXPECT_EQ(report.error, EIO) << report.path;
    }
    EXPECT_EQ(reports.back().path, "C:\\many\\bad8.txt");
  }
}

TEST_F(ReadErrorsTest, AFolderThatCannotBeReadSaysSo) {
  source.Write("sub/inside.txt", "inside");
  for (bool atOpen : {false, true}) {
    SCOPED_TRACE(atOpen);
    Close();
    medium =
        std::make_unique<FuseFixture>(source.path(), FuseFaults{.eioFolders = {"sub"}, .foldersFailAtOpen = atOpen});
    PERAMIRU_SKIP_UNLESS_MOUNTED(*medium);
    drives = std::make_unique<ScopedDrives>("C=" + medium->path());
    window = std::make_unique<HeadlessWindow>(medium->path());
    unsigned failed = platform::FailedFolderReads();
    std::string messages = Dispatch([&] { window->form()->DirectoryListBox1->SetDirectory("C:\\sub"); });
    EXPECT_TRUE(window->form()->FileListBox1->Items().empty());
    EXPECT_GT(platform::FailedFolderReads(), failed);
    EXPECT_NE(messages.find("C:\\sub: the folder cannot be read: Input/output error"), std::string::npos) << messages;
  }
}

}  // namespace
