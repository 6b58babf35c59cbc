// The layer's services on files: folder listings, the first-match search,
// opening files for reading, the program's data and the sound call.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sched.h>
#include <sndfile.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/host_folder.h"
#include "platform/text/encoding.h"
#include "platform/win/current_folder.h"
#include "platform/win/error.h"
#include "platform/win/file_search.h"
#include "platform/win/file_streams.h"
#include "platform/win/folders.h"
#include "platform/win/heads_ahead.h"
#include "platform/win/program_data.h"
#include "platform/win/sound.h"
#include "platform/win/win_paths.h"
#include "tests/support/file_builders.h"
#include "tests/support/fuse_fixture.h"
#include "tests/support/refuse_threads.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using testing_support::FuseFaults;
using testing_support::FuseFixture;
using testing_support::ScopedDrives;
using testing_support::ScopedEnv;
using testing_support::ScopedHostDir;
using testing_support::TempDir;

namespace {

std::string ReadAll(TReadStream *file) {
  std::string bytes;
  char buffer[256];
  size_t got;
  while ((got = ReadStream(file, buffer, sizeof buffer)) > 0) bytes.append(buffer, got);
  return bytes;
}

// Runs OpenForReading on another thread. When it has not come back after a
// long while it is blocked on the FIFO: a writer is opened to free it and
// the test fails.
TReadStream *OpenFifoGuarded(const std::string &winPath, const std::string &hostFifo) {
  auto opening = std::async(std::launch::async, [&] { return OpenForReading(winPath); });
  if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "OpenForReading blocked on a FIFO";
    int writer = open(hostFifo.c_str(), O_WRONLY | O_NONBLOCK);
    TReadStream *file = opening.get();
    if (writer >= 0) close(writer);
    return file;
  }
  return opening.get();
}

}  // namespace

// ---------------------------------------------------------------- listings

TEST(FolderListing, NameOrderFoldsOnlySingleByteLetters) {
  struct Case {
    const char *name;
    std::string a, b;
    bool less;
  } cases[] = {
      {"a before B", "a", "B", true},
      {"B after a", "B", "a", false},
      {"tie broken by bytes: A first", "A", "a", true},
      {"tie broken by bytes: a second", "a", "A", false},
      {"letters before underscore once folded", "b", "_", true},
      {"shorter first", "ab", "ABC", true},
      // "ヂ" (83 61) after "ィ" (83 42): a second byte 'a' is not folded
      {"second byte not folded", "\x83\x61", "\x83\x42", false},
      {"second byte not folded, reversed", "\x83\x42", "\x83\x61", true},
      // "ｱ" is a single byte, so the 'a' after it is folded
      {"letter after half-width katakana folded",
       "\xb1"
       "a",
       "\xb1"
       "B",
       true},
      {"same name", "x", "x", false},
  };
  for (const Case &c : cases) EXPECT_EQ(platform::Cp932NameLess(c.a, c.b), c.less) << c.name;
}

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

TEST(FolderListing, UnreadableFolderGivesNothingAsAUser) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads folders whatever their rights";
  TempDir temp;
  temp.Write("closed/a.txt", "a");
  chmod((temp / "closed").c_str(), 0);
  ScopedDrives drives("C=" + temp.path());
  EXPECT_TRUE(platform::ListFiles("C:\\closed").empty());
}

// ------------------------------------------------------------------ search

TEST(FirstMatchSearch, ResultCodes) {
  TempDir temp;
  temp.Write("ready/a.txt", "a");
  temp.MakeDir("empty");
  temp.MakeDir("onlyfolder/sub");
  temp.Write("onlydot/.profile", "x");
  temp.MakeDir("ready/sub");
  ScopedDrives drives("C=" + temp / "ready" + ";D=" + temp / "empty" + ";E=" + temp / "missing" +
                      ";F=" + temp / "onlyfolder" + ";G=" + temp / "onlydot");
  struct Case {
    const char *name;
    std::string pattern;
    int attr, result;
  } cases[] = {
      {"ready drive", "c:\\*.*", faAnyFile, 0},
      {"ready drive, uppercase, *", "C:\\*", faAnyFile, 0},
      {"empty root", "d:\\*.*", faAnyFile, 18},
      {"missing root", "e:\\*.*", faAnyFile, 21},
      {"unknown drive", "q:\\*.*", faAnyFile, 3},
      {"missing folder on a ready drive", "c:\\nosuch\\*.*", faAnyFile, 3},
      {"folder on a ready drive", "c:\\sub\\*.*", faAnyFile, 18},
      {"only a folder, folders asked for", "f:\\*.*", faAnyFile, 0},
      {"only a folder, files only", "f:\\*.*", faArchive, 18},
      {"only a dot-file, hidden asked for", "g:\\*.*", faHidden, 0},
      {"only a dot-file, hidden left out", "g:\\*.*", faArchive, 18},
      {"named file present", "c:\\a.txt", faAnyFile, 0},
      {"named file missing", "c:\\b.txt", faAnyFile, 2},
  };
  for (const Case &c : cases) {
    TSearchRec rec;
    EXPECT_EQ(FindFirst(c.pattern, c.attr, rec), c.result) << c.name;
    FindClose(rec);
    FindClose(rec);  // a second close does nothing
  }

  TSearchRec rec;
  ASSERT_EQ(FindFirst("f:\\*.*", faAnyFile, rec), 0);
  EXPECT_EQ(rec.Name, "sub");
  EXPECT_EQ(rec.Attr & faDirectory, faDirectory);
  FindClose(rec);
  ASSERT_EQ(FindFirst("g:\\*.*", faAnyFile, rec), 0);
  EXPECT_EQ(rec.Name, ".profile");
  EXPECT_EQ(rec.Attr & (faHidden | faArchive), faHidden | faArchive);
  FindClose(rec);
}

// --------------------------------------------------------- opening to read

TEST(OpenForReading, OnlyRegularFilesAndNothingBlocks) {
  TempDir temp;
  temp.Write("plain.txt", "plain");
  temp.MakeDir("folder");
  ASSERT_EQ(mkfifo((temp / "fifo").c_str(), 0600), 0);
  fs::create_symlink(temp / "plain.txt", temp / "link");
  ScopedDrives drives("C=/");
  std::string win = platform::HostToWinPath(temp.path());

  TReadStream *fifo = OpenFifoGuarded(win + "\\fifo", temp / "fifo");
  EXPECT_EQ(fifo, nullptr) << "a FIFO opened";
  if (fifo) CloseStream(fifo);

  struct Case {
    const char *name;
    std::string winPath;
    bool opens;
  } cases[] = {
      {"regular file", win + "\\plain.txt", true}, {"link to a regular file", win + "\\link", true},
      {"folder", win + "\\folder", false},         {"missing file", win + "\\missing.txt", false},
      {"device", "C:\\dev\\null", false},          {"unknown drive", "Q:\\plain.txt", false},
  };
  for (const Case &c : cases) {
    TReadStream *file = OpenForReading(c.winPath);
    EXPECT_EQ(file != nullptr, c.opens) << c.name;
    if (file) {
      EXPECT_EQ(ReadAll(file), "plain") << c.name;
      CloseStream(file);
    }
  }
}

// Descriptors on `folder` in the tables of all the process's threads: the
// workers that read ahead have tables of their own.
int DescriptorsInAnyThreadOn(const fs::path &folder) {
  int count = 0;
  for (const auto &task : fs::directory_iterator("/proc/self/task")) {
    std::error_code error;
    for (const auto &fd : fs::directory_iterator(task.path() / "fd", error)) {
      std::error_code linkError;
      if (fs::read_symlink(fd.path(), linkError) == folder) count++;
    }
  }
  return count;
}

// The folder of the last file opened stays open for the next file of the
// same folder, and no longer: a folder the viewer has left must not keep a
// medium from being unmounted.
TEST(OpenForReading, AFolderLeftIsNotHeldOpen) {
  TempDir temp;
  temp.Write("stick/f.txt", "f");
  ScopedHostDir hostDir(temp.path());
  ScopedDrives drives("C=" + temp.path());
  SetCurrentDir("C:\\stick");
  TReadStream *file = OpenForReading("C:\\stick\\f.txt");
  ASSERT_NE(file, nullptr);
  CloseStream(file);
  EXPECT_EQ(DescriptorsInAnyThreadOn(temp / "stick"), 1) << "the folder is kept for the next file";
  SetCurrentDir("C:\\");
  EXPECT_EQ(DescriptorsInAnyThreadOn(temp / "stick"), 0);
}

TEST(OpenForReading, UnreadableFileIsRefusedAsAUser) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads files whatever their rights";
  TempDir temp;
  std::string host = temp.Write("closed.txt", "secret");
  chmod(host.c_str(), 0);
  ScopedDrives drives("C=" + temp.path());
  EXPECT_EQ(OpenForReading("C:\\closed.txt"), nullptr);
}

// Heads read ahead, in the order they are asked for: each stream holds what
// a stream opened on asking would give, whole files included (a read past
// the head goes on in the file), and what does not open is refused and
// counted. More files than are ever read ahead at once, some of Japanese
// names, whose host names differ from those shown.
TEST(ReadHeadsAhead, StreamsGiveWhatOpeningOnAskingGives) {
  constexpr size_t kHead = 200;
  TempDir temp;
  ScopedDrives drives("C=" + temp.path());
  std::vector<std::string> names, contents;
  for (int i = 0; i < 700; i++) {
    // "資料" and the number, in code page 932.
    std::string name = (i % 7 ? "f" : "\x8e\x91\x97\xbf") + std::to_string(1000 + i), content;
    switch (i % 5) {
      case 0: break;                                                         // empty
      case 1: content = "short " + name; break;                              // ends within the head
      case 2: content = std::string(kHead, 'h') + "tail of " + name; break;  // goes on past it
      case 3: content = std::string(kHead - 1, 'x') + "!"; break;            // exactly the head
      case 4: content = "fifo"; break;
    }
    std::string hostName = platform::Cp932ToUtf8(name);
    if (i % 5 == 4)
      ASSERT_EQ(mkfifo((temp / hostName).c_str(), 0600), 0);
    else
      temp.Write(hostName, content);
    names.push_back(name), contents.push_back(content);
  }
  names.push_back("gone"), contents.push_back("");  // listed, but never there
  unsigned refusedBefore = platform::RefusedOpens();
  platform::ReadHeadsAhead("C:\\", names, kHead);
  for (size_t i = 0; i < names.size(); i++) {
    SCOPED_TRACE(names[i]);
    TReadStream *file = OpenForReading("C:\\" + names[i]);
    bool opens = contents[i] != "fifo" && names[i] != "gone";
    ASSERT_EQ(file != nullptr, opens);
    if (!file) continue;
    char head[kHead];
    size_t got = ReadStream(file, head, kHead);
    EXPECT_EQ(std::string(head, got), contents[i].substr(0, kHead));
    EXPECT_EQ(ReadAll(file), contents[i].substr(got));
    CloseStream(file);
  }
  EXPECT_EQ(platform::RefusedOpens() - refusedBefore, 141u);  // 140 FIFOs and the missing file
}

// A path asked for out of turn ends the reading ahead; every path opens as
// it would without it. Letting go of the open folder ends it too, and no
// descriptor on the folder is left, in any thread.
TEST(ReadHeadsAhead, OutOfTurnAndLettingGoEndIt) {
  TempDir temp;
  temp.MakeDir("d");
  ScopedDrives drives("C=" + temp.path());
  std::vector<std::string> names;
  for (int i = 0; i < 100; i++) {
    names.push_back("n" + std::to_string(i));
    temp.Write("d/" + names.back(), "content " + names.back());
  }
  auto contentOf = [](const std::string &winPath) {
    TReadStream *file = OpenForReading(winPath);
    if (!file) return std::string("(refused)");
    std::string bytes = ReadAll(file);
    CloseStream(file);
    return bytes;
  };
  platform::ReadHeadsAhead("C:\\d\\", names, 200);
  EXPECT_EQ(contentOf("C:\\d\\n0"), "content n0");
  EXPECT_EQ(contentOf("C:\\d\\n7"), "content n7");
  EXPECT_EQ(contentOf("C:\\d\\n1"), "content n1");
  platform::ReadHeadsAhead("C:\\d\\", names, 200);
  EXPECT_EQ(contentOf("C:\\d\\n0"), "content n0");
  platform::ReleaseOpenFolder();
  EXPECT_EQ(DescriptorsInAnyThreadOn(temp / "d"), 0);
  EXPECT_EQ(contentOf("C:\\d\\n1"), "content n1");
  platform::ReleaseOpenFolder();
}

// Where no worker can be started, reading ahead neither fails nor waits:
// the asking reads every head itself. Run in a process of its own, started
// afresh, whose first reading ahead would start the workers.
TEST(ReadHeadsAheadDeathTest, AskingReadsOnWhenNoWorkerStarts) {
  if (prctl(PR_GET_SECCOMP, 0, 0, 0, 0) < 0) GTEST_SKIP() << "no seccomp here";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto readsAll = [] {
    TempDir temp;
    ScopedDrives drives("C=" + temp.path());
    std::vector<std::string> names;
    for (int i = 0; i < 300; i++) {
      names.push_back("n" + std::to_string(i));
      temp.Write(names.back(), "content " + names.back());
    }
    if (!testing_support::RefuseNewThreads()) return false;
    platform::ReadHeadsAhead("C:\\", names, 200);
    for (const std::string &name : names) {
      TReadStream *file = OpenForReading("C:\\" + name);
      if (!file || ReadAll(file) != "content " + name) return false;
      CloseStream(file);
    }
    platform::ReleaseOpenFolder();
    return true;
  };
  EXPECT_EXIT(
      {
        alarm(20);  // a reading that waits ends the child
        _exit(readsAll() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// The threads of this process now.
int ThreadsNow() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  return -1;
}

// In a process of its own on one processor, where no worker may run beside
// the asking thread: 300 files listed and read ahead from a folder, slowed
// or not, each stream checked against its file, with PERAMIRU_THREADS set
// where `setting` is not empty. Returns the most threads the process had
// while it asked beyond those it had before, or -1 where a stream was wrong
// or FUSE failed.
int MostThreadsReadingAhead(bool slow, const char *setting) {
  if (*setting) setenv("PERAMIRU_THREADS", setting, 1);
  TempDir source;
  std::vector<std::string> names, contents;
  for (int i = 0; i < 300; i++) {
    // "資料" and the number, in code page 932, for some.
    names.push_back((i % 7 ? "f" : "\x8e\x91\x97\xbf") + std::to_string(1000 + i));
    contents.push_back(i % 3 ? std::string(150 + i, 'a' + i % 26) : "");
    source.Write(platform::Cp932ToUtf8(names.back()), contents.back());
  }
  names.push_back("gone"), contents.push_back("");  // listed, but never there
  FuseFixture medium(source.path(), FuseFaults{.delayMs = 2});
  if (slow && !medium.mounted()) return -1;
  // The medium's server runs where it likes; this process on one processor.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  if (sched_setaffinity(0, sizeof one, &one) != 0) return -1;
  ScopedDrives drives("C=" + (slow ? medium.path() : source.path()));
  // A thread started and ended first: a sanitizer's runtime starts one of
  // its own with the first.
  std::thread([] {}).join();
  const int before = ThreadsNow();
  int most = before;
  platform::ReadHeadsAhead("C:\\", names, 200);
  for (size_t i = 0; i < names.size(); i++) {
    TReadStream *file = OpenForReading("C:\\" + names[i]);
    most = std::max(most, ThreadsNow());
    if ((file != nullptr) != (names[i] != "gone")) return -1;
    if (!file) continue;
    char head[200];
    size_t got = ReadStream(file, head, sizeof head);
    CloseStream(file);
    if (std::string(head, got) != contents[i].substr(0, sizeof head)) return -1;
  }
  platform::ReleaseOpenFolder();
  return most - before;
}

// Heads read ahead from a slow medium, a FUSE mirror whose every open and
// read waits: the readers are sized for the medium, not the processors.
// Where the files keep them waiting, helpers are taken on beyond what the
// processors allow, never beyond PERAMIRU_THREADS; the page cache takes
// none. Each stream holds what opening on asking gives.
TEST(ReadHeadsAheadOnASlowMedium, ReadersGrowWhileTheFilesKeepThemWaiting) {
  const std::string unavailable = FuseFixture::WhyUnavailable();
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char *name;
    bool slow;
    const char *setting;
    int fewest, most;  // threads beside the asking one while it asks
  } cases[] = {
      {"slow, on one processor: helpers beyond it", true, "", 4, 32},
      {"slow, PERAMIRU_THREADS=2: no more than two beside", true, "2", 0, 2},
      {"slow, PERAMIRU_THREADS=0: none", true, "0", 0, 0},
      {"the page cache: no helper", false, "", 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          alarm(60);  // a reading that waits for ever ends the child
          const int most = MostThreadsReadingAhead(c.slow, c.setting);
          std::fprintf(stderr, "at most %d threads beside\n", most);
          _exit(most >= c.fewest && most <= c.most ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

// A slow reading ahead ended under way, by a path asked for out of turn and
// by letting go of the folder: the helpers that were waiting on the medium
// end with it, every path opens as it would without it, and no descriptor
// on the folder is left in any thread.
TEST(ReadHeadsAheadOnASlowMedium, EndingItUnderWayLeavesNothingOpen) {
  TempDir source;
  std::vector<std::string> names;
  for (int i = 0; i < 400; i++) {
    names.push_back("n" + std::to_string(i));
    source.Write(names.back(), "content " + names.back());
  }
  FuseFixture medium(source.path(), FuseFaults{.delayMs = 2});
  PERAMIRU_SKIP_UNLESS_MOUNTED(medium);
  ScopedDrives drives("C=" + medium.path());
  auto contentOf = [](const std::string &winPath) {
    TReadStream *file = OpenForReading(winPath);
    if (!file) return std::string("(refused)");
    std::string bytes = ReadAll(file);
    CloseStream(file);
    return bytes;
  };
  platform::ReadHeadsAhead("C:\\", names, 200);
  for (int i = 0; i < 40; i++) EXPECT_EQ(contentOf("C:\\" + names[i]), "content " + names[i]);
  EXPECT_EQ(contentOf("C:\\n300"), "content n300");
  EXPECT_EQ(contentOf("C:\\n41"), "content n41");
  platform::ReadHeadsAhead("C:\\", names, 200);
  EXPECT_EQ(contentOf("C:\\n0"), "content n0");
  platform::ReleaseOpenFolder();
  EXPECT_EQ(DescriptorsInAnyThreadOn(medium.path()), 0);
  EXPECT_EQ(contentOf("C:\\n1"), "content n1");
  platform::ReleaseOpenFolder();
}

TEST(OpenProgramData, CurrentFolderFirstThenBesideTheProgram) {
  TempDir temp;
  temp.Write("own.csv", "from here");
  temp.Write("unishift.csv", "local table");
  ScopedHostDir hostDir(temp.path());
  ScopedDrives drives("C=/");

  TReadStream *file = platform::OpenProgramData("own.csv");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAll(file), "from here");
  CloseStream(file);
  file = platform::OpenProgramData("unishift.csv");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAll(file), "local table");
  CloseStream(file);

  // Elsewhere the build tree's data folder has the table.
  fs::remove(temp / "unishift.csv");
  file = platform::OpenProgramData("unishift.csv");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAll(file), testing_support::ReadFile(testing_support::BinaryDir() + "/data/unishift.csv"));
  CloseStream(file);
  EXPECT_EQ(platform::OpenProgramData("no-such-data.csv"), nullptr);
}

// ------------------------------------------------------------------- sound

TEST(Sound, OverrideGetsTheHostPath) {
  TempDir temp;
  temp.Write("a.wav", "RIFF");
  ScopedDrives drives("C=" + temp.path());
  std::vector<std::string> played;
  int blocked = 0;
  platform::SoundOverride = [&](const std::string &host) { played.push_back(host); };
  platform::BeforeBlocking = [&] { blocked++; };
  EXPECT_EQ(sndPlaySoundA("c:\\a.wav", 0), 1);
  platform::SoundOverride = nullptr;
  EXPECT_EQ(played, std::vector<std::string>{temp / "a.wav"});
  EXPECT_EQ(blocked, 0);

  // Without the override, what does not decode returns at once, with no
  // sound; the window is told before anything could block.
  temp.Write("text.wav", "this is not a sound file");
  ASSERT_EQ(mkfifo((temp / "fifo.wav").c_str(), 0600), 0);
  for (const char *name : {"c:\\text.wav", "c:\\fifo.wav", "c:\\missing.wav"}) {
    auto playing = std::async(std::launch::async, [&] { return sndPlaySoundA(name, 0); });
    if (playing.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << name << " blocked";
      int writer = open((temp / "fifo.wav").c_str(), O_WRONLY | O_NONBLOCK);
      playing.get();
      if (writer >= 0) close(writer);
      continue;
    }
    EXPECT_EQ(playing.get(), 0) << name;
  }
  EXPECT_EQ(blocked, 3);
  platform::BeforeBlocking = nullptr;
}

// Writes a second of a quiet tone in one WAV encoding.
bool WriteWav(const std::string &hostPath, int subtype, int channels, int rate) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | subtype;
  SNDFILE *sound = sf_open(hostPath.c_str(), SFM_WRITE, &info);
  if (!sound) return false;
  std::vector<float> frames(static_cast<size_t>(rate * channels));
  for (size_t i = 0; i < frames.size(); i++) frames[i] = (i % 100 < 50) ? 0.1f : -0.1f;
  sf_writef_float(sound, frames.data(), rate);
  sf_close(sound);
  return true;
}

TEST(Sound, PlaysEachEncodingToTheEnd) {
  // ALSA's default device made a null sink that takes everything at once.
  TempDir temp;
  std::string config = temp.Write("null.conf", "pcm.default { type null }\n");
  ScopedEnv alsaConfig("ALSA_CONFIG_PATH", config);
  ScopedDrives drives("C=" + temp.path());

  struct Case {
    const char *name;
    int subtype, channels, rate;
  } cases[] = {
      {"16-bit stereo", SF_FORMAT_PCM_16, 2, 44100}, {"8-bit mono", SF_FORMAT_PCM_U8, 1, 8000},
      {"24-bit", SF_FORMAT_PCM_24, 2, 48000},        {"32-bit float", SF_FORMAT_FLOAT, 1, 22050},
      {"IMA ADPCM", SF_FORMAT_IMA_ADPCM, 1, 11025},  {"mu-law", SF_FORMAT_ULAW, 1, 8000},
  };
  for (const Case &c : cases) {
    std::string name = std::string(c.name) + ".wav";
    ASSERT_TRUE(WriteWav(temp / name, c.subtype, c.channels, c.rate)) << c.name;
    EXPECT_EQ(sndPlaySoundA(("C:\\" + name).c_str(), 0), 1) << c.name;
  }
}

// Where the system refuses a descriptor, an open lets go of what the layer
// keeps (the heads read ahead, the folder held open) and tries again: one
// free descriptor is all a file needs. With none to let go of, the open is
// refused and that is said once on stderr. Run in a process of its own.
TEST(OpenForReadingDeathTest, OutOfDescriptorsItMakesRoomOrSaysSoOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto opens = [] {
    TempDir temp;
    ScopedDrives drives("C=" + temp.path());
    std::vector<std::string> names;
    for (int i = 0; i < 100; i++) names.push_back("n" + std::to_string(i)), temp.Write(names.back(), names.back());
    auto contentOf = [](const std::string &name) {
      TReadStream *file = OpenForReading("C:\\" + name);
      std::string bytes = file ? ReadAll(file) : "(refused)";
      CloseStream(file);
      return bytes;
    };
    // Stderr goes to a file opened now, for the part with no descriptor free.
    std::string saidPath = temp / "said";
    int said = open(saidPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), stderrWas = dup(2);
    if (said < 0 || stderrWas < 0) return 1;
    std::vector<int> taken;
    auto takeEvery = [&] {
      for (int fd; (fd = dup(0)) >= 0;) taken.push_back(fd);
    };
    platform::ReadHeadsAhead("C:\\", names, 200);
    if (contentOf("n0") != "n0") return 2;
    takeEvery();  // the heads read ahead let go of
    if (contentOf("n60") != "n60") return 3;
    takeEvery();  // the folder held open let go of
    if (contentOf("n61") != "n61") return 4;
    takeEvery();  // nothing left to let go of
    dup2(said, 2);
    bool refused = contentOf("n62") == "(refused)" && contentOf("n63") == "(refused)";
    dup2(stderrWas, 2);
    for (int fd : taken) close(fd);
    if (!refused || !platform::DescriptorsRefused()) return 5;
    const std::string message = "the system refuses more open files (Too many open files)";
    std::string text = testing_support::ReadFile(saidPath);
    if (text.find(message) == std::string::npos || text.find(message) != text.rfind(message)) return 6;
    return contentOf("n64") == "n64" ? 0 : 7;
  };
  EXPECT_EXIT(
      {
        alarm(20);
        _exit(opens());
      },
      testing::ExitedWithCode(0), "");
}
