// The one-line listing on small folders, and its step for one file, the
// head line.
#include "views/one_line_listing.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/files/heads_ahead.h"
#include "platform/host/threads.h"
#include "platform/win/win_paths.h"
#include "state/texts.h"
#include "state/viewer_state.h"
#include "tests/support/test_panes.h"
#include "tests/views/view_test.h"

using namespace testing_support;

namespace {

// The head line of a file: its first 200 bytes alone, cleaned, the file
// closed again; an empty file is read too.
TEST(ReadHeadLine, OnlyTheWindowIsRead) {
  TempDir dir;
  ScopedDrives drives("C=" + dir.path());
  const struct {
    std::string bytes, headLine;
  } cases[] = {
      {std::string(300, 'a') + "\x01\x02", std::string(199, 'a') + ".*"},
      {"", std::string(200, '.') + "*"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bytes.size());
    ViewShown = 0;
    FilePath = platform::HostToWinPath(dir.Write("f.txt", c.bytes));
    ReadHeadLine();
    EXPECT_EQ(WorkText, c.headLine);
    EXPECT_EQ(ViewShown, 1);
    EXPECT_EQ(CurrentFile, nullptr);
  }
}

// A file that cannot be opened says so in its head line, and is said once
// as not opened; nothing is read.
TEST(ReadHeadLine, UnopenableFileHeadLine) {
  TempDir dir;
  ScopedDrives drives("C=" + dir.path());
  TestPanes panes(dir.path());
  FilePath = platform::HostToWinPath(dir.path()) + "\\gone.txt";
  ReadHeadLine();
  EXPECT_EQ(WorkText, kRefusal);
  EXPECT_EQ(ViewShown, 1);
  EXPECT_EQ(CurrentFile, nullptr);
  EXPECT_EQ(panes.UnreadFiles, (std::vector<TestPanes::Unread>{{FilePath, false, ENOENT}}));
}

// The one-line listing: header, numbered labels padded to 25 bytes, head lines.
TEST_F(ViewTest, OneLineListingColumns) {
  const std::string name24 = std::string(22, 'a');  // label "0 " + 22 bytes: 24
  const std::string name25 = std::string(23, 'b');  // label "1 " + 23 bytes: 25
  dir.Write("list/" + name24, "");
  dir.Write("list/" + name25, "hello\r\nworld");
  dir.Write("list/x", "");
  Open("list");
  window->List();
  ASSERT_EQ(Lines().size(), 4u);
  EXPECT_EQ(Lines()[0], std::string("C:\\list") + kFolderSuffix);
  const std::string dots = std::string(200, '.') + "*";
  EXPECT_EQ(Lines()[1], "0 " + name24 + " " + dots);
  EXPECT_EQ(Lines()[2], "1 " + name25 + "hello//world" + std::string(188, '.') + "*");
  EXPECT_EQ(Lines()[3], "2 x" + std::string(21, ' ') + dots);
  EXPECT_EQ(ViewShown, 1);
}

TEST_F(ViewTest, OneLineListingNumbersAndDriveRoot) {
  for (char c = 'a'; c <= 'k'; c++) dir.Write(std::string(1, c) + ".txt", "");
  Open();
  window->List();
  ASSERT_EQ(Lines().size(), 12u);
  EXPECT_EQ(Lines()[0], std::string("C:") + kFolderSuffix);
  EXPECT_EQ(Lines()[10].substr(0, 26), "9 j.txt" + std::string(18, ' ') + ".");
  EXPECT_EQ(Lines()[11].substr(0, 26), "10 k.txt" + std::string(17, ' ') + ".");
  EXPECT_EQ(FilePath, "C:\\k.txt");
}

TEST_F(ViewTest, OneLineListingSkipsSwapFilesInSystemFolders) {
  struct Case {
    const char *folder;
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {"WINDOWS", {"a.txt", "b.Swp"}},
      {"WINDOWS/SYSTEM", {"a.txt", "b.Swp"}},
      {"win95/SYSTEM", {"a.txt", "b.Swp"}},
      {"Windows", {"a.txt", "b.Swp", "c.SWP", "d.swp"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.folder);
    for (const char *name : {"a.txt", "b.Swp", "c.SWP", "d.swp"}) dir.Write(std::string(c.folder) + "/" + name, "");
    Open(c.folder);
    window->List();
    ASSERT_EQ(Lines().size(), c.listed.size() + 1);
    for (size_t i = 0; i < c.listed.size(); i++) {
      std::string label = std::to_string(i) + " " + c.listed[i];
      EXPECT_EQ(Lines()[i + 1].substr(0, label.size()), label);
    }
    window.reset();
  }
}

// A folder of many files, whose heads are read ahead of the listing: each
// line still holds its own file's head, in the list's order.
TEST_F(ViewTest, OneLineListingOfManyFiles) {
  std::vector<std::string> names;
  for (int i = 0; i < 600; i++) {
    names.push_back("file" + std::to_string(10000 + i) + ".txt");
    dir.Write("many/" + names.back(), "head of " + names.back() + "\r\n" + std::string(300, 'z'));
  }
  Open("many");
  window->List();
  ASSERT_EQ(Lines().size(), names.size() + 1);
  for (size_t i = 0; i < names.size(); i++) {
    std::string label = std::to_string(i) + " " + names[i];
    label.resize(25, ' ');
    std::string head = "head of " + names[i] + "//";
    EXPECT_EQ(Lines()[i + 1], label + head + std::string(199 - head.size(), 'z') + ".*") << i;
  }
}

// The listing keeps the reading ahead's rule: it asks for every file it
// handed over, each in turn, so that every head comes from the reading ahead
// and none is dropped. One open more in its loop, or one out of turn, fails
// here.
TEST_F(ViewTest, OneLineListingTakesEveryHeadFromTheReadingAhead) {
  if (platform::WaitingThreadsBeside(1) == 0) GTEST_SKIP() << "no thread may read ahead here";
  for (int i = 0; i < 100; i++)  // some named "資料" and a number: shown other than on the host
    dir.Write("many/" + std::string(i % 9 ? "f" : "\xe8\xb3\x87\xe6\x96\x99") + std::to_string(100 + i), "x");
  Open("many");
  const unsigned served = platform::HeadsServedAhead(), dropped = platform::ReadingsAheadDropped();
  window->List();
  ASSERT_EQ(Lines().size(), 101u);
  EXPECT_EQ(platform::HeadsServedAhead() - served, 100u);
  EXPECT_EQ(platform::ReadingsAheadDropped() - dropped, 0u);
}

TEST_F(ViewTest, OneLineListingOfAnEmptyFolderIsTheHeaderAlone) {
  Open("empty");
  window->List();
  EXPECT_EQ(Lines(), std::vector<std::string>{std::string("C:\\empty") + kFolderSuffix});
  EXPECT_EQ(ViewShown, 0);
}

}  // namespace
