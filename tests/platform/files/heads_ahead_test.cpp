// Heads read ahead of the one-line listing: what the streams give, what ends
// a reading ahead, no worker at all, and the readers on a slow medium.
#include "platform/files/heads_ahead.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/file_streams.h"
#include "platform/host/threads.h"
#include "platform/text/encoding.h"
#include "tests/platform/files/open_files.h"
#include "tests/support/fuse_fixture.h"
#include "tests/support/refuse_threads.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using files_tests::ContentOf;
using files_tests::DescriptorsInAnyThreadOn;
using files_tests::ReadAll;
using files_tests::ThreadsNow;
using testing_support::FuseFaults;
using testing_support::FuseFixture;
using testing_support::ScopedDrives;
using testing_support::TempDir;

// Heads read ahead, in the order they are asked for: each stream holds what
// a stream opened on asking would give, whole files included (a read past
// the head goes on in the file), and what does not open is refused and
// counted; every head is served from the reading ahead. More files than are ever read ahead at once, some of Japanese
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
  unsigned refusedBefore = platform::RefusedOpens(), servedBefore = platform::HeadsServedAhead();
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
  if (platform::WaitingThreadsBeside(1) > 0) {
    EXPECT_EQ(platform::HeadsServedAhead() - servedBefore, names.size());
  }
}

// A path asked for out of turn ends the reading ahead, which is counted as
// dropped; every path opens as it would without it. Letting go of the open
// folder ends it too, and no descriptor on the folder is left, in any
// thread.
TEST(ReadHeadsAhead, OutOfTurnAndLettingGoEndIt) {
  TempDir temp;
  temp.MakeDir("d");
  ScopedDrives drives("C=" + temp.path());
  std::vector<std::string> names;
  for (int i = 0; i < 100; i++) {
    names.push_back("n" + std::to_string(i));
    temp.Write("d/" + names.back(), "content " + names.back());
  }
  const unsigned droppedBefore = platform::ReadingsAheadDropped();
  platform::ReadHeadsAhead("C:\\d\\", names, 200);
  EXPECT_EQ(ContentOf("C:\\d\\n0"), "content n0");
  EXPECT_EQ(ContentOf("C:\\d\\n7"), "content n7");
  EXPECT_EQ(ContentOf("C:\\d\\n1"), "content n1");
  platform::ReadHeadsAhead("C:\\d\\", names, 200);
  EXPECT_EQ(ContentOf("C:\\d\\n0"), "content n0");
  platform::ReleaseOpenFolder();
  if (platform::WaitingThreadsBeside(1) > 0) {
    EXPECT_EQ(platform::ReadingsAheadDropped() - droppedBefore, 2u);
  }
  EXPECT_EQ(DescriptorsInAnyThreadOn(temp / "d"), 0);
  EXPECT_EQ(ContentOf("C:\\d\\n1"), "content n1");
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
  platform::ReadHeadsAhead("C:\\", names, 200);
  for (int i = 0; i < 40; i++) EXPECT_EQ(ContentOf("C:\\" + names[i]), "content " + names[i]);
  EXPECT_EQ(ContentOf("C:\\n300"), "content n300");
  EXPECT_EQ(ContentOf("C:\\n41"), "content n41");
  platform::ReadHeadsAhead("C:\\", names, 200);
  EXPECT_EQ(ContentOf("C:\\n0"), "content n0");
  platform::ReleaseOpenFolder();
  EXPECT_EQ(DescriptorsInAnyThreadOn(medium.path()), 0);
  EXPECT_EQ(ContentOf("C:\\n1"), "content n1");
  platform::ReleaseOpenFolder();
}
