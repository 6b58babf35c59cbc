// Drives, Windows-form paths, the names folders show, and current folders:
// how the layer maps what the viewer writes to the host's files and back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/file_streams.h"
#include "platform/files/folders.h"
#include "platform/win/current_folder.h"
#include "platform/win/drive_map.h"
#include "platform/win/error.h"
#include "platform/win/file_search.h"
#include "platform/win/name_registry.h"
#include "platform/win/win_paths.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using testing_support::ScopedDrives;
using testing_support::ScopedHostDir;
using testing_support::TempDir;

namespace {

std::vector<std::pair<char, std::string>> Drives() {
  std::vector<std::pair<char, std::string>> got;
  for (const auto &drive : platform::DriveList()) got.push_back({drive.Letter, drive.HostRoot});
  return got;
}

// The bytes of the file a Windows-form path opens, or "(none)".
std::string Opened(const std::string &winPath) {
  TReadStream *stream = OpenForReading(winPath);
  if (!stream) return "(none)";
  char buffer[256];
  size_t got = ReadStream(stream, buffer, sizeof buffer);
  CloseStream(stream);
  return std::string(buffer, got);
}

// --------------------------------------------------------------- drive map

TEST(DriveMap, ParsesTheSetting) {
  struct Case {
    const char *name;
    std::string setting;
    std::vector<std::pair<char, std::string>> drives;
  } cases[] = {
      {"two drives", "C=/;D=/media/usb", {{'C', "/"}, {'D', "/media/usb"}}},
      {"lowercase letter, closing slashes", "d=/media/usb//;c=/", {{'C', "/"}, {'D', "/media/usb"}}},
      {"repeated slashes", "E=/a//b", {{'E', "/a/b"}}},
      {"empty parts passed over", ";C=/;;H=/h;", {{'C', "/"}, {'H', "/h"}}},
      {"a later pair replaces", "C=/a;c=/b", {{'C', "/b"}}},
  };
  for (const Case &c : cases) {
    testing::internal::CaptureStderr();
    ScopedDrives drives(c.setting);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
    EXPECT_EQ(Drives(), c.drives) << c.name;
  }
  ScopedDrives drives("C=/;D=/media/usb");
  ASSERT_NE(platform::FindDrive('c'), nullptr);
  EXPECT_EQ(platform::FindDrive('c'), platform::FindDrive('C'));
  EXPECT_EQ(platform::FindDrive('Q'), nullptr);
}

// A setting that cannot be read is named on stderr, by its first part that
// cannot, and the default map (C is the host's root) is taken instead.
TEST(DriveMap, AnUnreadableSettingIsToldAndTheDefaultTaken) {
  const std::string program = std::string(program_invocation_short_name) + ": PERAMIRU_DRIVES";
  struct Case {
    std::string setting;
    std::string said;
  } cases[] = {
      {"bogus", ": cannot read \"bogus\", which is not LETTER=/FOLDER; using the default drives\n"},
      {"C=/;DD=/x;=/y", ": cannot read \"DD=/x\", which is not LETTER=/FOLDER; using the default drives\n"},
      {"E=relative", ": cannot read \"E=relative\", which is not LETTER=/FOLDER; using the default drives\n"},
      {"C=/;F", ": cannot read \"F\", which is not LETTER=/FOLDER; using the default drives\n"},
      {"G=", ": cannot read \"G=\", which is not LETTER=/FOLDER; using the default drives\n"},
      {"1=/z", ": cannot read \"1=/z\", which is not LETTER=/FOLDER; using the default drives\n"},
      {"C:/home", ": cannot read \"C:/home\", which is not LETTER=/FOLDER; using the default drives\n"},
      {";;", " names no drive; using the default drives\n"},
  };
  for (const Case &c : cases) {
    testing::internal::CaptureStderr();
    ScopedDrives drives(c.setting);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), program + c.said) << c.setting;
    ASSERT_FALSE(platform::DriveList().empty()) << c.setting;
    EXPECT_EQ(platform::DriveList()[0].Letter, 'C') << c.setting;
    EXPECT_EQ(platform::DriveList()[0].HostRoot, "/") << c.setting;
  }
}

// The default map over a mount table the test writes: C is "/", media
// below /media, /run/media and /mnt take letters from D.
class MountTableTest : public ::testing::Test {
 protected:
  MountTableTest() : table_(dir_ / "mountinfo"), saved_(platform::MountTablePath) {
    platform::MountTablePath = table_;
    Mount({});
    drives_.emplace("");  // no setting: the default map
  }
  ~MountTableTest() override {
    platform::MountTablePath = saved_;
    drives_.reset();
  }

  // Writes the table: one line for each (mount id, mount point).
  void Mount(const std::vector<std::pair<int, std::string>> &mounts) {
    std::ofstream out(table_);
    out << "21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
    out << "22 21 0:5 / /proc rw - proc proc rw\n";
    for (const auto &[id, point] : mounts) out << id << " 21 8:17 / " << point << " rw - vfat /dev/sdb1 rw\n";
  }

  TempDir dir_;
  std::string table_, saved_;
  std::optional<ScopedDrives> drives_;
};

TEST_F(MountTableTest, MediaGetTheLowestFreeLettersAndKeepThem) {
  EXPECT_EQ(Drives(), (std::vector<std::pair<char, std::string>>{{'C', "/"}}));

  // Mount points as the kernel writes them: a blank as \040.
  Mount({{30, "/media/me/USB\\040STICK"}, {31, "/mnt/cd"}, {32, "/srv/data"}, {33, "/media"}});
  platform::RefreshDrives();
  EXPECT_EQ(Drives(),
            (std::vector<std::pair<char, std::string>>{{'C', "/"}, {'D', "/media/me/USB STICK"}, {'E', "/mnt/cd"}}));
  unsigned stickSerial = platform::FindDrive('D')->Serial;

  // The stick goes: D is free again, the disc keeps E. A new medium takes D.
  Mount({{31, "/mnt/cd"}});
  platform::RefreshDrives();
  EXPECT_EQ(Drives(), (std::vector<std::pair<char, std::string>>{{'C', "/"}, {'E', "/mnt/cd"}}));
  Mount({{31, "/mnt/cd"}, {40, "/run/media/me/CARD"}});
  platform::RefreshDrives();
  EXPECT_EQ(Drives(),
            (std::vector<std::pair<char, std::string>>{{'C', "/"}, {'D', "/run/media/me/CARD"}, {'E', "/mnt/cd"}}));

  // A stick swapped for another at the same place is a new drive, even
  // when it gets the same letter again.
  Mount({{31, "/mnt/cd"}, {41, "/run/media/me/CARD"}});
  platform::RefreshDrives();
  ASSERT_NE(platform::FindDrive('D'), nullptr);
  EXPECT_NE(platform::FindDrive('D')->Serial, stickSerial);
  unsigned cardSerial = platform::FindDrive('D')->Serial;
  platform::RefreshDrives();
  EXPECT_EQ(platform::FindDrive('D')->Serial, cardSerial) << "a refresh that finds nothing new changes nothing";
}

TEST_F(MountTableTest, ASettingIsNotTouchedByRefreshes) {
  drives_.emplace("C=/;F=/somewhere");
  Mount({{30, "/media/usb"}});
  platform::RefreshDrives();
  EXPECT_EQ(Drives(), (std::vector<std::pair<char, std::string>>{{'C', "/"}, {'F', "/somewhere"}}));
}

// -------------------------------------------------------------- win paths

TEST(WinPaths, EachFormOfThePathTable) {
  TempDir temp;
  temp.MakeDir("c/data/sub");
  temp.MakeDir("d/work/deep");
  ScopedHostDir hostDir(temp / "c/data");
  ScopedDrives drives("C=" + temp / "c" + ";D=" + temp / "d");
  SetCurrentDir("D:\\work\\deep");
  SetCurrentDir("C:\\data");

  struct Case {
    const char *name;
    std::string path, full;  // full: "" when the path names nothing
  } cases[] = {
      {"root", "C:\\", "C:\\"},
      {"absolute", "C:\\data\\sub", "C:\\data\\sub"},
      {"lowercase letter", "d:\\work", "D:\\work"},
      {"drive alone: its current folder", "d:", "D:\\work\\deep"},
      {"from a drive's current folder", "D:x\\y", "D:\\work\\deep\\x\\y"},
      {"from the current drive's root", "\\data\\sub", "C:\\data\\sub"},
      {"from the current folder", "sub\\x", "C:\\data\\sub\\x"},
      {"repeated and closing separators", "C:\\\\data\\\\sub\\", "C:\\data\\sub"},
      {"dot and dot-dot", "C:\\data\\.\\sub\\..\\..\\data", "C:\\data"},
      {"never above the root", "C:\\..\\..\\data", "C:\\data"},
      // "表\ソ": the 5C second bytes are kept inside their components
      {"second bytes 5C", "C:\\\x95\x5c\\\x83\x5c", "C:\\\x95\x5c\\\x83\x5c"},
      {"network path", "\\\\server\\share", ""},
      {"unknown drive", "Q:\\x", ""},
      {"not a letter", "1:\\x", ""},
      {"empty", "", ""},
  };
  for (const Case &c : cases) {
    platform::WinPath parsed;
    bool named = platform::ParseWinPath(c.path, parsed);
    EXPECT_EQ(named ? platform::FormatWinPath(parsed) : std::string(), c.full) << c.name;
  }
}

TEST(WinPaths, HostPathsAndBack) {
  TempDir temp;
  std::string usb = temp.MakeDir("usb");
  ScopedHostDir hostDir(temp.path());
  ScopedDrives drives("C=/;D=" + usb);
  std::string tempWin = "C:" + temp.path();
  std::replace(tempWin.begin(), tempWin.end(), '/', '\\');

  struct Case {
    const char *name;
    std::string host, win;
  } cases[] = {
      {"root of C", "/", "C:\\"},
      {"below C", "/tmp/x", "C:\\tmp\\x"},
      {"root of D", usb, "D:\\"},
      {"below D", usb + "/a/b", "D:\\a\\b"},
      {"prefix that is not a whole component", usb + "x", tempWin + "\\usbx"},
      // "日本"
      {"Japanese component", "/\xe6\x97\xa5\xe6\x9c\xac", "C:\\\x93\xfa\x96\x7b"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(platform::HostToWinPath(c.host), c.win) << c.name;
    EXPECT_EQ(platform::WinToHostPath(c.win), c.host) << c.name;
  }
  EXPECT_EQ(platform::HostToWinPath("/tmp/x/"), "C:\\tmp\\x");
  EXPECT_EQ(platform::WinToHostPath("c:\\tmp\\"), "/tmp");
  EXPECT_EQ(platform::WinToHostPath("a\\b"), temp / "a/b");
  EXPECT_EQ(platform::WinToHostPath("Q:\\x"), "");
  EXPECT_EQ(platform::DriveLetterOf("d:\\a"), 'D');
  EXPECT_EQ(platform::DriveLetterOf("\\\\x"), 0);
  EXPECT_EQ(platform::JoinWinPath("C:\\", "a"), "C:\\a");
  EXPECT_EQ(platform::JoinWinPath("C:\\x", "a"), "C:\\x\\a");
  // A folder ending in a 5C second byte is no root: "ソ" 83 5C.
  EXPECT_EQ(platform::JoinWinPath("C:\\\x83\x5c", "a"), "C:\\\x83\x5c\\a");
}

TEST(WinPaths, APathOnNoDriveHasNoWindowsForm) {
  TempDir temp;
  ScopedDrives drives("D=" + temp.path());
  EXPECT_EQ(platform::HostToWinPath("/"), "");
  EXPECT_EQ(platform::HostToWinPath("/etc/x"), "");
  EXPECT_EQ(platform::WinToHostPath("\\\\etc\\x"), "");
  EXPECT_EQ(platform::HostToWinPath(temp.path() + "/y"), "D:\\y");
}

// ------------------------------------------------------------ shown names

TEST(ShownNames, EveryNameGetsAFormOfItsOwnAndOpensItsOwnFile) {
  struct Case {
    const char *name;
    std::string host, shown;
  } cases[] = {
      // "予定.txt"
      {"exact Japanese", "\xe4\xba\x88\xe5\xae\x9a.txt", "\x97\x5c\x92\xe8.txt"},
      {"exact ASCII", "plain.txt", "plain.txt"},
      // "Möller" and "Müller": one form, told apart in host-name order
      {"character code page 932 lacks", "M\xc3\xb6ller.txt", "M?ller.txt"},
      {"the same form again", "M\xc3\xbcller.txt", "M?ller~2.txt"},
      // "한글", "문서": no dot, so "~2" goes at the end
      {"Korean", "\xed\x95\x9c\xea\xb8\x80", "??~2"},
      {"Korean again", "\xeb\xac\xb8\xec\x84\x9c", "??"},
      {"backslash", "a\\b.txt", "a?b.txt"},
      {"line break", "two\r\nlines.txt", "two??lines.txt"},
      {"DEL", "del\x7f.txt", "del?.txt"},
      // "¥" converts to 5C one way only
      {"yen sign", "yen\xc2\xa5.txt", "yen?.txt"},
      // "表.txt" in code page 932 bytes, not UTF-8: shown as itself, after
      // the exact name of the same text
      {"raw code page 932 bytes", "\x95\x5c.txt", "\x95\x5c~2.txt"},
      {"exact name of that text", "\xe8\xa1\xa8.txt", "\x95\x5c.txt"},
      // a name of literal "?" is exact and keeps its text: the forms made
      // with "?" take "~2" and "~3"
      {"a character code page 932 lacks beside a literal ?", "c?\xc3\xa9.txt", "c??~2.txt"},
      {"bytes that are neither", "c\xff\xfe.txt", "c??~3.txt"},
      {"ending without dot kept",
       "fooBMP\xc3\xa9"
       "BMP",
       "fooBMP?~2BMP"},
      {"the same ending",
       "fooBMP\xc3\xa8"
       "BMP",
       "fooBMP?BMP"},
  };
  TempDir temp;
  for (const Case &c : cases) temp.Write(c.host, "content of " + std::string(c.name));
  temp.Write("c??.txt", "literal");
  ScopedDrives drives("C=" + temp.path());

  std::vector<std::string> listed = platform::ListFiles("C:\\");
  for (const Case &c : cases) {
    EXPECT_EQ(std::count(listed.begin(), listed.end(), c.shown), 1) << c.name;
    EXPECT_EQ(platform::DisplayName(temp.path(), c.host), c.shown) << c.name;
    EXPECT_EQ(Opened("C:\\" + c.shown), "content of " + std::string(c.name)) << c.name;
  }
  EXPECT_EQ(Opened("C:\\c??.txt"), "literal");
}

TEST(ShownNames, AFormStaysWithItsEntryForAsLongAsTheEntryLasts) {
  TempDir temp;
  temp.Write("M\xc3\xbcller.txt", "u");  // "Müller"
  ScopedDrives drives("C=" + temp.path());
  platform::ListFiles("C:\\");
  EXPECT_EQ(platform::DisplayName(temp.path(), "M\xc3\xbcller.txt"), "M?ller.txt");

  // A name of the same form that comes later takes "~2", though it comes
  // first in host order; the first keeps its form. So does every way of
  // meeting the new name: a listing, a search, a lookup of its own.
  struct Meeting {
    const char *name;
    std::function<void()> meet;
  } meetings[] = {
      {"listing", [] { platform::ListFiles("C:\\"); }},
      {"search",
       [] {
         TSearchRec rec;
         FindFirst("C:\\*.*", faAnyFile, rec);
         FindClose(rec);
       }},
      {"the new name's own form", [&temp] { platform::DisplayName(temp.path(), "M\xc3\xb6ller.txt"); }},
      {"a path through the folder", [&temp] { platform::HostToWinPath(temp / "M\xc3\xb6ller.txt"); }},
  };
  for (const Meeting &m : meetings) {
    SCOPED_TRACE(m.name);
    temp.Write("M\xc3\xb6ller.txt", "o");  // "Möller", first in host order
    m.meet();
    EXPECT_EQ(Opened("C:\\M?ller.txt"), "u");
    EXPECT_EQ(platform::DisplayName(temp.path(), "M\xc3\xbcller.txt"), "M?ller.txt");
    EXPECT_EQ(platform::DisplayName(temp.path(), "M\xc3\xb6ller.txt"), "M?ller~2.txt");
    EXPECT_EQ(Opened("C:\\M?ller~2.txt"), "o");
    fs::remove(temp / "M\xc3\xb6ller.txt");
    platform::ListFiles("C:\\");
  }

  // An exact name whose text an entry holds as its form comes later than
  // that entry: it gets a form of its own, and the entry keeps its.
  temp.Write("M\xc3\xb6ller.txt", "o");
  platform::ListFiles("C:\\");
  temp.Write("M?ller.txt", "literal");
  EXPECT_EQ(platform::DisplayName(temp.path(), "M?ller.txt"), "M?ller~3.txt");
  std::vector<std::string> listed = platform::ListFiles("C:\\");
  EXPECT_EQ(listed, (std::vector<std::string>{"M?ller.txt", "M?ller~2.txt", "M?ller~3.txt"}));
  EXPECT_EQ(Opened("C:\\M?ller.txt"), "u");
  EXPECT_EQ(Opened("C:\\M?ller~2.txt"), "o");
  EXPECT_EQ(Opened("C:\\M?ller~3.txt"), "literal");

  // When an entry goes, its form goes with it; the others keep theirs, the
  // exact name too, even when every name left is exact.
  fs::remove(temp / "M\xc3\xb6ller.txt");
  platform::ListFiles("C:\\");
  EXPECT_EQ(Opened("C:\\M?ller~2.txt"), "(none)");
  EXPECT_EQ(Opened("C:\\M?ller.txt"), "u");
  fs::remove(temp / "M\xc3\xbcller.txt");
  EXPECT_EQ(platform::ListFiles("C:\\"), std::vector<std::string>{"M?ller~3.txt"});
  EXPECT_EQ(Opened("C:\\M?ller.txt"), "(none)");
  EXPECT_EQ(Opened("C:\\M?ller~3.txt"), "literal");

  // In a folder read for the first time, the exact name claims its text.
  TempDir fresh;
  fresh.Write("M?ller.txt", "literal");
  fresh.Write("M\xc3\xbcller.txt", "u");
  ScopedDrives other("C=" + fresh.path());
  EXPECT_EQ(platform::ListFiles("C:\\"), (std::vector<std::string>{"M?ller.txt", "M?ller~2.txt"}));
  EXPECT_EQ(Opened("C:\\M?ller.txt"), "literal");
}

TEST(ShownNames, FoldersNeverListedAreReadWhenAPathGoesThroughThem) {
  TempDir temp;
  temp.Write("M\xc3\xbcller/M\xc3\xb6ller.txt", "deep");
  ScopedDrives drives("C=" + temp.path());
  EXPECT_EQ(Opened("C:\\M?ller\\M?ller.txt"), "deep");
  EXPECT_EQ(platform::HostToWinPath(temp / "M\xc3\xbcller/M\xc3\xb6ller.txt"), "C:\\M?ller\\M?ller.txt");
}

// --------------------------------------------------------- current folders

TEST(CurrentFolders, EachDriveKeepsItsOwn) {
  TempDir temp;
  temp.MakeDir("c/x");
  temp.MakeDir("d/sub");
  temp.Write("d/sub/here.txt", "here");
  ScopedHostDir hostDir(temp.path());
  ScopedDrives drives("C=" + temp / "c" + ";D=" + temp / "d");

  EXPECT_EQ(platform::DriveCurrentFolder('d'), "D:\\");
  SetCurrentDir("d:\\sub");
  EXPECT_EQ(GetCurrentDir(), "D:\\sub");
  EXPECT_EQ(fs::current_path().string(), temp / "d/sub");
  EXPECT_EQ(platform::DriveCurrentFolder('D'), "D:\\sub");
  EXPECT_EQ(platform::DriveCurrentFolder('C'), "C:\\");
  // Relative names are taken from the current folder.
  EXPECT_EQ(Opened("here.txt"), "here");

  SetCurrentDir("C:\\x");
  EXPECT_EQ(GetCurrentDir(), "C:\\x");
  EXPECT_EQ(platform::DriveCurrentFolder('c'), "C:\\x");
  EXPECT_EQ(platform::DriveCurrentFolder('d'), "D:\\sub");
  SetCurrentDir("c:\\");
  EXPECT_EQ(GetCurrentDir(), "C:\\");
  EXPECT_EQ(platform::DriveCurrentFolder('c'), "C:\\");

  try {
    SetCurrentDir("C:\\nosuch");
    ADD_FAILURE() << "entering a missing folder did not raise";
  } catch (const EPlatformError &error) {
    EXPECT_NE(std::string(error.what()).find("C:\\nosuch"), std::string::npos) << error.what();
  }
  EXPECT_EQ(GetCurrentDir(), "C:\\");
  EXPECT_THROW(SetCurrentDir("Q:\\"), EPlatformError);

  platform::ReloadDrives();
  EXPECT_EQ(platform::DriveCurrentFolder('d'), "D:\\");
}

TEST(CurrentFolders, FolderEnteredThroughALinkKeepsItsName) {
  TempDir temp;
  temp.MakeDir("c/real");
  fs::create_symlink(temp / "c/real", temp / "c/link");
  ScopedHostDir hostDir(temp.path());
  ScopedDrives drives("C=" + temp / "c");

  SetCurrentDir("C:\\link");
  EXPECT_EQ(GetCurrentDir(), "C:\\link");
  EXPECT_EQ(platform::DriveCurrentFolder('C'), "C:\\link");
  // Moved by anything else, the working directory is named afresh.
  ASSERT_EQ(chdir((temp / "c").c_str()), 0);
  EXPECT_EQ(GetCurrentDir(), "C:\\");
  SetCurrentDir("C:\\real");
  EXPECT_EQ(GetCurrentDir(), "C:\\real");
}

TEST(CurrentFolders, ADriveRootReachedFromAnotherDriveStaysOnTheDriveWalked) {
  TempDir temp;
  temp.Write("media/usb/stick.txt", "stick");
  ScopedHostDir hostDir(temp.path());
  ScopedDrives drives("C=" + temp.path() + ";D=" + temp / "media/usb");

  SetCurrentDir("C:\\media");
  SetCurrentDir("C:\\media\\usb");
  EXPECT_EQ(GetCurrentDir(), "C:\\media\\usb");
  EXPECT_EQ(platform::DriveCurrentFolder('C'), "C:\\media\\usb");
  EXPECT_EQ(platform::DriveCurrentFolder('D'), "D:\\");
  EXPECT_EQ(Opened("C:\\media\\usb\\stick.txt"), "stick");

  SetCurrentDir("D:\\");
  EXPECT_EQ(GetCurrentDir(), "D:\\");
  EXPECT_EQ(platform::DriveCurrentFolder('C'), "C:\\media\\usb");
}

TEST(CurrentFolders, AFolderThatVanishedKeepsItsNameAndOpensNothingElse) {
  TempDir temp;
  temp.Write("c/f.txt", "the root's f.txt");
  temp.Write("c/gone/f.txt", "gone's f.txt");
  ScopedHostDir hostDir(temp.path());
  ScopedDrives drives("C=" + temp / "c");
  SetCurrentDir("C:\\gone");
  EXPECT_EQ(Opened("C:\\gone\\f.txt"), "gone's f.txt");

  fs::remove_all(temp / "c/gone");
  EXPECT_EQ(GetCurrentDir(), "C:\\gone");
  EXPECT_EQ(Opened("C:\\gone\\f.txt"), "(none)");
  EXPECT_EQ(Opened("f.txt"), "(none)");
  EXPECT_TRUE(platform::ListFiles(GetCurrentDir()).empty());

  SetCurrentDir("C:\\");
  EXPECT_EQ(Opened("f.txt"), "the root's f.txt");
}

TEST(CurrentFolders, AWorkingDirectoryOnNoDriveStartsInTheFirstDrivesRoot) {
  TempDir temp;
  temp.MakeDir("c");
  temp.MakeDir("elsewhere");
  ScopedHostDir hostDir(temp / "elsewhere");
  ScopedDrives drives("C=" + temp / "c");
  testing::internal::CaptureStderr();
  EXPECT_EQ(GetCurrentDir(), "C:\\");
  EXPECT_EQ(GetCurrentDir(), "C:\\");
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(fs::current_path().string(), temp / "c");
  EXPECT_EQ(said, std::string(program_invocation_short_name) + ": " + (temp / "elsewhere") +
                      " lies on no drive; starting in C:\\\n");
}

}  // namespace
