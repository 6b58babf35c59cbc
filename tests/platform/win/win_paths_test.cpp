// Windows-form paths: the path table, host paths and back, a path on no
// drive.
#include "platform/win/win_paths.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/current_folder.h"
#include "platform/win/drive_map.h"
#include "tests/support/test_support.h"

using testing_support::ScopedDrives;
using testing_support::ScopedHostDir;
using testing_support::TempDir;

namespace {

// Checks the conversion between Windows-form paths and host paths by comparing result strings. The
// first two tests run tables of cases whose names label a failure; the last makes a few direct
// checks. The tests build temporary folders and map drive letters onto them or onto the host's
// root, so the expected values follow from that map. Folders are made and drives mapped before any
// current folder is entered, because relative forms are resolved against both.
TEST(WinPaths, EachFormOfThePathTable) {
  TempDir temp;
  temp.MakeDir("c/data/sub");
  temp.MakeDir("d/work/deep");
  ScopedHostDir hostDir(temp / "c/data");
  ScopedDrives drives("C=" + temp / "c" + ";D=" + temp / "d");
  // The order matters: D is entered first so that it keeps \work\deep as its own folder, and C
  // last so that it is the current drive. Hence "d:" gives D:\work\deep, while "sub\x" gives
  // C:\data\sub\x.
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
    // A refused path is compared as an empty string, and `parsed` is formatted only after a
    // successful parse.
    EXPECT_EQ(named ? platform::FormatWinPath(parsed) : std::string(), c.full) << c.name;
  }
}

TEST(WinPaths, HostPathsAndBack) {
  TempDir temp;
  std::string usb = temp.MakeDir("usb");
  ScopedHostDir hostDir(temp.path());
  // The usb folder lies under both roots, and the cases expect D, the deeper one, to win. Its
  // sibling "usbx" shares only the text of D's root, so it must come out under C, spelled with
  // `tempWin`.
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
  // These inputs do not survive a round trip, as the closing separator is dropped, so they stand
  // outside the table.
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
  // With D alone mapped, "/" and "/etc/x" lie outside every drive root and give an empty string.
  ScopedDrives drives("D=" + temp.path());
  EXPECT_EQ(platform::HostToWinPath("/"), "");
  EXPECT_EQ(platform::HostToWinPath("/etc/x"), "");
  EXPECT_EQ(platform::WinToHostPath("\\\\etc\\x"), "");
  EXPECT_EQ(platform::HostToWinPath(temp.path() + "/y"), "D:\\y");
}

}  // namespace
