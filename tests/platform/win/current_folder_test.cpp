// Current folders: one a drive, kept through links and vanished folders,
// and where a working directory on no drive starts.
#include "platform/win/current_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/files/folders.h"
#include "platform/win/drive_map.h"
#include "platform/win/error.h"
#include "platform/win/win_paths.h"
#include "tests/platform/win/win_tests.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using testing_support::ScopedDrives;
using testing_support::ScopedHostDir;
using testing_support::TempDir;
using win_tests::Drives;
using win_tests::Opened;

namespace {

// The steps build on one another: each expectation depends on the folders the earlier
// SetCurrentDir calls left behind, so reordering them changes the results.
TEST(CurrentFolders, EachDriveKeepsItsOwn) {
  TempDir temp;
  temp.MakeDir("c/x");
  temp.MakeDir("d/sub");
  temp.Write("d/sub/here.txt", "here");
  ScopedHostDir hostDir(temp.path());
  ScopedDrives drives("C=" + temp / "c" + ";D=" + temp / "d");

  // A drive that has not been entered reports its root, and a lowercase letter comes back
  // uppercase.
  EXPECT_EQ(platform::DriveCurrentFolder('d'), "D:\\");
  SetCurrentDir("d:\\sub");
  EXPECT_EQ(GetCurrentDir(), "D:\\sub");
  // The process's real working directory moves too, not just a remembered name.
  EXPECT_EQ(fs::current_path().string(), temp / "d/sub");
  EXPECT_EQ(platform::DriveCurrentFolder('D'), "D:\\sub");
  EXPECT_EQ(platform::DriveCurrentFolder('C'), "C:\\");
  // Relative names are taken from the current folder.
  EXPECT_EQ(Opened("here.txt"), "here");

  SetCurrentDir("C:\\x");
  EXPECT_EQ(GetCurrentDir(), "C:\\x");
  EXPECT_EQ(platform::DriveCurrentFolder('c'), "C:\\x");
  // Moving to C leaves D's folder remembered: D:\sub stays while C:\x is current.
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

  // Reloading the drives forgets the remembered folders, so D falls from D:\sub back to its root.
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
  // The host reports the working directory with links resolved, as c/real, so the name C:\link can
  // only come from what was entered.
  EXPECT_EQ(GetCurrentDir(), "C:\\link");
  EXPECT_EQ(platform::DriveCurrentFolder('C'), "C:\\link");
  // Moved by anything else, the working directory is named afresh.
  ASSERT_EQ(chdir((temp / "c").c_str()), 0);
  // chdir went round SetCurrentDir, so the remembered C:\link no longer fits and the name must
  // come from the host path.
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
  // The host folder has not changed, yet the current name has: C keeps its own record of it.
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

  // Linux lets a process's working directory be removed from under it.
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
  // The capture spans two calls: the first moves the process to C's root and says so, the second
  // must add nothing, since the whole output is compared below.
  testing::internal::CaptureStderr();
  EXPECT_EQ(GetCurrentDir(), "C:\\");
  EXPECT_EQ(GetCurrentDir(), "C:\\");
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(fs::current_path().string(), temp / "c");
  EXPECT_EQ(said, std::string(program_invocation_short_name) + ": " + (temp / "elsewhere") +
                      " lies on no drive; starting in C:\\\n");
}

}  // namespace
