// The one rule of every view and reader: a file that does not open, or a
// read of which fails, is closed, said once, and shown as one that does not
// open; a file read whole, shorter than asked for too, stays open.
#include "state/file_reading.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/files/file_streams.h"
#include "state/texts.h"
#include "state/viewer_state.h"
#include "tests/support/fuse_fixture.h"
#include "tests/support/test_panes.h"

using namespace testing_support;

namespace {

using Unread = TestPanes::Unread;

// Reads up to 200 bytes of `name` in the drive root as a view does, then
// applies the rule.
bool ReadAndRefuse(const std::string &name) {
  unsigned char buffer[200] = {};
  FilePath = "C:\\" + name;
  CurrentFile = OpenForReading(FilePath);
  if (CurrentFile) (void)ReadStream(CurrentFile, buffer, sizeof buffer);
  return RefuseUnreadFile();
}

TEST(RefuseUnreadFile, AFileReadStaysOpenAndOneNotReadIsClosedAndSaid) {
  TempDir dir;
  dir.Write("short.txt", "abc");
  dir.Write("long.txt", std::string(300, 'x'));
  dir.MakeDir("folder");
  ScopedDrives drives("C=" + dir.path());
  TestPanes panes(dir.path());
  for (const char *name : {"short.txt", "long.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ReadAndRefuse(name));
    EXPECT_NE(CurrentFile, nullptr);
    CloseCurrentFile();
    EXPECT_EQ(CurrentFile, nullptr);
  }
  EXPECT_TRUE(panes.UnreadFiles.empty());

  const struct {
    const char *name;
    int error;
  } refused[] = {{"gone.txt", ENOENT}, {"folder", EISDIR}};
  for (const auto &c : refused) {
    SCOPED_TRACE(c.name);
    panes.UnreadFiles.clear();
    EXPECT_TRUE(ReadAndRefuse(c.name));
    EXPECT_EQ(CurrentFile, nullptr);
    EXPECT_EQ(panes.UnreadFiles, (std::vector<Unread>{{FilePath, false, c.error}}));
  }
  EXPECT_TRUE(panes.Lines().empty());  // showing it is the caller's
}

// On a medium whose opens fail, or whose reads fail from the first byte or
// partway through what the view asks for.
TEST(RefuseUnreadFile, AFailureOfTheMediumIsAFileNotRead) {
  TempDir source;
  source.Write("bad.txt", std::string(300, 'x'));
  source.Write("closed.txt", "x");
  source.Write("good.txt", std::string(300, 'x'));
  for (long long eioAfter : {0LL, 100LL}) {
    SCOPED_TRACE(eioAfter);
    FuseFixture medium(source.path(), {.eioAfter = eioAfter, .eioFiles = {"bad*"}, .eioOpens = {"closed*"}});
    PERAMIRU_SKIP_UNLESS_MOUNTED(medium);
    ScopedDrives drives("C=" + medium.path());
    TestPanes panes(medium.path());
    EXPECT_FALSE(ReadAndRefuse("good.txt"));
    CloseCurrentFile();
    EXPECT_TRUE(ReadAndRefuse("bad.txt"));
    EXPECT_EQ(CurrentFile, nullptr);
    EXPECT_TRUE(ReadAndRefuse("closed.txt"));
    EXPECT_EQ(panes.UnreadFiles, (std::vector<Unread>{{"C:\\bad.txt", true, EIO}, {"C:\\closed.txt", false, EIO}}));
  }
}

TEST(ShowRefusal, IsThePathThenTheRefusal) {
  TempDir dir;
  ScopedDrives drives("C=" + dir.path());
  TestPanes panes(dir.path());
  FilePath = "C:\\a.txt";
  ShowRefusal();
  EXPECT_EQ(panes.Lines(), (std::vector<std::string>{"C:\\a.txt", kRefusal}));
}

}  // namespace
