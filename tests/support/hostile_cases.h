// The hostile folders and files that the window's suites and peramiru-cat's
// suites both meet, made the same way for both, with the cases' tables.
// Each case ends in a clear line or message, never in a crash, a hang or a
// write.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/file_builders.h"
#include "tests/support/test_support.h"

namespace testing_support {

// Damaged and questionable files, each folder of one kind (bmp, ico, wav).
inline const std::string kHostileFixtures = testing_support::FixturesDir() + "/hostile";

// The names of one folder of them, in byte order.
inline std::vector<std::string> HostileFixtureNames(const std::string &folder) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(kHostileFixtures + "/" + folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh folder for one hostile case. The window's suites build drive C
// and the window over it (HostileTest, in hostile_window.h); peramiru-cat's
// suites run the program with drive C over it.
class HostileFolderTest : public ::testing::Test {
 protected:
  TempDir dir;
};

// --- a folder of 100,000 files ---

constexpr int kManyFiles = 100000;

// "f000000.txt" to "f099999.txt".
inline std::string ManyName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "f%06d.txt", i);
  return name;
}

// The folder, made once for the suite: each file holds its own name.
class HostileBigFolder : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = new TempDir;
    for (int i = 0; i < kManyFiles; i++) {
      std::string name = ManyName(i);
      int fd = open((*folder / name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      ASSERT_GE(fd, 0) << name;
      ASSERT_EQ(write(fd, name.data(), name.size()), static_cast<ssize_t>(name.size()));
      close(fd);
    }
  }
  static void TearDownTestSuite() {
    delete folder;
    folder = nullptr;
  }
  // Line i + 1 of the listing: the label "i name", blanks to 25 bytes, then
  // the head line, the file's 11 bytes, 189 dots and "*". The labels run
  // from 13 bytes to 17; the first line is
  //   "0 f000000.txt            f000000.txt" then 189 "." and "*".
  static std::string ExpectedLine(int i) {
    std::string label = std::to_string(i) + " " + ManyName(i);
    return label + std::string(25 - label.size(), ' ') + ManyName(i) + std::string(189, '.') + "*";
  }
  // Every line after the listing's header is its file's; the first few
  // wrong ones are shown.
  static void ExpectEveryFileListed(const std::vector<std::string> &lines) {
    int wrong = 0;
    for (int i = 0; i < kManyFiles; i++)
      if (lines[i + 1] != ExpectedLine(i) && wrong++ < 5) ADD_FAILURE() << "line " << i + 1 << ": " << lines[i + 1];
    EXPECT_EQ(wrong, 0);
  }
  inline static TempDir *folder = nullptr;
};

// --- a tree 100 levels deep ---

constexpr int kLevels = 100;

// "level-001-folder" to "level-100-folder".
inline std::string LevelName(int level) {
  char name[32];
  std::snprintf(name, sizeof name, "level-%03d-folder", level);
  return name;
}

// Makes the tree in dir, level-001-folder/level-002-folder/... down to
// level 100, each level holding here.txt with "at level N"; returns the
// host path of the deepest folder.
inline std::string MakeDeepTree(const TempDir &dir) {
  std::string relative;
  for (int level = 1; level <= kLevels; level++) {
    relative += (level > 1 ? "/" : "") + LevelName(level);
    dir.Write(relative + "/here.txt", "at level " + std::to_string(level));
  }
  return dir / relative;
}

// The deepest folder's Windows form on drive C over that dir:
// C:\level-001-folder\level-002-folder\...\level-100-folder.
inline std::string DeepestFolderWin() {
  std::string path = "C:";
  for (int level = 1; level <= kLevels; level++) path += "\\" + LevelName(level);
  return path;
}

// --- folders that cannot be entered ---

// Ways a folder listed as "target" stops being one to enter; the rights
// are no bar to root.
struct UnenterableCase {
  const char *name;
  std::function<void(const std::string &hostFolder)> spoil;
  bool evenForRoot;  // whether it bars root too
};

inline const std::vector<UnenterableCase> &UnenterableCases() {
  namespace fs = std::filesystem;
  static const std::vector<UnenterableCase> cases = {
      {"removed since it was listed", [](const std::string &f) { fs::remove_all(f); }, true},
      {"now a file", [](const std::string &f) { fs::remove_all(f), std::ofstream(f) << "x"; }, true},
      {"now a dangling link", [](const std::string &f) { fs::remove_all(f), fs::create_symlink("nowhere", f); }, true},
      {"now a link loop",
       [](const std::string &f) { fs::remove_all(f), fs::create_symlink(fs::path(f).filename(), f); }, true},
      {"without rights", [](const std::string &f) { chmod(f.c_str(), 0); }, false},
  };
  return cases;
}

// --- a sparse file of more than 4 GiB ---

// huge.txt in dir, a sparse file of 4 GiB and 4103 bytes: "head of a huge
// file" at its start, "tail" just past 4 GiB, zero bytes between.
inline std::string WriteHugeText(const TempDir &dir) {
  return WriteSparse(dir / "huge.txt", kFourGiB + 4096 + 7, {{0, "head of a huge file"}, {kFourGiB + 100, "tail"}});
}

// --- FIFOs, sockets and devices ---

// A special file under a .txt name, and the word peramiru-cat's refusal of
// it holds.
struct SpecialFile {
  const char *name;
  const char *kind;
};

// Special files beside regular.txt: a FIFO, a listening socket, links to
// /dev/null and /dev/zero, and a device node of its own where the system
// lets one be made. The socket is closed at the end.
class SpecialFiles {
 public:
  SpecialFiles() = default;
  SpecialFiles(const SpecialFiles &) = delete;
  SpecialFiles &operator=(const SpecialFiles &) = delete;
  ~SpecialFiles() {
    if (socket_ >= 0) close(socket_);
  }

  void Make(const TempDir &dir) {
    dir.Write("regular.txt", "regular");
    ASSERT_EQ(mkfifo((dir / "fifo.txt").c_str(), 0644), 0);
    socket_ = BindSocket(dir / "socket.txt");
    ASSERT_GE(socket_, 0) << dir / "socket.txt";
    ASSERT_EQ(listen(socket_, 1), 0);
    std::filesystem::create_symlink("/dev/null", dir / "null.txt");
    std::filesystem::create_symlink("/dev/zero", dir / "zero.txt");
    made = {{"fifo.txt", "FIFO"}, {"socket.txt", "socket"}, {"null.txt", "device"}, {"zero.txt", "device"}};
    if (mknod((dir / "device.txt").c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0)
      made.push_back({"device.txt", "device"});
  }

  std::vector<SpecialFile> made;

 private:
  int socket_ = -1;
};

// --- damaged pictures and sounds ---

// Copies every damaged bitmap and icon into dir; returns their names.
inline std::vector<std::string> WriteDamagedPictures(const TempDir &dir) {
  std::vector<std::string> names;
  for (const char *folder : {"bmp", "ico"})
    for (const std::string &name : HostileFixtureNames(folder)) {
      dir.Write(name, ReadFile(kHostileFixtures + "/" + folder + "/" + name));
      names.push_back(name);
    }
  return names;
}

// Writes the sounds into dir and returns their names: a good one, an empty
// one, one whose header claims almost 4 GiB of samples in a sparse file
// past 4 GiB, one an hour long, and every damaged WAV file.
inline std::vector<std::string> WriteHostileSounds(const TempDir &dir) {
  std::vector<std::string> names = {"good.wav", "empty.wav", "huge.WAV", "longer.wav"};
  dir.Write("good.wav", ReadFile(testing_support::FixturesDir() + "/cli/pop.wav"));
  dir.Write("empty.wav", "");
  EXPECT_EQ(truncate(dir.Write("huge.WAV", PcmWavHeader(0xFFFFFFF0u)).c_str(), kFourGiB + 100), 0);
  EXPECT_EQ(truncate(dir.Write("longer.wav", PcmWavHeader(16000 * 3600)).c_str(), 16000 * 3600 + 44), 0);
  for (const std::string &name : HostileFixtureNames("wav")) {
    dir.Write(name, ReadFile(kHostileFixtures + "/wav/" + name));
    names.push_back(name);
  }
  return names;
}

}  // namespace testing_support
