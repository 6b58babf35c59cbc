// The navigation components' models run headless: the drive chooser, the
// folder tree and the file list, over drive maps of temporary folders.
#include "platform/components/navigation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/components/form.h"
#include "platform/files/file_streams.h"
#include "platform/files/folders.h"
#include "platform/host/host_folder.h"
#include "platform/win/current_folder.h"
#include "platform/win/drive_map.h"
#include "platform/win/error.h"
#include "tests/support/test_support.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Works the drive chooser, the folder tree and the file list without a window, over temporary
// folders mapped to drive letters. Input goes in through the setters and the User calls; results
// are read from rows, events, revisions and the process's current folder, which the components
// themselves move. HostCwd gives that folder as a host path, to be set against the Windows path a
// component reports. The drive map and the current folder belong to the whole process, so they
// must be in place before a component is constructed.
std::string HostCwd() { return fs::current_path().string(); }

// C holds one subfolder and one file; D holds a deeper path whose last folder mixes letter case, a
// dot-folder and a file, to show what the tree sorts and what it leaves out.
class NavigationModelTest : public ::testing::Test {
 protected:
  NavigationModelTest() {
    dir.MakeDir("c/sub");
    dir.Write("c/one.txt", "1");
    dir.MakeDir("d/work/deep/B");
    dir.MakeDir("d/work/deep/a");
    dir.MakeDir("d/work/deep/.git");
    dir.MakeDir("d/work/deep/c");
    dir.Write("d/work/deep/file.txt", "f");
    // "gone" is never created, which makes G a drive whose root is missing.
    drives.emplace("C=" + (dir / "c") + ";D=" + (dir / "d") + ";G=" + (dir / "gone"));
    cwd.emplace(dir / "c");
  }

  TempDir dir;
  // Optional, because the folders they refer to are made in the constructor's body. Members are
  // destroyed in reverse order, so the current folder and the drive map are released before the
  // temporary folder.
  std::optional<ScopedDrives> drives;
  std::optional<ScopedHostDir> cwd;
};

using DriveChooserTest = NavigationModelTest;

TEST_F(DriveChooserTest, ChangeEventRunsBeforeTheSetterReturnsAndOnlyForAnotherLetter) {
  TDriveComboBox chooser(nullptr);
  EXPECT_EQ(chooser.Drive(), 'c');
  // At least two, since the map also names G, and this test leaves open whether a drive with a
  // missing root is listed.
  ASSERT_GE(chooser.Items.size(), 2u);
  EXPECT_EQ(chooser.Items[0].Letter, 'C');
  EXPECT_EQ(chooser.Items[1].Letter, 'D');

  std::vector<char> seen;  // the letter shown, as each event saw it
  chooser.OnChange = [&](TObject *sender) {
    EXPECT_EQ(sender, &chooser);
    // Reading the letter inside the event shows that it was already changed when the event ran.
    seen.push_back(chooser.Drive());
  };

  struct Case {
    const char *name;
    char letter;
    // Cumulative: a row that repeats the list above it expects no event from its own call.
    std::vector<char> seenAfter;  // every event so far
  } cases[] = {
      {"another letter, uppercase", 'D', {'d'}},
      {"the same letter, lowercase", 'd', {'d'}},
      {"the same letter, uppercase", 'D', {'d'}},
      {"back to c", 'c', {'d', 'c'}},
      {"no drive", 0, {'d', 'c', 0}},
      {"no drive again", 0, {'d', 'c', 0}},
      {"a drive after none", 'C', {'d', 'c', 0, 'c'}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    chooser.SetDrive(c.letter);
    EXPECT_EQ(seen, c.seenAfter);
    // The list is never empty, as the first case already raises an event, and its last entry is
    // the letter now shown.
    EXPECT_EQ(chooser.Drive(), c.seenAfter.back());
  }

  unsigned revision = chooser.Revision;
  chooser.FillList();
  // The cases raised four events; FillList adds the fifth although the letter is still c. Refresh,
  // in the next test, raises none.
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_GT(chooser.Revision, revision);
}

TEST(DriveChooser, OpeningReadsTheDriveListAgainWithoutAnEvent) {
  TempDir dir;
  std::string table = dir / "mountinfo", saved = platform::MountTablePath;
  auto mount = [&](const std::string &extra) {
    // The stream truncates the file, and as a temporary it is closed at the end of the statement,
    // so the table is complete on disk before anything reads it.
    std::ofstream(table) << "21 1 8:1 / / rw - ext4 /dev/sda1 rw\n" << extra;
  };
  mount("");
  platform::MountTablePath = table;
  {
    ScopedDrives defaults("");
    ScopedHostDir cwd(dir.path());
    TDriveComboBox chooser(nullptr);
    int events = 0;
    chooser.OnChange = [&](TObject *) { events++; };
    ASSERT_EQ(chooser.Items.size(), 1u);
    mount("30 21 8:17 / /media/usb rw - vfat /dev/sdb1 rw\n");
    unsigned revision = chooser.Revision;
    chooser.Refresh();
    ASSERT_EQ(chooser.Items.size(), 2u);
    EXPECT_EQ(chooser.Items[1].Letter, 'D');
    // The row follows from the table's text; nothing in this test creates that folder.
    EXPECT_EQ(chooser.Items[1].HostRoot, "/media/usb");
    EXPECT_GT(chooser.Revision, revision);
    EXPECT_EQ(chooser.Drive(), 'c');
    EXPECT_EQ(events, 0);
  }
  // Put back after the inner block, when the chooser and the scoped drive map are gone, and before
  // the reload, which would otherwise read the temporary table again.
  platform::MountTablePath = saved;
  platform::ReloadDrives();
}

TEST_F(DriveChooserTest, StartedOutsideEveryDriveStartsInTheFirstDrivesRoot) {
  TempDir elsewhere;
  ScopedHostDir outside(elsewhere.path());
  // The capture spans both constructors, so the single newline counted below also shows that the
  // second component does not repeat the message.
  testing::internal::CaptureStderr();
  TDriveComboBox chooser(nullptr);
  TDirectoryListBox tree(nullptr);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(chooser.Drive(), 'c');
  EXPECT_EQ(tree.Directory(), "C:\\");
  EXPECT_EQ(tree.Rows()[0].Name, "C:\\");
  // Constructing the components moved the process itself, not just the folder they show.
  EXPECT_EQ(HostCwd(), dir / "c");
  // One line, naming the program and the folder it left.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find(elsewhere.path() + " lies on no drive; starting in C:\\"), std::string::npos) << said;
  // rfind with position 0 can match only at the very start, so this tests for a prefix.
  EXPECT_EQ(said.rfind(program_invocation_short_name, 0), 0u) << said;
}

using FolderTreeTest = NavigationModelTest;

TEST_F(FolderTreeTest, SetDriveMovesToThatDrivesCurrentFolder) {
  SetCurrentDir("D:\\work\\deep");  // D remembers this folder
  // Leaves D again, so that the tree starts on C and SetDrive has a real move to make.
  SetCurrentDir("C:\\");
  TDirectoryListBox tree(nullptr);
  ASSERT_EQ(tree.Directory(), "C:\\");
  EXPECT_EQ(tree.Drive(), 'C');

  std::vector<std::string> changes;  // the folder and the host's directory, as the event saw them
  // Both are recorded inside the event, which proves that the tree and the process had moved
  // before it was raised.
  tree.OnChange = [&](TObject *) { changes.push_back(tree.Directory() + "|" + HostCwd()); };
  tree.SetDrive('d');
  EXPECT_EQ(changes, std::vector<std::string>{"D:\\work\\deep|" + (dir / "d/work/deep")});
  EXPECT_EQ(GetCurrentDir(), "D:\\work\\deep");
  EXPECT_EQ(tree.Drive(), 'D');

  struct Row {
    std::string name, path;
    int level;
    bool open;
  };
  // The open folders from the root down come first, then the subfolders of the last one. Case is
  // folded, giving a, B, c where byte order would put B first; .git and file.txt do not appear.
  std::vector<Row> expected = {
      {"D:\\", "D:\\", 0, true},
      {"work", "D:\\work", 1, true},
      {"deep", "D:\\work\\deep", 2, true},
      {"a", "D:\\work\\deep\\a", 3, false},
      {"B", "D:\\work\\deep\\B", 3, false},
      {"c", "D:\\work\\deep\\c", 3, false},
  };
  ASSERT_EQ(tree.Rows().size(), expected.size());
  for (size_t i = 0; i < expected.size(); i++) {
    SCOPED_TRACE(expected[i].path);
    EXPECT_EQ(tree.Rows()[i].Name, expected[i].name);
    EXPECT_EQ(tree.Rows()[i].Path, expected[i].path);
    EXPECT_EQ(tree.Rows()[i].Level, expected[i].level);
    EXPECT_EQ(tree.Rows()[i].Open, expected[i].open);
  }
  // The folder shown is the selected row: "deep" is the third, index 2.
  EXPECT_EQ(tree.ItemIndex, 2);

  // The drive it shows, in either case: nothing happens.
  tree.SetDrive('D');
  tree.SetDrive('d');
  EXPECT_EQ(changes.size(), 1u);
}

TEST_F(FolderTreeTest, RootRowsAndARootWithoutSubfolders) {
  TDirectoryListBox tree(nullptr);
  // The root and "sub"; one.txt is no folder and gets no row.
  ASSERT_EQ(tree.Rows().size(), 2u);
  EXPECT_EQ(tree.Rows()[0].Name, "C:\\");
  EXPECT_EQ(tree.Rows()[0].Path, "C:\\");
  EXPECT_EQ(tree.Rows()[1].Name, "sub");
  EXPECT_EQ(tree.Rows()[1].Path, "C:\\sub");
  EXPECT_EQ(tree.Rows()[1].Level, 1);
  EXPECT_EQ(tree.ItemIndex, 0);
}

TEST_F(FolderTreeTest, AFolderThatCannotBeEnteredRaisesAndLeavesTheTree) {
  TDirectoryListBox tree(nullptr);
  int changes = 0;
  tree.OnChange = [&](TObject *) { changes++; };
  // A file in place of a folder cannot be entered, whoever runs the test.
  for (const char *path : {"C:\\one.txt", "C:\\missing"}) {
    SCOPED_TRACE(path);
    EXPECT_THROW(tree.SetDirectory(path), EPlatformError);
    EXPECT_EQ(tree.Directory(), "C:\\");
    // The process must not have moved either, or the tree and the current folder would disagree
    // after a failure.
    EXPECT_EQ(HostCwd(), dir / "c");
  }
  // A drive whose folder does not exist.
  EXPECT_THROW(tree.SetDrive('g'), EPlatformError);
  EXPECT_EQ(tree.Directory(), "C:\\");
  EXPECT_EQ(changes, 0);
}

TEST_F(FolderTreeTest, SetDriveFallsBackToTheRootWhenTheDrivesFolderHasGone) {
  SetCurrentDir("D:\\work\\deep");
  SetCurrentDir("C:\\");
  // Removed once the process is back on C, so what is missing is the folder remembered for D,
  // while D's root still exists. With G the root is missing too, and SetDrive raises instead.
  fs::remove_all(dir / "d/work");
  TDirectoryListBox tree(nullptr);
  int changes = 0;
  tree.OnChange = [&](TObject *) { changes++; };
  tree.SetDrive('D');
  EXPECT_EQ(tree.Directory(), "D:\\");
  EXPECT_EQ(HostCwd(), dir / "d");
  // The failed try at the remembered folder raises no event of its own.
  EXPECT_EQ(changes, 1);
}

TEST_F(FolderTreeTest, ClickSelectsAndOpeningMovesThenRaisesTheDoubleClick) {
  TDirectoryListBox tree(nullptr);
  std::vector<std::string> events;
  tree.OnChange = [&](TObject *) { events.push_back("change " + tree.Directory()); };
  tree.OnClick = [&](TObject *) { events.push_back("click " + std::to_string(tree.ItemIndex)); };
  tree.OnDblClick = [&](TObject *) { events.push_back("double " + tree.Directory()); };

  tree.UserClick(1);
  tree.UserClick(1);  // the same row again still clicks
  tree.UserOpen(1, true);
  // The flag decides whether a double click is raised. With false, going back to the root gives
  // "change C:\" alone.
  tree.UserOpen(0, false);
  tree.UserOpen(0, true);  // the folder it shows: no change, still a double click
  EXPECT_EQ(events, (std::vector<std::string>{"click 1", "click 1", "change C:\\sub", "double C:\\sub", "change C:\\",
                                              "double C:\\"}));
  EXPECT_EQ(HostCwd(), dir / "c");
}

// --- file list ---

TEST(FileListTest, ListsRegularFilesAndLinksToThemInFoldedOrder) {
  TempDir dir;
  for (const char *name : {"b.txt", "A.txt", "c.TXT", "_x", "Zeta", ".hidden"}) dir.Write(name, name);
  dir.MakeDir("folder");
  fs::create_symlink(dir / "b.txt", dir / "link");
  fs::create_symlink(dir / "folder", dir / "folderlink");
  fs::create_symlink(dir / "missing", dir / "dangling");
  // Neither a regular file nor a link to one, so it must stay out of the list, as must the folder,
  // the link to it, the dangling link and the dot-file.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  dir.Write("folder/inner.txt", "i");

  ScopedDrives drives("C=" + dir.path());
  ScopedHostDir cwd(dir.path());
  TFileListBox list(nullptr);
  EXPECT_EQ(list.Directory(), "C:\\");
  // a to z fold onto A to Z, so "link" sorts before "_x" (0x5F) and after "c.TXT".
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"A.txt", "b.txt", "c.TXT", "link", "Zeta", "_x"}));
  EXPECT_EQ(list.ItemIndex, -1);
  // A row is found by its text as it stands, case and all.
  EXPECT_EQ(list.IndexOf("link"), 3);
  EXPECT_EQ(list.IndexOf("LINK"), -1);
  EXPECT_EQ(list.IndexOf(".hidden"), -1);

  std::vector<int> clicks;
  list.OnClick = [&](TObject *) { clicks.push_back(list.ItemIndex); };
  list.UserSelect(2);
  list.UserSelect(2);  // selecting the row again views it again
  // Clearing the selection is an event too, and the handler sees -1.
  list.UserSelect(-1);
  EXPECT_EQ(clicks, (std::vector<int>{2, 2, -1}));

  // Selects a row first, so that the -1 after the move shows a reset and not just the starting
  // value.
  list.UserSelect(1);
  unsigned revision = list.Revision;
  list.SetDirectory("C:\\folder");
  EXPECT_EQ(list.Items(), std::vector<std::string>{"inner.txt"});
  EXPECT_EQ(list.ItemIndex, -1);
  EXPECT_EQ(HostCwd(), dir / "folder");
  EXPECT_GT(list.Revision, revision);

  revision = list.Revision;
  list.SetDirectory("C:\\folder");
  // Setting the folder already shown leaves the revision alone, so a view that watches it has
  // nothing to redraw.
  EXPECT_EQ(list.Revision, revision);
  EXPECT_THROW(list.SetDirectory("C:\\b.txt"), EPlatformError);
  // The failed move keeps the folder shown before it.
  EXPECT_EQ(list.Directory(), "C:\\folder");
}

TEST(FileListTest, AddHostFileRowOpensAgainThroughItsName) {
  struct Case {
    const char *name;
    const char *folder;  // relative to the drive's root, "" for the root
    const char *hostName;
    const char *shownName;  // code page 932
    const char *winPath;
  } cases[] = {
      {"dot-file in the root", "", ".hidden", ".hidden", "C:\\.hidden"},
      {"dot-file below the root", "sub", ".profile", ".profile", "C:\\sub\\.profile"},
      {"name code page 932 lacks", "sub", ".caf\xc3\xa9", ".caf?", "C:\\sub\\.caf?"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string folder = dir.MakeDir(c.folder);
    dir.Write(std::string(c.folder) + "/visible.txt", "v");
    dir.Write(std::string(c.folder) + "/" + c.hostName, "hidden bytes");
    ScopedDrives drives("C=" + dir.path());
    ScopedHostDir cwd(folder);
    TFileListBox list(nullptr);
    // The dot-file is on disk already, yet the list leaves it out until AddHostFile names it.
    ASSERT_EQ(list.Items(), std::vector<std::string>{"visible.txt"});

    unsigned revision = list.Revision;
    int row = list.AddHostFile(c.hostName);
    // Row 0 is visible.txt, and the added row goes after it.
    EXPECT_EQ(row, 1);
    EXPECT_EQ(list.Items()[row], c.shownName);
    EXPECT_GT(list.Revision, revision);

    // For the last case no file called ".caf?" exists on disk: the shown name has to lead back to
    // the host's UTF-8 name, and the bytes read prove that it was this file and not visible.txt.
    TReadStream *file = OpenForReading(c.winPath);
    ASSERT_NE(file, nullptr);
    char bytes[32] = {};
    size_t read = ReadStream(file, bytes, sizeof bytes);
    CloseStream(file);
    EXPECT_EQ(std::string(bytes, read), "hidden bytes");
  }
}

// A list and a tree made in the folder being read ahead at the start take
// their rows from that reading when the rows are first asked for, and then
// are as if made without it.
TEST(FileListTest, ListAndTreeMadeInTheFolderReadAheadTakeItsRows) {
  TempDir dir;
  // The number is there to make the folder itself large enough to be read ahead; the assertion on
  // its size below stops the test early if a file system stores it more compactly.
  for (int i = 0; i < 20000; i++) dir.Write("f" + std::to_string(i), "");
  dir.Write(".dot", "d");
  dir.MakeDir("sub");
  dir.Write("sub/inner.txt", "i");
  ASSERT_GE(platform::HostFolderSize(dir.path()), platform::kFolderSizeWorthAhead);
  ScopedDrives drives("C=" + dir.path());
  ScopedHostDir cwd(dir.path());
  // The reference rows, taken before any reading ahead starts and copied out of components that
  // live only for the statement.
  std::vector<std::string> files = TFileListBox(nullptr).Items();
  std::vector<TDirectoryListBox::Row> rows = TDirectoryListBox(nullptr).Rows();
  ASSERT_EQ(files.size(), 20000u);
  ASSERT_EQ(rows.size(), 2u);

  // Has to come before the components are made, as they look for a reading of their folder when
  // constructed.
  platform::ListFolderAhead("C:\\");
  TFileListBox list(nullptr);
  TDirectoryListBox tree(nullptr);
  // Checked before any call that asks for rows, since Rows(), Count() and Items() end the pending
  // state. ItemIndex can be read without ending it.
  EXPECT_TRUE(list.RowsPending());
  EXPECT_TRUE(tree.RowsPending());
  EXPECT_EQ(tree.ItemIndex, 0);
  ASSERT_EQ(tree.Rows().size(), rows.size());
  EXPECT_EQ(tree.Rows()[1].Name, "sub");
  EXPECT_EQ(tree.Rows()[1].Level, 1);
  EXPECT_EQ(list.Count(), 20000);
  EXPECT_EQ(list.Items(), files);
  EXPECT_FALSE(list.RowsPending() || tree.RowsPending());

  // A row added to rows still pending comes after them.
  platform::ListFolderAhead("C:\\");
  TFileListBox adding(nullptr);
  // The listed files take rows 0 to 19999, so the added one gets 20000. The dot-file was not among
  // them and does not appear twice.
  EXPECT_EQ(adding.AddHostFile(".dot"), 20000);
  EXPECT_EQ(adding.Items().back(), ".dot");
  // Moved elsewhere before its rows were asked for, a list shows that folder.
  platform::ListFolderAhead("C:\\");
  TFileListBox moved(nullptr);
  moved.SetDirectory("C:\\sub");
  // The move drops the rows still to come for C:\, so they cannot turn up later in the list of
  // C:\sub.
  EXPECT_FALSE(moved.RowsPending());
  EXPECT_EQ(moved.Items(), std::vector<std::string>{"inner.txt"});
}

}  // namespace
