// The single-file view on small folders: each kind of file by its ending.
#include "views/single_file_view.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "platform/win/error.h"
#include "state/texts.h"
#include "state/viewer_state.h"
#include "tests/support/test_panes.h"
#include "tests/views/view_test.h"

using namespace testing_support;

namespace {

TEST_F(ViewTest, TextPreviewOfShortAndEmptyFiles) {
  struct Case {
    const char *name;
    std::string bytes;
    std::string third;
  };
  // The preview window is 2000 bytes: ten digits leave 1990 stops, and a star ends the text.
  // Picture.Bmp is previewed as text because of its mixed-case ending; a.bmp and B.BMP in a later
  // test load as pictures.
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
  // "one", CR LF and "two" take 3 + 2 + 3 = 8 bytes of the window, which leaves 2000 - 8 = 1992
  // stops.
  EXPECT_EQ(Lines()[3], "two" + std::string(1992, '.') + "*");
}

TEST_F(ViewTest, PicturesByEnding) {
  Copy("pal1.bmp", "a.bmp");
  Copy("pal1.bmp", "B.BMP");
  Copy("smile.ico", "c.ico");
  Open();
  // The icon is viewed between the two bitmaps, so the width must go from 127 to 32 and back; a
  // picture left over from the click before would fail.
  ASSERT_TRUE(window->Click("a.bmp"));
  EXPECT_TRUE(window->Image.Visible);
  EXPECT_FALSE(window->Memo.Visible);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(window->Image.Picture.Width, 127);
  ASSERT_TRUE(window->Click("c.ico"));
  EXPECT_EQ(window->Image.Picture.Width, 32);
  EXPECT_EQ(window->Image.Picture.Height, 32);
  ASSERT_TRUE(window->Click("B.BMP"));
  EXPECT_EQ(window->Image.Picture.Width, 127);
}

// The loader refuses what it cannot read; the pane and the old picture stay.
TEST_F(ViewTest, PictureLoaderErrors) {
  Copy("pal1.bmp", "good.bmp");
  Copy("badbitcount.bmp", "bad.bmp");
  // The same bytes load as good.bmp, so it is the name without a dot that makes this one fail. The
  // exception also shows that the view took it for a picture by its last letters.
  Copy("pal1.bmp", "noextBMP");
  Open();
  // Puts a picture 127 wide in the pane first, so that the checks after each failed load can tell
  // that it was kept.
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
  // With the picture pane in front, the refusal goes into the text pane's lines while that pane
  // stays hidden. The file's own bytes must not appear there.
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
  // The three line feeds stay inside the first entry: without a CR they do not split it, unlike
  // the CR LF in the preview test above.
  std::vector<std::string> expected = {"C:\\snd\\CHIME.WAV\n\n\n", "", kSoundNotice};
  EXPECT_EQ(Lines(), expected);
  // The view works with the Windows path, while the player is handed the host path that Write
  // returned, so this also checks the mapping back through the drive map.
  EXPECT_EQ(window->SoundsPlayed, std::vector<std::string>{host});
  EXPECT_TRUE(window->Memo.Visible);
}

TEST_F(ViewTest, NoSelectedRowLeavesThePaneEmpty) {
  dir.Write("a.txt", "a");
  Open();
  // Called directly because Click would select a row first. Selected is still -1, which matches no
  // row, yet FolderPath is filled in.
  ShowSelectedFile();
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(WorkText, "");
  EXPECT_EQ(FolderPath, "C:");
}

// A file that does not open is shown so, and said once, as not opened.
TEST_F(ViewTest, VanishedFileSaysItCannotBeOpened) {
  std::string host = dir.Write("gone.txt", "a");
  Open();
  // Removed only after the rows were listed, so Click still finds the name and returns true, and
  // the failure comes from opening the file.
  std::filesystem::remove(host);
  ASSERT_TRUE(window->Click("gone.txt"));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"C:\\gone.txt", kRefusal}));
  EXPECT_EQ(CurrentFile, nullptr);
  EXPECT_EQ(window->UnreadFiles, (std::vector<TestPanes::Unread>{{"C:\\gone.txt", false, ENOENT}}));
}

}  // namespace
