// The drive chooser, the folder tree and the file list kept in step by the
// window's two navigation handlers, over a drive map of temporary folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>

#include "app/window_texts.h"
#include "platform/win/current_folder.h"
#include "platform/win/error.h"
#include "state/texts.h"
#include "state/viewer_state.h"
#include "tests/support/headless_window.h"

using namespace testing_support;

namespace {

// C and D hold files; E is an empty folder; F's folder does not exist.
class NavigationTest : public ::testing::Test {
 protected:
  NavigationTest() {
    dir.Write("c/readme.txt", "c");
    dir.Write("c/sub/inner.txt", "inner");
    dir.Write("d/disk.txt", "d");
    dir.MakeDir("e");
  }
  void SetUp() override {
    window = std::make_unique<HeadlessWindow>(dir / "c");
    // Count the runs of the chooser's handler, nested ones included.
    auto handler = form()->DriveComboBox1->OnChange;
    form()->DriveComboBox1->OnChange = [this, handler](TObject *s) {
      chooserRuns++;
      handler(s);
    };
  }
  TForm1 *form() { return window->form(); }
  const std::vector<std::string> &Lines() { return window->Lines(); }
  std::vector<std::string> HelpText() { return {std::begin(kHelpText), std::end(kHelpText)}; }
  void ViewSomething() {
    ASSERT_TRUE(window->Click("readme.txt"));
    ASSERT_EQ(ViewShown, 1);
  }

  TempDir dir;
  ScopedDrives drives{"C=" + (dir / "c") + ";D=" + (dir / "d") + ";E=" + (dir / "e") + ";F=" + (dir / "f")};
  std::unique_ptr<HeadlessWindow> window;
  int chooserRuns = 0;
};

TEST_F(NavigationTest, StartsOnTheCurrentFolderWithTheHelpText) {
  EXPECT_EQ(form()->DriveComboBox1->Drive(), 'c');
  EXPECT_EQ(LastDrive, "c");
  EXPECT_EQ(form()->DirectoryListBox1->Directory(), "C:\\");
  EXPECT_EQ(form()->FileListBox1->Items(), std::vector<std::string>{"readme.txt"});
  EXPECT_EQ(Lines(), HelpText());
  EXPECT_EQ(ViewShown, 0);
}

TEST_F(NavigationTest, ReadyDriveMovesTreeAndListButKeepsHelpUntilSomethingWasShown) {
  form()->DriveComboBox1->SetDrive('d');
  EXPECT_EQ(chooserRuns, 1);
  EXPECT_EQ(form()->DirectoryListBox1->Directory(), "D:\\");
  EXPECT_EQ(form()->FileListBox1->Items(), std::vector<std::string>{"disk.txt"});
  EXPECT_EQ(GetCurrentDir(), "D:\\");
  EXPECT_EQ(LastDrive, "d");
  EXPECT_EQ(Lines(), HelpText());
}

TEST_F(NavigationTest, ReadyDriveAfterAViewShowsTheCurrentFolderLine) {
  ViewSomething();
  form()->DriveComboBox1->SetDrive('d');
  EXPECT_EQ(Lines(), std::vector<std::string>{kCurrentFolderLabel + std::string("D:\\")});
}

TEST_F(NavigationTest, NotReadyDrivesRevertToTheLastReadyOne) {
  for (char letter : {'e', 'f'}) {
    SCOPED_TRACE(letter);
    ViewSomething();
    auto before = Lines();
    chooserRuns = 0;
    form()->DriveComboBox1->SetDrive(letter);
    EXPECT_EQ(chooserRuns, 2);  // the revert runs the handler once more, nested
    EXPECT_EQ(form()->DriveComboBox1->Drive(), 'c');
    EXPECT_EQ(form()->DirectoryListBox1->Directory(), "C:\\");
    EXPECT_EQ(LastDrive, "c");
    EXPECT_EQ(Lines(), before);
  }
}

// The last ready drive has gone too: the nested run's own revert sets the
// letter the chooser already shows, which raises nothing.
TEST_F(NavigationTest, RevertWhenTheLastReadyDriveHasGoneToo) {
  form()->DriveComboBox1->SetDrive('d');
  ASSERT_EQ(LastDrive, "d");
  form()->DriveComboBox1->SetDrive('c');  // back on C; LastDrive is c
  std::filesystem::remove_all(dir / "c");
  chooserRuns = 0;
  form()->DriveComboBox1->SetDrive('e');
  EXPECT_EQ(chooserRuns, 2);
  EXPECT_EQ(form()->DriveComboBox1->Drive(), 'c');
  EXPECT_EQ(LastDrive, "c");
}

TEST_F(NavigationTest, FolderChangeLineEndsInABackslashOnlyAtTheRoot) {
  ViewSomething();
  form()->DirectoryListBox1->SetDirectory("C:\\sub");
  EXPECT_EQ(Lines(), std::vector<std::string>{kCurrentFolderLabel + std::string("C:\\sub")});
  EXPECT_EQ(form()->FileListBox1->Items(), std::vector<std::string>{"inner.txt"});
  form()->DirectoryListBox1->SetDirectory("C:\\");
  EXPECT_EQ(Lines(), std::vector<std::string>{kCurrentFolderLabel + std::string("C:\\")});
}

TEST_F(NavigationTest, ClickOnTheTreeRewritesThePaneOnceSomethingWasShown) {
  form()->DirectoryListBox1->UserClick(0);
  EXPECT_EQ(Lines(), HelpText());
  ViewSomething();
  for (int i = 0; i < 3; i++) form()->DirectoryListBox1->UserClick(0);
  EXPECT_EQ(Lines(), std::vector<std::string>{kCurrentFolderLabel + std::string("C:\\")});
}

TEST_F(NavigationTest, PictureStaysInFrontWhileTheHiddenPaneIsRewritten) {
  ViewSomething();
  form()->Memo1->Visible = false;
  form()->Image1->Visible = true;
  form()->DirectoryListBox1->SetDirectory("C:\\sub");
  EXPECT_TRUE(form()->Image1->Visible);
  EXPECT_FALSE(form()->Memo1->Visible);
  EXPECT_EQ(Lines().size(), 1u);
}

// A folder the tree cannot enter raises the platform's error out of the
// handler; through the application's guard it is shown and the program goes on.
TEST_F(NavigationTest, FolderThatCannotBeEnteredReachesTheGuard) {
  dir.Write("c/file-not-folder", "x");
  EXPECT_THROW(form()->DirectoryListBox1->SetDirectory("C:\\file-not-folder"), EPlatformError);
  EXPECT_NE(Dispatch([&] { form()->DirectoryListBox1->SetDirectory("C:\\file-not-folder"); }).find("file-not-folder"),
            std::string::npos);
  EXPECT_EQ(form()->DirectoryListBox1->Directory(), "C:\\");
}

// A row keeps opening its own file while new names come to its folder,
// whatever meets them first: the chooser's probe after a drive that is not
// ready, the chooser opened, the folder left and entered again, another
// drive and back. "é.txt" is shown as "?.txt"; the new names, which come
// before it in host order, take the same alias with "~2" and on.
TEST(NavigationUnderChange, ARowKeepsOpeningItsFileWhileNewNamesCome) {
  TempDir dir;
  dir.Write("c/\xc3\xa9.txt", "e acute");
  dir.Write("c/sub/inner.txt", "inner");
  dir.Write("d/disk.txt", "d");
  dir.MakeDir("e");
  ScopedDrives drives("C=" + (dir / "c") + ";D=" + (dir / "d") + ";E=" + (dir / "e"));
  HeadlessWindow window(dir / "c");
  auto form = [&] { return window.form(); };
  auto viewed = [&](const std::string &row) {
    const std::vector<std::string> &lines = window.Lines();
    if (!window.Click(row) || lines.size() < 3) return std::string("(not listed)");
    return lines[2].substr(0, lines[2].find('.'));
  };
  ASSERT_EQ(viewed("?.txt"), "e acute");

  struct Step {
    const char *name;
    std::function<void()> act;
  } steps[] = {
      {"a drive that is not ready", [&] { form()->DriveComboBox1->SetDrive('e'); }},
      {"the chooser opened", [&] { form()->DriveComboBox1->Refresh(); }},
      {"the folder left and entered again",
       [&] {
         form()->DirectoryListBox1->SetDirectory("C:\\sub");
         form()->DirectoryListBox1->SetDirectory("C:\\");
       }},
      {"another drive and back",
       [&] {
         form()->DriveComboBox1->SetDrive('d');
         form()->DriveComboBox1->SetDrive('c');
       }},
  };
  // "à", "á", "â", "ã": each before "é" in host order
  const char *newcomers[] = {"\xc3\xa0", "\xc3\xa1", "\xc3\xa2", "\xc3\xa3"};
  for (size_t i = 0; i < std::size(steps); i++) {
    SCOPED_TRACE(steps[i].name);
    dir.Write("c/" + std::string(newcomers[i]) + ".txt", "newcomer " + std::to_string(i));
    steps[i].act();
    EXPECT_EQ(viewed("?.txt"), "e acute");
    form()->FileListBox1->SetDirectory("C:\\sub");  // the list read afresh
    form()->FileListBox1->SetDirectory("C:\\");
    EXPECT_EQ(viewed("?.txt"), "e acute");
    EXPECT_EQ(viewed("?~" + std::to_string(i + 2) + ".txt"), "newcomer " + std::to_string(i));
  }
}

// Started on no drive, the window starts in the first drive's root and the
// drives work as ever.
TEST(NavigationWithoutDrive, StartsInTheFirstDrivesRoot) {
  TempDir dir;
  dir.Write("here/a.txt", "a");
  dir.Write("d/on-d.txt", "d");
  dir.Write("e/on-e.txt", "e");
  ScopedDrives drives("D=" + (dir / "d") + ";E=" + (dir / "e"));
  testing::internal::CaptureStderr();
  HeadlessWindow window(dir / "here");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("lies on no drive; starting in D:\\"), std::string::npos);
  TForm1 *form = window.form();
  EXPECT_EQ(form->DriveComboBox1->Drive(), 'd');
  EXPECT_EQ(LastDrive, "d");
  EXPECT_EQ(form->DirectoryListBox1->Rows()[0].Name, "D:\\");
  EXPECT_EQ(form->FileListBox1->Items(), std::vector<std::string>{"on-d.txt"});
  form->DriveComboBox1->SetDrive('e');
  EXPECT_EQ(form->FileListBox1->Items(), std::vector<std::string>{"on-e.txt"});
  EXPECT_EQ(LastDrive, "e");
}

}  // namespace
