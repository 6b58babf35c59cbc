// A tree 100 levels deep in the window: the folder tree walks down every
// level, and the deepest file is viewed and listed under its whole path.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/current_folder.h"
#include "state/texts.h"
#include "tests/support/hostile_cases.h"
#include "tests/support/hostile_window.h"

using namespace testing_support;

namespace {

class HostileDeepTree : public HostileTest {
 protected:
  std::string deepest = MakeDeepTree(dir), deepestWin = DeepestFolderWin();
};

TEST_F(HostileDeepTree, TreeWalksDownEveryLevel) {
  Open();
  TDirectoryListBox *tree = form()->DirectoryListBox1;
  std::string expected = "C:";
  for (int level = 1; level <= kLevels; level++) {
    SCOPED_TRACE(level);
    int row = -1;
    for (int i = 0; i < static_cast<int>(tree->Rows().size()); i++)
      if (!tree->Rows()[i].Open && tree->Rows()[i].Name == LevelName(level)) row = i;
    ASSERT_GE(row, 0);
    EXPECT_EQ(Dispatch([&] { tree->UserOpen(row, true); }), "");
    expected += "\\" + LevelName(level);
    ASSERT_EQ(tree->Directory(), expected);
    // The root, each level down to this one, and the next level's folder.
    EXPECT_EQ(tree->Rows().size(), static_cast<size_t>(level + 1 + (level < kLevels ? 1 : 0)));
    EXPECT_EQ(GetCurrentDir(), expected);
  }
  EXPECT_EQ(ClickRow("here.txt"), "");
  ASSERT_EQ(Lines().size(), 3u);
  EXPECT_EQ(Lines()[0], deepestWin + "\\here.txt");
  EXPECT_EQ(Lines()[2], "at level 100" + std::string(1988, '.') + "*");
  EXPECT_EQ(List(), "");
  ASSERT_EQ(Lines().size(), 2u);
  EXPECT_EQ(Lines()[0], deepestWin + kFolderSuffix);
  EXPECT_EQ(Lines()[1], "0 here.txt" + std::string(15, ' ') + "at level 100" + std::string(188, '.') + "*");
}

}  // namespace
