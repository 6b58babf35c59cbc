// Folder listings: their order, their names opening their files again, the
// start folder read ahead, a folder that cannot be read.
#include "platform/files/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/file_streams.h"
#include "platform/files/name_order.h"
#include "platform/host/host_folder.h"
#include "platform/win/win_paths.h"
#include "tests/platform/files/open_files.h"
#include "tests/support/file_builders.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using files_tests::ReadAll;
using testing_support::ScopedDrives;
using testing_support::TempDir;

TEST(FolderListing, EveryListedFileOpensAgain) {
  TempDir temp;
  temp.MakeDir("sub");
  const std::vector<std::pair<std::string, std::string>> files = {
      // "日本語.txt"
      {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt", "\x93\xfa\x96\x7b\x8c\xea.txt"},
      {"a\xf0\x9f\x98\x80.txt", "a?.txt"},
      {"b\xf0\x9f\x98\x81x.txt", "b?x.txt"},
      {"c\xff\xfe.txt", "c??.txt"},
      {"back\\slash.txt", "back?slash.txt"},
      // "¥" converts to a backslash one way only
      {"yen\xc2\xa5.txt", "yen?.txt"},
  };
  ScopedDrives drives("C=" + temp.path());
  for (std::string folder : {"", "sub"}) {
    for (const auto &file : files) temp.Write((folder.empty() ? "" : "sub/") + file.first, "content of " + file.first);
    // The views cut a root "C:\" to "C:" and add "\" and the row's text.
    std::string winFolder = folder.empty() ? "C:" : "C:\\sub";
    auto entries = platform::ListFiles(folder.empty() ? "C:\\" : winFolder);
    // In name order: "?" before the letters, code page 932's lead bytes after them.
    EXPECT_EQ(entries, (std::vector<std::string>{"a?.txt", "b?x.txt", "back?slash.txt", "c??.txt", "yen?.txt",
                                                 "\x93\xfa\x96\x7b\x8c\xea.txt"}))
        << winFolder;
    for (const auto &[host, shown] : files) {
      TReadStream *file = OpenForReading(winFolder + "\\" + shown);
      ASSERT_NE(file, nullptr) << winFolder << " " << shown;
      EXPECT_EQ(ReadAll(file), "content of " + host) << winFolder << " " << shown;
      CloseStream(file);
    }
  }
}

TEST(FolderListing, FilesAndFoldersInNameOrder) {
  TempDir temp;
  for (const char *name : {"b.txt", "B.txt", "a.txt", "A.txt", "_x", ".hidden", "target"}) temp.Write(name, name);
  temp.MakeDir("dir");
  temp.MakeDir("Dir2");
  temp.MakeDir(".git");
  fs::create_symlink(temp / "target", temp / "link.txt");
  fs::create_symlink(temp / "dir", temp / "linkdir");
  fs::create_symlink(temp / "missing", temp / "dangling");
  ASSERT_EQ(mkfifo((temp / "fifo").c_str(), 0600), 0);
  int socketFd = testing_support::BindSocket(temp / "socket");
  ASSERT_GE(socketFd, 0);

  ScopedDrives drives("C=/");
  std::string win = platform::HostToWinPath(temp.path());
  EXPECT_EQ(platform::ListFiles(win),
            (std::vector<std::string>{"A.txt", "a.txt", "B.txt", "b.txt", "link.txt", "target", "_x"}));
  EXPECT_EQ(platform::ListSubfolders(win), (std::vector<std::string>{"dir", "Dir2", "linkdir"}));
  auto files = platform::ListFiles(win);
  EXPECT_EQ(platform::WinToHostPath(win + "\\" + files[0]), temp / "A.txt");

  EXPECT_TRUE(platform::ListFiles(win + "\\nosuch").empty());
  EXPECT_TRUE(platform::ListFiles("Q:\\").empty());
  close(socketFd);
}

// Large listings are sorted by radix, eight bytes at a time: names that
// share long beginnings, that begin with another name, or differ only in
// case, and double-byte names whose second bytes look like letters, come
// out in Cp932NameLess's order all the same.
TEST(FolderListing, LargeListingsInNameOrder) {
  TempDir temp;
  std::vector<std::string> names;
  const char *stems[] = {"IMG_", "img_", "a_very_long_common_beginning_", "A_VERY_LONG_COMMON_BEGINNING_",
                         // "資料_第" and "ファイル": second bytes 91, 97, 74 ("t"), 43 ("C")
                         "\xe8\xb3\x87\xe6\x96\x99_\xe7\xac\xac", "\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab"};
  for (const char *stem : stems)
    for (int i = 0; i < 120; i += 7) {
      std::string number = std::to_string(i);
      for (const std::string &name :
           {stem + number, stem + number + ".txt", stem + number + "b.TXT", stem + number + "B.txt"})
        names.push_back(name);
    }
  names.push_back("ABCDEFGH");
  names.push_back("ABCDEFGHI");
  names.push_back("abcdefgh");
  for (const std::string &name : names) temp.Write(name, "x");
  ScopedDrives drives("C=" + temp.path());

  std::vector<std::string> listed = platform::ListFiles("C:\\");
  ASSERT_EQ(listed.size(), names.size());
  std::vector<std::string> expected = listed;
  std::sort(expected.begin(), expected.end(), platform::Cp932NameLess);
  EXPECT_EQ(listed, expected);
}

// The start's listing, read and sorted on a thread of its own while the
// window starts, is the listing taken there and then: for a folder of exact
// names and for one whose names need forms, and the tree and the list take
// one reading between them.
TEST(FolderListing, ListingAheadIsTheListingItself) {
  TempDir temp;
  // "日本語.txt", "表" (its second byte is 5C), and names that need forms
  for (const char *name : {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt", "b.txt", "A.txt", ".hidden"}) {
    temp.Write(std::string("exact/") + name, name);
    temp.Write(std::string("forms/") + name, name);
  }
  for (const char *name : {"M\xc3\xbcller.txt", "M\xc3\xb6ller.txt", "c\xff\xfe.txt"})
    temp.Write(std::string("forms/") + name, name);
  for (const char *folder : {"exact", "forms"}) {
    temp.MakeDir(std::string(folder) + "/\xe8\xa1\xa8");
    temp.MakeDir(std::string(folder) + "/sub");
    // Enough entries for the folder to be read on the thread.
    for (int i = 0; i < 20000; i++) temp.Write(std::string(folder) + "/f" + std::to_string(i), "");
    ASSERT_GE(platform::HostFolderSize(temp / folder), platform::kFolderSizeWorthAhead) << folder;
  }
  ScopedDrives drives("C=" + temp.path());

  for (const char *folder : {"C:\\exact", "C:\\forms"}) {
    std::vector<std::string> files = platform::ListFiles(folder), subfolders = platform::ListSubfolders(folder);
    ASSERT_EQ(subfolders, (std::vector<std::string>{"sub", "\x95\x5c"})) << folder;
    {
      platform::ListFolderAhead(folder);
      platform::SharedFolderReading shared;
      EXPECT_EQ(platform::ListSubfolders(folder), subfolders) << folder;
      EXPECT_EQ(platform::ListFiles(folder), files) << folder;
    }
    platform::ListFolderAhead(folder);
    EXPECT_EQ(platform::ListFiles(folder), files) << folder;
    for (const std::string &name : files)
      EXPECT_FALSE(platform::WinToHostPath(std::string(folder) + "\\" + name).empty());
  }

  // Without a shared reading too, the first listing of each kind takes its
  // own from the one reading ahead; a second of the same kind reads anew.
  platform::ListFolderAhead("C:\\exact");
  EXPECT_TRUE(platform::IsListedAhead("C:\\exact"));
  EXPECT_FALSE(platform::IsListedAhead("C:\\forms"));
  std::vector<std::string> files = platform::ListFiles("C:\\exact");
  EXPECT_FALSE(platform::IsListedAhead("C:\\exact"));
  temp.MakeDir("exact/later");
  temp.Write("exact/later.txt", "later");
  EXPECT_EQ(platform::ListSubfolders("C:\\exact"), (std::vector<std::string>{"sub", "\x95\x5c"}));
  std::vector<std::string> again = platform::ListFiles("C:\\exact");
  EXPECT_EQ(again.size(), files.size() + 1);
  std::vector<std::string> forms = platform::ListFiles("C:\\forms");
  forms.erase(std::remove_if(forms.begin(), forms.end(), [](const std::string &name) { return name[0] == 'f'; }),
              forms.end());
  EXPECT_EQ(forms, (std::vector<std::string>{"A.txt", "b.txt", "c??.txt", "M?ller.txt", "M?ller~2.txt",
                                             "\x93\xfa\x96\x7b\x8c\xea.txt"}));

  // A listing of another folder drops the one read ahead: the next listing
  // of the first folder is a fresh reading.
  platform::ListFolderAhead("C:\\exact");
  platform::ListFiles("C:\\forms");
  temp.Write("exact/new.txt", "new");
  again = platform::ListFiles("C:\\exact");
  EXPECT_NE(std::find(again.begin(), again.end(), "new.txt"), again.end());
}

// A folder read ahead whose entries still hold a form in the registry is
// read again for the registry's road; where it has gone by then, both
// listings are of a folder that cannot be read, and neither waits for the
// reading ahead again.
TEST(FolderListing, AFolderGoneAfterItsReadingAheadListsAsUnread) {
  TempDir temp;
  for (int i = 0; i < 20000; i++) temp.Write("y/f" + std::to_string(i), "");
  temp.MakeDir("y/sub");
  temp.Write("y/M\xc3\xbcller.txt", "u");  // "Müller": a form of its own
  ScopedDrives drives("C=" + temp.path());
  ASSERT_EQ(platform::ListFiles("C:\\y").size(), 20001u);
  fs::rename(temp / "y/M\xc3\xbcller.txt", temp / "y/Muller.txt");  // every name exact now

  const int before = files_tests::ThreadsNow();
  platform::ListFolderAhead("C:\\y");
  if (!platform::IsListedAhead("C:\\y")) GTEST_SKIP() << "no thread reads ahead here";
  for (int waited = 0; files_tests::ThreadsNow() > before && waited < 10000; waited++) usleep(1000);
  ASSERT_EQ(files_tests::ThreadsNow(), before) << "the reading ahead did not end";
  fs::rename(temp / "y", temp / "gone");

  testing::internal::CaptureStderr();
  EXPECT_TRUE(platform::ListFiles("C:\\y").empty());
  EXPECT_TRUE(platform::ListSubfolders("C:\\y").empty());
  EXPECT_FALSE(platform::IsListedAhead("C:\\y"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("the folder cannot be read"), std::string::npos);
}

TEST(FolderListing, UnreadableFolderGivesNothingAsAUser) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads folders whatever their rights";
  TempDir temp;
  temp.Write("closed/a.txt", "a");
  chmod((temp / "closed").c_str(), 0);
  ScopedDrives drives("C=" + temp.path());
  EXPECT_TRUE(platform::ListFiles("C:\\closed").empty());
}
