// The drives: the setting read, media mounted and unmounted given letters
// that they keep.
#include "platform/win/drive_map.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/folders.h"
#include "platform/win/win_paths.h"
#include "tests/platform/win/win_tests.h"
#include "tests/support/test_support.h"

using testing_support::ScopedDrives;
using testing_support::TempDir;
using win_tests::Drives;

namespace {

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

}  // namespace
