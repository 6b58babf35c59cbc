// The single-file view and the one-line listing on small folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "platform/files/heads_ahead.h"
#include "platform/host/threads.h"
#include "platform/win/error.h"
#include "state/texts.h"
#include "state/viewer_state.h"
#include "tests/support/test_panes.h"
#include "views/single_file_view.h"

using namespace testing_support;

namespace {

// Built before main runs, so FixturesDir() must not rely on globals of other source files, whose
// order of construction is not fixed.
const std::string kFixtures = testing_support::FixturesDir() + "/views/";

// A drive C over a fresh folder, and the window built in a folder of it.
class ViewTest : public ::testing::Test {
 protected:
  // An empty argument puts the panes at the drive root, C:\, and any other is first made as a
  // folder under it. window is null until this runs, so a test calls Open before Lines() or Click.
  void Open(const std::string &relativeFolder = "") {
    std::string folder = relativeFolder.empty() ? dir.path() : dir.MakeDir(relativeFolder);
    window = std::make_unique<TestPanes>(folder);
  }
  const std::vector<std::string> &Lines() { return window->Lines(); }
  std::string Copy(const std::string &fixture, const std::string &as) {
    return dir.Write(as, ReadFile(kFixtures + fixture));
  }

  // The order of these three members matters. drives reads dir.path() in its initialiser, so dir
  // must be declared first. Destruction runs backwards: the panes go first, then the drive
  // mapping, then the folder under both.
  TempDir dir;
  ScopedDrives drives{"C=" + dir.path()};
  std::unique_ptr<TestPanes> window;
};

TEST_F(ViewTest, TextPreviewOfShortAndEmptyFiles) {
  struct Case {
    const char *name;
    std::string bytes;
    std::string third;
  };
  // The text view is a field of 2000 characters and a closing "*": the file's bytes come first and
  // dots fill the rest, so 10 bytes leave 1990 dots and an empty file leaves 2000. "Picture.Bmp"
  // is here because its mixed-case ending is shown as text, while ".bmp" and ".BMP" go to the
  // picture pane.
  const Case cases[] = {
      {"TEN.TXT", "0123456789", "0123456789" + std::string(1990, '.') + "*"},
      {"EMPTY.TXT", "", std::string(2000, '.') + "*"},
      {"note.DO", "ab", "ab" + std::string(1998, '.') + "*"},
      {"Picture.Bmp", "BM", "BM" + std::string(1998, '.') + "*"},
      {"sheet.DOC", "x", "x" + std::string(1999, '.') + "*"},
  };
  for (const Case &c : cases) dir.Write(c.name, c.bytes);
  Open();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(window->Click(c.name));
    // An ASSERT, since it leaves the test before the indexing below could run past a shorter list.
    ASSERT_EQ(Lines().size(), 3u);
    EXPECT_EQ(Lines()[0], std::string("C:\\") + c.name);  // a drive root: one backslash
    EXPECT_EQ(Lines()[1], " ");
    EXPECT_EQ(Lines()[2], c.third);
    EXPECT_TRUE(window->Memo.Visible);
    EXPECT_FALSE(window->Image.Visible);
    EXPECT_EQ(CurrentFile, nullptr);
  }
  EXPECT_EQ(ViewShown, 1);
}

TEST_F(ViewTest, PreviewBreaksLinesAtCrLf) {
  dir.Write("data/two.txt", "one\r\ntwo");
  Open("data");
  ASSERT_TRUE(window->Click("two.txt"));
  ASSERT_EQ(Lines().size(), 4u);
  EXPECT_EQ(Lines()[0], "C:\\data\\two.txt");
  EXPECT_EQ(Lines()[2], "one");
  // The line break is not shown but still counts towards the 2000: 3 + 2 + 3 bytes are used, which
  // leaves 1992 dots.
  EXPECT_EQ(Lines()[3], "two" + std::string(1992, '.') + "*");
}

TEST_F(ViewTest, PicturesByEnding) {
  Copy("pal1.bmp", "a.bmp");
  Copy("pal1.bmp", "B.BMP");
  Copy("smile.ico", "c.ico");
  Open();
  ASSERT_TRUE(window->Click("a.bmp"));
  EXPECT_TRUE(window->Image.Visible);
  EXPECT_FALSE(window->Memo.Visible);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(window->Image.Picture.Width, 127);
  ASSERT_TRUE(window->Click("c.ico"));
  EXPECT_EQ(window->Image.Picture.Width, 32);
  EXPECT_EQ(window->Image.Picture.Height, 32);
  // The icon in between changed the width to 32, so 127 here shows that the picture was loaded
  // anew and not just left in place.
  ASSERT_TRUE(window->Click("B.BMP"));
  EXPECT_EQ(window->Image.Picture.Width, 127);
}

// The loader refuses what it cannot read; the pane and the old picture stay.
TEST_F(ViewTest, PictureLoaderErrors) {
  Copy("pal1.bmp", "good.bmp");
  Copy("badbitcount.bmp", "bad.bmp");
  // The same bytes load under "good.bmp", so this refusal comes from the name: it ends in BMP
  // without a dot, yet still reaches the picture loader.
  Copy("pal1.bmp", "noextBMP");
  Open();
  ASSERT_TRUE(window->Click("good.bmp"));
  for (const char *name : {"bad.bmp", "noextBMP"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(window->Click(name), EPlatformError);
    EXPECT_TRUE(window->Image.Visible);
    EXPECT_EQ(window->Image.Picture.Width, 127);
    EXPECT_TRUE(Lines().empty());
  }
}

TEST_F(ViewTest, SwapFileRefusedWhilePictureStays) {
  Copy("pal1.bmp", "a.bmp");
  dir.Write("386SPART.SWP", "secret");
  dir.Write("x.swp", "secret");
  Open();
  // The picture pane has to be up first, to show that a refusal fills the memo's lines without
  // bringing the memo forward. The text is the refusal alone, with no path line before it.
  ASSERT_TRUE(window->Click("a.bmp"));
  for (const char *name : {"386SPART.SWP", "x.swp"}) {
    ASSERT_TRUE(window->Click(name));
    EXPECT_EQ(Lines(), std::vector<std::string>{kRefusal});
    EXPECT_TRUE(window->Image.Visible);
    EXPECT_FALSE(window->Memo.Visible);
  }
}

TEST_F(ViewTest, SoundIsAnnouncedThenPlayed) {
  std::string host = dir.Write("snd/CHIME.WAV", "RIFF");
  Open("snd");
  ASSERT_TRUE(window->Click("CHIME.WAV"));
  std::vector<std::string> expected = {"C:\\snd\\CHIME.WAV\n\n\n", "", kSoundNotice};
  EXPECT_EQ(Lines(), expected);
  EXPECT_EQ(window->SoundsPlayed, std::vector<std::string>{host});
  EXPECT_TRUE(window->Memo.Visible);
}

TEST_F(ViewTest, NoSelectedRowLeavesThePaneEmpty) {
  dir.Write("a.txt", "a");
  Open();
  // Called directly, as Click would select a row first. With none selected the folder is still
  // worked out, and a drive root comes as "C:" without a backslash.
  ShowSelectedFile();
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(WorkText, "");
  EXPECT_EQ(FolderPath, "C:");
}

// A file that does not open is shown so, and said once, as not opened.
TEST_F(ViewTest, VanishedFileSaysItCannotBeOpened) {
  std::string host = dir.Write("gone.txt", "a");
  Open();
  // Removed only after the panes are built, so the list still has a row to click for a file that
  // is gone.
  std::filesystem::remove(host);
  ASSERT_TRUE(window->Click("gone.txt"));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"C:\\gone.txt", kRefusal}));
  EXPECT_EQ(CurrentFile, nullptr);
  EXPECT_EQ(window->UnreadFiles, (std::vector<TestPanes::Unread>{{"C:\\gone.txt", false, ENOENT}}));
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
  // CR and LF each turn into one slash, so the head keeps its length: 12 bytes of the file and 188
  // dots make 200.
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
  // 26 characters take in the 25 of the label column and the first dot of the head. A two-digit
  // number takes its extra place from the padding, 17 spaces against 18, so the heads stay
  // aligned.
  EXPECT_EQ(Lines()[10].substr(0, 26), "9 j.txt" + std::string(18, ' ') + ".");
  EXPECT_EQ(Lines()[11].substr(0, 26), "10 k.txt" + std::string(17, ' ') + ".");
  // The listing leaves FilePath at the last file it went through.
  EXPECT_EQ(FilePath, "C:\\k.txt");
}

TEST_F(ViewTest, OneLineListingSkipsSwapFilesInSystemFolders) {
  struct Case {
    const char *folder;
    std::vector<std::string> listed;
  };
  // Both tests heed case. "SWP" and "swp" are left out but "Swp" is listed, and a folder spelt
  // "Windows" leaves out nothing.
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
    // Open builds the new panes before its assignment destroys the old ones, so without this two
    // sets would exist at once.
    window.reset();
  }
}

// A folder of many files, whose heads are read ahead of the listing: each
// line still holds its own file's head, in the list's order.
TEST_F(ViewTest, OneLineListingOfManyFiles) {
  std::vector<std::string> names;
  for (int i = 0; i < 600; i++) {
    // Counting from 10000 keeps every number at five digits, so the order by name is also the
    // order by number.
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
    // Each file is longer than the column, which holds 199 of its bytes and then always one dot
    // before the "*". Here the head takes 23 characters, so 176 of the 300 z's show.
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
  // Taken after Open and compared as differences, so that only what List() does is counted, not
  // earlier tests or the opening.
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
  // ViewShown is 1 after a listing with rows, but 0 when the header stands alone.
  EXPECT_EQ(ViewShown, 0);
}

}  // namespace
