// The component models run headless: the text pane, the drive chooser, the
// folder tree, the file list, the picture loader and the application's
// exception guard, over drive maps of temporary folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "platform/components/form.h"
#include "platform/components/image.h"
#include "platform/components/memo.h"
#include "platform/components/navigation.h"
#include "platform/files/file_streams.h"
#include "platform/files/folders.h"
#include "platform/host/host_folder.h"
#include "platform/win/current_folder.h"
#include "platform/win/drive_map.h"
#include "platform/win/error.h"
#include "tests/support/file_builders.h"
#include "tests/support/test_support.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// The process's real directory, to set beside the drive-letter path a component reports: the tests
// below check that the two move together.
std::string HostCwd() { return fs::current_path().string(); }

// --- text pane ---

TEST(MemoTest, AddBreaksLinesOnlyAtCrLfPairs) {
  struct Case {
    const char *name;
    std::vector<std::string> added;
    std::vector<std::string> lines;
  } cases[] = {
      {"a text, then an empty text", {"a", ""}, {"a", ""}},
      {"two CR LF pairs make three lines", {"x\r\ny\r\nz"}, {"x", "y", "z"}},
      {"a closing CR LF leaves an empty line", {"x\r\n"}, {"x", ""}},
      {"a lone LF or CR stays in its line", {"a\nb", "c\rd"}, {"a\nb", "c\rd"}},
      {"LF CR is no pair", {"a\n\rb"}, {"a\n\rb"}},
      {"CR CR LF keeps the first CR", {"a\r\r\nb"}, {"a\r", "b"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh pane for each case, so its lines come from this case alone. "x\r\n" gives "x" and
    // "", because what follows the last pair counts as a line even when nothing is there.
    TMemo memo(nullptr);
    for (const std::string &text : c.added) memo.Add(text);
    EXPECT_EQ(memo.Lines, c.lines);
  }
}

TEST(MemoTest, ClearEmptiesAndTextEndsEveryLineWithCrLf) {
  TMemo memo(nullptr);
  memo.Add("old");
  // Both counters are compared with their values before the call: ClearCount has to grow by
  // exactly one, while Revision may grow by more than one step.
  unsigned clears = memo.ClearCount, revision = memo.Revision;
  memo.Clear();
  EXPECT_TRUE(memo.Lines.empty());
  EXPECT_EQ(memo.Text(), "");
  EXPECT_EQ(memo.ClearCount, clears + 1);
  EXPECT_GT(memo.Revision, revision);

  revision = memo.Revision;
  memo.Add("a");
  memo.Add("");
  memo.Add("b\nc");
  EXPECT_GT(memo.Revision, revision);
  // Three lines, each closed by CR LF, the last one too. The empty line shows as two pairs in a
  // row, and the lone LF inside "b\nc" is passed through unchanged.
  EXPECT_EQ(memo.Text(), "a\r\n\r\nb\nc\r\n");
}

// --- navigation: C and D are temporary folders, the process starts in C ---

class NavigationModelTest : public ::testing::Test {
 protected:
  // Builds the host folders before the drive map and the current directory that refer to them. G
  // is mapped to a folder that is never made, for the failing case. The folders in deep mix upper
  // and lower case to show the sort order, and .git and file.txt are there to be left out of the
  // tree.
  NavigationModelTest() {
    dir.MakeDir("c/sub");
    dir.Write("c/one.txt", "1");
    dir.MakeDir("d/work/deep/B");
    dir.MakeDir("d/work/deep/a");
    dir.MakeDir("d/work/deep/.git");
    dir.MakeDir("d/work/deep/c");
    dir.Write("d/work/deep/file.txt", "f");
    drives.emplace("C=" + (dir / "c") + ";D=" + (dir / "d") + ";G=" + (dir / "gone"));
    cwd.emplace(dir / "c");
  }

  // Members are destroyed in reverse order, so dir has to stay first: the current directory and
  // the drive map are given up before the folders they point into. The other two are optional
  // because their paths exist only once the constructor body has made the folders.
  TempDir dir;
  std::optional<ScopedDrives> drives;
  std::optional<ScopedHostDir> cwd;
};

using DriveChooserTest = NavigationModelTest;

// The chooser reports its letter in lower case but lists its items in upper case. SetDrive takes
// either case, compares without regard to it, and raises OnChange while it is still running.
TEST_F(DriveChooserTest, ChangeEventRunsBeforeTheSetterReturnsAndOnlyForAnotherLetter) {
  TDriveComboBox chooser(nullptr);
  EXPECT_EQ(chooser.Drive(), 'c');
  // A lower bound only: whether G, whose folder does not exist, gets an item is left open here. It
  // also keeps the two lookups below in range.
  ASSERT_GE(chooser.Items.size(), 2u);
  EXPECT_EQ(chooser.Items[0].Letter, 'C');
  EXPECT_EQ(chooser.Items[1].Letter, 'D');

  std::vector<char> seen;  // the letter shown, as each event saw it
  // Asks the chooser for its letter inside the event, so the new letter must be in place before
  // OnChange is raised; an event raised too early would record the old one.
  chooser.OnChange = [&](TObject *sender) {
    EXPECT_EQ(sender, &chooser);
    seen.push_back(chooser.Drive());
  };

  struct Case {
    const char *name;
    char letter;
    // Cumulative, so a missing event and a surplus one both show up. Setting 'd' after 'D' leaves
    // {'d'}, and a second 0 adds nothing to {'d', 'c', 0}.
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
    // Compared straight after the setter returns, which an event put off until later would fail.
    EXPECT_EQ(seen, c.seenAfter);
    EXPECT_EQ(chooser.Drive(), c.seenAfter.back());
  }

  unsigned revision = chooser.Revision;
  chooser.FillList();
  // The cases above leave four events, d, c, none and c; filling the list raises a fifth although
  // no other letter was set.
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_GT(chooser.Revision, revision);
}

TEST(DriveChooser, OpeningReadsTheDriveListAgainWithoutAnEvent) {
  TempDir dir;
  std::string table = dir / "mountinfo", saved = platform::MountTablePath;
  auto mount = [&](const std::string &extra) {
    // Opening the stream empties the file, so each call replaces the whole table: the root's line,
    // then the extra ones. The stream is a temporary that closes at the end of the statement, so
    // the table is complete before a chooser reads it.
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
    // The second mount appears while the chooser exists. Its one item stood for the root as C, so
    // the new mount should take the next letter, D.
    mount("30 21 8:17 / /media/usb rw - vfat /dev/sdb1 rw\n");
    unsigned revision = chooser.Revision;
    chooser.Refresh();
    ASSERT_EQ(chooser.Items.size(), 2u);
    EXPECT_EQ(chooser.Items[1].Letter, 'D');
    EXPECT_EQ(chooser.Items[1].HostRoot, "/media/usb");
    EXPECT_GT(chooser.Revision, revision);
    EXPECT_EQ(chooser.Drive(), 'c');
    // Unlike FillList, Refresh keeps the drive and stays silent; only the items and Revision
    // change.
    EXPECT_EQ(events, 0);
  }
  platform::MountTablePath = saved;
  // Has to follow the assignment, since the drives are read from the table that MountTablePath
  // names at that moment.
  platform::ReloadDrives();
}

TEST_F(DriveChooserTest, StartedOutsideEveryDriveStartsInTheFirstDrivesRoot) {
  TempDir elsewhere;
  // Laid over the fixture's own current directory, so the process stands in a folder that neither
  // C nor D contains.
  ScopedHostDir outside(elsewhere.path());
  testing::internal::CaptureStderr();
  TDriveComboBox chooser(nullptr);
  // Built inside the same capture as the chooser, so the single line counted below covers both:
  // the tree must not say the same thing a second time.
  TDirectoryListBox tree(nullptr);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(chooser.Drive(), 'c');
  EXPECT_EQ(tree.Directory(), "C:\\");
  EXPECT_EQ(tree.Rows()[0].Name, "C:\\");
  EXPECT_EQ(HostCwd(), dir / "c");
  // One line, naming the program and the folder it left.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find(elsewhere.path() + " lies on no drive; starting in C:\\"), std::string::npos) << said;
  // rfind with position 0 can match only at the very start, so this asks whether the line begins
  // with the program's name.
  EXPECT_EQ(said.rfind(program_invocation_short_name, 0), 0u) << said;
}

using FolderTreeTest = NavigationModelTest;

TEST_F(FolderTreeTest, SetDriveMovesToThatDrivesCurrentFolder) {
  SetCurrentDir("D:\\work\\deep");  // D remembers this folder
  // Going back to C moves the process but leaves D's remembered folder as it was, which is what
  // SetDrive('d') picks up below.
  SetCurrentDir("C:\\");
  TDirectoryListBox tree(nullptr);
  ASSERT_EQ(tree.Directory(), "C:\\");
  EXPECT_EQ(tree.Drive(), 'C');

  std::vector<std::string> changes;  // the folder and the host's directory, as the event saw them
  // Records the tree's folder and the process's directory together, so the event must come after
  // both have moved.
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
  // The folders on the way to the current one are open, one level deeper each; below it come its
  // subfolders, closed, at level 3. They sort without regard to case, so B stands between a and c,
  // and .git and file.txt get no row.
  std::vector<Row> expected = {
      {"D:\\", "D:\\", 0, true},
      {"work", "D:\\work", 1, true},
      {"deep", "D:\\work\\deep", 2, true},
      {"a", "D:\\work\\deep\\a", 3, false},
      {"B", "D:\\work\\deep\\B", 3, false},
      {"c", "D:\\work\\deep\\c", 3, false},
  };
  // Stops the test when the counts differ, so the loop never reads past the tree's rows.
  ASSERT_EQ(tree.Rows().size(), expected.size());
  for (size_t i = 0; i < expected.size(); i++) {
    SCOPED_TRACE(expected[i].path);
    EXPECT_EQ(tree.Rows()[i].Name, expected[i].name);
    EXPECT_EQ(tree.Rows()[i].Path, expected[i].path);
    EXPECT_EQ(tree.Rows()[i].Level, expected[i].level);
    EXPECT_EQ(tree.Rows()[i].Open, expected[i].open);
  }
  // Row 2 is "deep", the folder the tree stands in, rather than one of its subfolders.
  EXPECT_EQ(tree.ItemIndex, 2);

  // The drive it shows, in either case: nothing happens.
  tree.SetDrive('D');
  tree.SetDrive('d');
  EXPECT_EQ(changes.size(), 1u);
}

TEST_F(FolderTreeTest, RootRowsAndARootWithoutSubfolders) {
  TDirectoryListBox tree(nullptr);
  // C holds the folder sub and the file one.txt; the file gets no row, which leaves the root and
  // sub.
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
    // Checked beside the tree's own folder, because a move that fails halfway could leave the
    // process in one place and the tree in another.
    EXPECT_EQ(HostCwd(), dir / "c");
  }
  // A drive whose folder does not exist.
  EXPECT_THROW(tree.SetDrive('g'), EPlatformError);
  // G's root is missing as well, so there is nothing to fall back to and the call raises, unlike D
  // in the next test. The count below covers the three failed moves together.
  EXPECT_EQ(tree.Directory(), "C:\\");
  EXPECT_EQ(changes, 0);
}

TEST_F(FolderTreeTest, SetDriveFallsBackToTheRootWhenTheDrivesFolderHasGone) {
  SetCurrentDir("D:\\work\\deep");
  SetCurrentDir("C:\\");
  // Deleted while the process stands in C, so D still remembers a folder that no longer exists.
  // Its parent goes with it, which leaves the root as the nearest folder on the drive.
  fs::remove_all(dir / "d/work");
  TDirectoryListBox tree(nullptr);
  int changes = 0;
  tree.OnChange = [&](TObject *) { changes++; };
  tree.SetDrive('D');
  EXPECT_EQ(tree.Directory(), "D:\\");
  EXPECT_EQ(HostCwd(), dir / "d");
  // The failed attempt at the remembered folder must not show: the fallback counts as one move
  // with one event.
  EXPECT_EQ(changes, 1);
}

// A click selects a row and leaves the folder alone; opening a row moves there. The events go into
// one list, so their order is checked along with their number.
TEST_F(FolderTreeTest, ClickSelectsAndOpeningMovesThenRaisesTheDoubleClick) {
  TDirectoryListBox tree(nullptr);
  std::vector<std::string> events;
  tree.OnChange = [&](TObject *) { events.push_back("change " + tree.Directory()); };
  tree.OnClick = [&](TObject *) { events.push_back("click " + std::to_string(tree.ItemIndex)); };
  tree.OnDblClick = [&](TObject *) { events.push_back("double " + tree.Directory()); };

  tree.UserClick(1);
  tree.UserClick(1);  // the same row again still clicks
  // The second argument decides whether OnDblClick follows. With true, "change" comes first and
  // "double" after it, both already seeing C:\sub; with false, as in the next call, "change"
  // stands alone.
  tree.UserOpen(1, true);
  tree.UserOpen(0, false);
  tree.UserOpen(0, true);  // the folder it shows: no change, still a double click
  EXPECT_EQ(events, (std::vector<std::string>{"click 1", "click 1", "change C:\\sub", "double C:\\sub", "change C:\\",
                                              "double C:\\"}));
  // Back where it began: row 1 led down into sub and row 0, the root, led up again.
  EXPECT_EQ(HostCwd(), dir / "c");
}

// --- file list ---

TEST(FileListTest, ListsRegularFilesAndLinksToThemInFoldedOrder) {
  TempDir dir;
  for (const char *name : {"b.txt", "A.txt", "c.TXT", "_x", "Zeta", ".hidden"}) dir.Write(name, name);
  dir.MakeDir("folder");
  // Links are judged by what they lead to: this one reaches a regular file and is listed, while
  // the next two, to a folder and to nothing, are left out.
  fs::create_symlink(dir / "b.txt", dir / "link");
  fs::create_symlink(dir / "folder", dir / "folderlink");
  fs::create_symlink(dir / "missing", dir / "dangling");
  // Neither a folder nor a regular file, so it must get no row.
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
  // Each call raises OnClick, even for the row already selected, and -1 takes the selection away
  // but still counts as a click.
  list.UserSelect(2);
  list.UserSelect(2);  // selecting the row again views it again
  list.UserSelect(-1);
  EXPECT_EQ(clicks, (std::vector<int>{2, 2, -1}));

  // Selects a row first, so that the -1 expected after the move shows a reset and not a value left
  // from before.
  list.UserSelect(1);
  unsigned revision = list.Revision;
  list.SetDirectory("C:\\folder");
  EXPECT_EQ(list.Items(), std::vector<std::string>{"inner.txt"});
  EXPECT_EQ(list.ItemIndex, -1);
  EXPECT_EQ(HostCwd(), dir / "folder");
  EXPECT_GT(list.Revision, revision);

  revision = list.Revision;
  list.SetDirectory("C:\\folder");
  // Asking for the folder already shown changes nothing, so a view that watches Revision has no
  // reason to redraw.
  EXPECT_EQ(list.Revision, revision);
  // A file cannot be entered; the list raises and keeps the folder it had.
  EXPECT_THROW(list.SetDirectory("C:\\b.txt"), EPlatformError);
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
    // Gives the list one row of its own, so the added one gets index 1. It also holds other bytes
    // than the hidden file, which tells the two apart when they are read back.
    dir.Write(std::string(c.folder) + "/visible.txt", "v");
    dir.Write(std::string(c.folder) + "/" + c.hostName, "hidden bytes");
    ScopedDrives drives("C=" + dir.path());
    ScopedHostDir cwd(folder);
    TFileListBox list(nullptr);
    ASSERT_EQ(list.Items(), std::vector<std::string>{"visible.txt"});

    unsigned revision = list.Revision;
    int row = list.AddHostFile(c.hostName);
    // The new row goes at the end and is not sorted in: by its leading dot, ".hidden" would
    // otherwise stand before "visible.txt".
    EXPECT_EQ(row, 1);
    EXPECT_EQ(list.Items()[row], c.shownName);
    EXPECT_GT(list.Revision, revision);

    // Opens by the name the row shows. For the third case that is ".caf?", where "?" replaces a
    // letter of the host name, so the layer has to find its way back from the shown name to the
    // real file.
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
  for (int i = 0; i < 20000; i++) dir.Write("f" + std::to_string(i), "");
  dir.Write(".dot", "d");
  dir.MakeDir("sub");
  dir.Write("sub/inner.txt", "i");
  // Makes sure the folder is large enough to count as worth reading ahead, since the checks for
  // pending rows below depend on it.
  ASSERT_GE(platform::HostFolderSize(dir.path()), platform::kFolderSizeWorthAhead);
  ScopedDrives drives("C=" + dir.path());
  ScopedHostDir cwd(dir.path());
  // The reference: rows from a list and a tree made with no reading ahead. The temporaries are
  // gone before the reading starts, and its results must equal these.
  std::vector<std::string> files = TFileListBox(nullptr).Items();
  std::vector<TDirectoryListBox::Row> rows = TDirectoryListBox(nullptr).Rows();
  // The 20000 numbered files alone; .dot and sub are not rows of the list.
  ASSERT_EQ(files.size(), 20000u);
  ASSERT_EQ(rows.size(), 2u);

  platform::ListFolderAhead("C:\\");
  TFileListBox list(nullptr);
  TDirectoryListBox tree(nullptr);
  // Both are asked before either is asked for rows, as that first request is what ends the
  // waiting. One reading serves the list and the tree.
  EXPECT_TRUE(list.RowsPending());
  EXPECT_TRUE(tree.RowsPending());
  // The selected row is known while the rows are still pending: the folder is the drive's root,
  // which is row 0.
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
  // The pending rows take indexes 0 to 19999, so they must be brought in before the new one can be
  // given 20000.
  EXPECT_EQ(adding.AddHostFile(".dot"), 20000);
  EXPECT_EQ(adding.Items().back(), ".dot");
  // Moved elsewhere before its rows were asked for, a list shows that folder.
  platform::ListFolderAhead("C:\\");
  TFileListBox moved(nullptr);
  moved.SetDirectory("C:\\sub");
  EXPECT_FALSE(moved.RowsPending());
  EXPECT_EQ(moved.Items(), std::vector<std::string>{"inner.txt"});
}

// --- picture loader ---

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlack = 0xFF000000;

// One expected pixel, with x counted from the left and y from the top, as in y * Width + x. The
// colour carries its opacity in the top byte, so opaque red is 0xFFFF0000.
struct Pixel {
  int x, y;
  uint32_t argb;
};

TEST(PictureLoaderTest, PicksTheDecoderByExtensionAndKeepsThePictureOnFailure) {
  struct Case {
    const char *name;
    const char *fixture;  // in tests/fixtures/components; null: make a folder
    const char *copyAs;   // relative host path under drive C
    bool loads;
    // Read only where loads is true. An icon is expected at 32 x 32 whatever sizes its file holds,
    // a bitmap at its own size.
    int width, height;
    std::vector<Pixel> pixels;
  } cases[] = {
      {"bitmap, top row first", "good.bmp", "good.bmp", true, 127, 64, {{0, 0, kRed}, {0, 63, kBlack}}},
      {"extension in mixed case", "good.bmp", "good.Bmp", true, 127, 64, {}},
      {"icon with a 32 x 32 image", "smile.ico", "SMILE.ICO", true, 32, 32, {}},
      {"icon of 16, 32 and 48", "multisize.ico", "python.ico", true, 32, 32, {}},
      {"first 32 x 32 image of several",
       "colours_16_48_32_32.ico",
       "c.ico",
       true,
       32,
       32,
       {{0, 0, kGreen}, {31, 31, kGreen}}},
      {"16 x 16 only, scaled up", "only16.ico", "hopper.ico", true, 32, 32, {}},
      {"no 32 x 32: the nearest, scaled", "colours_64_16.ico", "n.ico", true, 32, 32, {{0, 0, kRed}, {31, 31, kRed}}},
      {"48 x 48 only, scaled down", "only48.ico", "big.ico", true, 32, 32, {}},
      {"bitmap with a bad bit count", "damaged.bmp", "damaged.bmp", false, 0, 0, {}},
      {"bitmap claiming a huge size", "huge.bmp", "huge.BMP", false, 0, 0, {}},
      {"ends in BMP without a dot", "good.bmp", "goodBMP", false, 0, 0, {}},
      {"dot only in the folder's name", "good.bmp", "set.bmp/picture", false, 0, 0, {}},
      {"another extension", "good.bmp", "good.bmp.txt", false, 0, 0, {}},
      {"an icon named .bmp is not a bitmap", "smile.ico", "smile.bmp", false, 0, 0, {}},
      {"a bitmap named .ico is not an icon", "good.bmp", "good.ico", false, 0, 0, {}},
      {"a folder named .bmp", nullptr, "folder.bmp", false, 0, 0, {}},
      {"a FIFO named .bmp never blocks", nullptr, "pipe.bmp", false, 0, 0, {}},
  };

  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string target = dir / c.copyAs;
    if (c.fixture) {
      dir.Write(c.copyAs, ReadFile(testing_support::FixturesDir() + "/components/" + c.fixture));
    } else if (std::string(c.copyAs) == "pipe.bmp") {
      // Nobody writes to this FIFO, so a plain blocking open for reading would wait for ever; that
      // the case ends at all is part of what it checks.
      ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
    } else {
      dir.MakeDir(c.copyAs);
    }
    // A good picture to load first, so that a failed load has something to keep and the comparison
    // with previous means something.
    dir.Write("previous.ico", ReadFile(testing_support::FixturesDir() + "/components/colours_16_48_32_32.ico"));
    ScopedDrives drives("C=" + dir.path());
    ScopedHostDir cwd(dir.path());

    TImage image(nullptr);
    image.LoadFromFile("C:\\previous.ico");
    ASSERT_EQ(image.Picture.Width, 32);
    TPicture previous = image.Picture;
    unsigned revision = image.Revision;

    std::string winPath = "C:\\" + std::string(c.copyAs);
    // Turns the host path into the drive's form: "set.bmp/picture" becomes C:\set.bmp\picture,
    // whose only dot belongs to the folder.
    for (char &ch : winPath)
      if (ch == '/') ch = '\\';
    if (c.loads) {
      ASSERT_NO_THROW(image.LoadFromFile(winPath));
      EXPECT_EQ(image.Picture.Width, c.width);
      EXPECT_EQ(image.Picture.Height, c.height);
      EXPECT_EQ(image.Picture.Pixels.size(), static_cast<size_t>(c.width) * c.height);
      EXPECT_GT(image.Revision, revision);
      for (const Pixel &p : c.pixels)
        EXPECT_EQ(image.Picture.Pixels[p.y * image.Picture.Width + p.x], p.argb) << "at " << p.x << "," << p.y;
    } else {
      // Caught by hand because the message matters too: it has to contain the path that could not
      // be loaded.
      try {
        image.LoadFromFile(winPath);
        ADD_FAILURE() << "loaded";
      } catch (const EPlatformError &e) {
        EXPECT_NE(std::string(e.what()).find(winPath), std::string::npos) << e.what();
      }
      EXPECT_EQ(image.Picture.Width, previous.Width);
      EXPECT_EQ(image.Picture.Height, previous.Height);
      EXPECT_EQ(image.Picture.Pixels, previous.Pixels);
    }
  }
}

// A bitmap or an icon that the file holds less of than its headers promise
// (its header, its colour table, its pixels; an icon's directory, one of its
// images) is a picture that cannot be read, whatever the reader would make
// of the rest; bytes past the promised ones are no damage.
TEST(PictureLoaderTest, PicturesCutShortAreNotRead) {
  struct Case {
    std::string name, bytes;
    bool loads;
  };
  std::vector<Case> cases;
  const struct {
    const char *name;
    // The values are the bit count, the compression (1 and 2 run-length, 3 bit fields), the
    // header's length and whether the top row comes first, as the names beside them show. Those
    // left out keep the defaults of BitmapKind.
    BitmapKind kind;
  } bitmaps[] = {
      {"1 bit", {1}},
      {"4 bits", {4}},
      {"8 bits", {8}},
      {"16 bits", {16}},
      {"24 bits", {24}},
      {"32 bits", {32}},
      {"16 bits, bit fields", {16, 3}},
      {"32 bits, bit fields", {32, 3}},
      {"8 bits run-length encoded", {8, 1}},
      {"4 bits run-length encoded", {4, 2}},
      {"old header, 8 bits", {8, 0, 12}},
      {"old header, 24 bits", {24, 0, 12}},
      {"version 4 header, 24 bits", {24, 0, 108}},
      {"version 5 header, 32 bits, bit fields", {32, 3, 124}},
      {"24 bits, top row first", {24, 0, 40, true}},
  };
  for (const auto &b : bitmaps) {
    BitmapFile file = Bitmap(10, 6, b.kind);
    const std::string &bytes = file.bytes;
    std::string name = std::string("bitmap of ") + b.name;
    cases.push_back({name + ", whole", bytes, true});
    cases.push_back({name + ", bytes after its end", bytes + "trailing", true});
    // A bitmap's file header takes 14 bytes, so ten end inside it.
    cases.push_back({name + ", cut in the file header", bytes.substr(0, 10), false});
    cases.push_back({name + ", cut in the bitmap header", bytes.substr(0, file.tableStart - 2), false});
    // Bitmaps without a table have both offsets equal, and cutting two bytes before the bits would
    // only repeat the header case above.
    if (file.bitsStart > file.tableStart)
      cases.push_back({name + ", cut in the colour table", bytes.substr(0, file.bitsStart - 2), false});
    cases.push_back({name + ", cut after the bits' first byte", bytes.substr(0, file.bitsStart + 1), false});
    // At 24 bits a row of 10 pixels takes 30 bytes and is filled up to 32, so the byte lost may be
    // mere padding; the file is refused all the same.
    cases.push_back({name + ", its last byte missing", bytes.substr(0, bytes.size() - 1), false});
  }
  for (int bits : {4, 32}) {
    std::string icon = Icon({IconBitmap(32, bits)});
    // The icon's directory is 6 bytes plus 16 for its one entry, so the image starts at 22. After
    // its 40-byte header comes a table of four bytes a colour: at 4 bits 4 << 4 = 64, so the
    // pixels start at 126; at 32 bits there is no table and they start at 62.
    size_t image = 6 + 16, pixels = image + 40 + (bits <= 8 ? 4 << bits : 0);
    std::string name = "icon of " + std::to_string(bits) + " bits";
    cases.push_back({name + ", whole", icon, true});
    cases.push_back({name + ", bytes after its end", icon + "trailing", true});
    cases.push_back({name + ", cut in its directory", icon.substr(0, 12), false});
    cases.push_back({name + ", cut in the image's header", icon.substr(0, image + 20), false});
    // A 32 x 32 image takes 512 bytes of pixels at 4 bits and 4096 at 32, so 100 bytes end within
    // them in both cases.
    cases.push_back({name + ", cut in its pixels", icon.substr(0, pixels + 100), false});
    cases.push_back({name + ", its last byte missing", icon.substr(0, icon.size() - 1), false});
  }
  std::string png = Icon({IconPng(32)});
  cases.push_back({"icon of a PNG stream, whole", png, true});
  cases.push_back({"icon of a PNG stream, bytes after its end", png + "trailing", true});
  cases.push_back({"icon of a PNG stream, cut in it", png.substr(0, png.size() / 2), false});
  cases.push_back({"icon of a PNG stream, its last byte missing", png.substr(0, png.size() - 1), false});
  // The image shown, 32 x 32, is whole; the one after it is not.
  std::string several = Icon({IconBitmap(16, 32), IconBitmap(32, 32), IconPng(48)});
  cases.push_back({"icon of three images, whole", several, true});
  cases.push_back({"icon of three images, the last cut", several.substr(0, several.size() - 10), false});
  // An image of 24 or 32 bits may leave its mask out, where its directory
  // entry says so.
  IconImage unmasked = IconBitmap(32, 32);
  // Removes the one-bit mask from the end: 32 rows of 4 bytes, 128 in all. It is taken from the
  // image before Icon builds the file, whereas the cuts above shorten a finished file.
  unmasked.bytes.resize(unmasked.bytes.size() - RowBytes(32, 1) * 32);
  cases.push_back({"icon of 32 bits without its mask", Icon({unmasked}), true});
  IconImage unmasked4 = IconBitmap(32, 4);
  unmasked4.bytes.resize(unmasked4.bytes.size() - RowBytes(32, 1) * 32);
  // The same 128 bytes are missing, but at 4 bits the pixels carry no transparency of their own,
  // so the mask cannot be left out.
  cases.push_back({"icon of 4 bits without its mask", Icon({unmasked4}), false});

  TempDir dir;
  dir.Write("previous.ico", ReadFile(std::string(PERAMIRU_FIXTURES) + "/components/colours_16_48_32_32.ico"));
  ScopedDrives drives("C=" + dir.path());
  TImage image(nullptr);
  image.LoadFromFile("C:\\previous.ico");
  const TPicture previous = image.Picture;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The case's name chooses the file's extension and the size expected: a name that does not
    // begin with "bitmap" is written as an icon and expected at 32 x 32.
    bool bitmap = c.name.starts_with("bitmap");
    std::string name = bitmap ? "p.bmp" : "p.ico";
    dir.Write(name, c.bytes);
    if (c.loads) {
      ASSERT_NO_THROW(image.LoadFromFile("C:\\" + name));
      EXPECT_EQ(image.Picture.Width, bitmap ? 10 : 32);
      EXPECT_EQ(image.Picture.Height, bitmap ? 6 : 32);
      // Puts the known picture back, so that the next case that fails is compared with it and not
      // with the picture just loaded.
      image.Picture = previous;
      continue;
    }
    try {
      image.LoadFromFile("C:\\" + name);
      ADD_FAILURE() << "loaded";
    } catch (const EPlatformError &e) {
      EXPECT_NE(std::string(e.what()).find("C:\\" + name), std::string::npos) << e.what();
    }
    EXPECT_EQ(image.Picture.Pixels, previous.Pixels);
  }
}

// --- form and application ---

class ApplicationTest : public ::testing::Test {
 protected:
  // Application outlives the tests, while the handlers they set refer to local variables of the
  // test body; left in place, a later Dispatch would call into variables that are gone.
  ~ApplicationTest() override {
    Application->MessageBox = nullptr;
    Application->SyncViews = nullptr;
  }
};

TEST_F(ApplicationTest, DispatchShowsAnEscapingErrorOnStderrAndGoesOn) {
  int syncs = 0;
  Application->SyncViews = [&] { syncs++; };
  bool nextRan = false;

  testing::internal::CaptureStderr();
  // "あ" in code page 932, shown in UTF-8.
  Application->Dispatch([] { throw EPlatformError("cannot enter C:\\x \x82\xa0"); });
  // A second call after the one that threw, to show that the error stopped neither the process nor
  // later events.
  Application->Dispatch([&] { nextRan = true; });
  std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(err, "cannot enter C:\\x \xe3\x81\x82\n");
  EXPECT_TRUE(nextRan);
  // One for each Dispatch: the views are synchronised after the call that threw as well.
  EXPECT_EQ(syncs, 2);
}

TEST_F(ApplicationTest, DispatchUsesTheMessageBoxForEveryKindOfException) {
  std::vector<std::string> shown;
  // With a handler set, messages go to it in place of stderr, which is expected to stay empty
  // below.
  Application->MessageBox = [&](const std::string &message) { shown.push_back(message); };

  testing::internal::CaptureStderr();
  Application->Dispatch([] { throw EPlatformError("\x82\xa0 platform"); });
  Application->Dispatch([] { throw std::out_of_range("range"); });
  // Not derived from std::exception, so there is no text to take from it; the test asks only that
  // some message is shown.
  Application->Dispatch([] { throw 42; });
  Application->Dispatch([] {});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // Four calls but three messages, since the last one throws nothing. The size is asserted first
  // because the lookups below need all three.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], "\x82\xa0 platform");  // code page 932, as it stands
  EXPECT_EQ(shown[1], "range");
  EXPECT_FALSE(shown[2].empty());
}

TEST(FormTest, CloseMarksTheFormClosedAndAsksTheView) {
  TForm form(nullptr);
  EXPECT_FALSE(form.Closed);
  // OnCloseRequest is unset here, so Close has to mark the form closed without calling it.
  form.Close();  // no view bound
  EXPECT_TRUE(form.Closed);

  TForm viewed(nullptr);
  int requests = 0;
  viewed.OnCloseRequest = [&] { requests++; };
  viewed.Close();
  EXPECT_TRUE(viewed.Closed);
  EXPECT_EQ(requests, 1);
}

}  // namespace
