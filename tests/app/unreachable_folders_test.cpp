// Folders the window cannot reach: one that cannot be entered when the tree
// opens it, which a message names, and the shown folder removed under the
// window, whose files the views refuse. The program goes on after both.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/win/current_folder.h"
#include "platform/win/error.h"
#include "state/texts.h"
#include "tests/support/hostile_cases.h"
#include "tests/support/hostile_window.h"

using namespace testing_support;

namespace {

namespace fs = std::filesystem;

TEST_F(HostileTest, FolderThatCannotBeEnteredIsShownAndTheProgramGoesOnAsAUser) {
  dir.Write("root.txt", "at the root");
  for (const UnenterableCase &c : UnenterableCases()) {
    SCOPED_TRACE(c.name);
    if (!c.evenForRoot && geteuid() == 0) continue;
    dir.Write("target/inside.txt", "inside");
    Open();
    TDirectoryListBox *tree = form()->DirectoryListBox1;
    int row = -1;
    for (int i = 0; i < static_cast<int>(tree->Rows().size()); i++)
      if (tree->Rows()[i].Name == "target") row = i;
    ASSERT_GE(row, 0);
    c.spoil(dir / "target");
    EXPECT_THROW(tree->SetDirectory("C:\\target"), EPlatformError);
    std::string messages = Dispatch([&] { tree->UserOpen(row, true); });
    EXPECT_NE(messages.find("target"), std::string::npos) << messages;
    EXPECT_EQ(tree->Directory(), "C:\\");
    EXPECT_EQ(GetCurrentDir(), "C:\\");
    // The program goes on.
    EXPECT_EQ(ClickRow("root.txt"), "");
    ASSERT_EQ(Lines().size(), 3u);
    EXPECT_EQ(Lines()[2], "at the root" + std::string(1989, '.') + "*");
    window.reset();
    chmod((dir / "target").c_str(), 0755);
    fs::remove_all(dir / "target");
  }
}

// The folder the window shows is removed under it: the views and the tree
// go on without a current folder to read.
TEST_F(HostileTest, ShownFolderRemovedUnderTheWindow) {
  dir.Write("gone/a.txt", "a");
  dir.Write("stay.txt", "stay");
  Open(dir / "gone");
  ASSERT_EQ(form()->FileListBox1->Count(), 1);
  fs::remove_all(dir / "gone");
  ClickRow("a.txt");
  EXPECT_NE(std::find(Lines().begin(), Lines().end(), std::string(kRefusal)), Lines().end());
  List();
  EXPECT_EQ(Lines().size(), 2u);
  Dispatch([&] { form()->DirectoryListBox1->SetDirectory("C:\\"); });
  EXPECT_EQ(form()->DirectoryListBox1->Directory(), "C:\\");
  EXPECT_EQ(ClickRow("stay.txt"), "");
  ASSERT_EQ(Lines().size(), 3u);
  EXPECT_EQ(Lines()[2], "stay" + std::string(1996, '.') + "*");
}

}  // namespace
