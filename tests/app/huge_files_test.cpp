// Sparse files past 4 GiB in the window: the preview and the listing read
// only the head, the readers their fixed blocks, the picture loader refuses
// at once, and the archive listing finds members where a 32-bit offset
// would wrap.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/file_builders.h"
#include "tests/support/hostile_cases.h"
#include "tests/support/hostile_window.h"

using namespace testing_support;

namespace {

class HostileHugeFile : public HostileTest {
 protected:
  // Writes bytes at offsets of a sparse file of the given size.
  std::string Sparse(const std::string &name, off_t size, const std::vector<std::pair<off_t, std::string>> &parts) {
    return WriteSparse(dir / name, size, parts);
  }
};

TEST_F(HostileHugeFile, PreviewAndListingReadOnlyTheHead) {
  WriteHugeText(dir);
  Open();
  EXPECT_EQ(ClickRow("huge.txt"), "");
  ASSERT_EQ(Lines().size(), 3u);
  EXPECT_EQ(Lines()[2], "head of a huge file" + std::string(1981, '.') + "*");
  EXPECT_EQ(List(), "");
  ASSERT_EQ(Lines().size(), 2u);
  EXPECT_EQ(Lines()[1], "0 huge.txt" + std::string(15, ' ') + "head of a huge file" + std::string(181, '.') + "*");
}

// Past 4 GiB with the other endings: the readers take their fixed blocks
// from the head, the picture loader refuses what it cannot decode.
TEST_F(HostileHugeFile, EveryKindOfHugeFileEndsAtOnce) {
  const off_t size = kFourGiB + 3;
  Sparse("huge.doc", size, {{0, "\xD0\xCF\x11\xE0"}});
  Sparse("huge.DOC", size, {{0, "\x94\xA6"}});
  Sparse("rich.doc", size, {{0, "{\\rtf1\\plain text"}});
  Sparse("huge.bmp", size, {{0, "BM"}});
  Sparse("huge.ico", size, {{0, std::string("\0\0\1\0\1\0", 6)}});
  Sparse("huge.wav", size, {{0, "RIFF\xff\xff\xff\xffWAVE"}});
  Sparse("huge.swp", size, {});
  Open();
  for (const std::string name : {"huge.doc", "huge.DOC", "rich.doc", "huge.bmp", "huge.ico", "huge.wav", "huge.swp"}) {
    SCOPED_TRACE(name);
    std::string messages = ClickRow(name);
    bool picture = name == "huge.bmp" || name == "huge.ico";
    if (picture) {
      EXPECT_NE(messages.find(name), std::string::npos) << messages;
      EXPECT_TRUE(form()->Image1->Picture.Empty());
    } else {
      EXPECT_EQ(messages, "");
      EXPECT_FALSE(Lines().empty());
    }
  }
  EXPECT_EQ(List(), "");
  EXPECT_EQ(Lines().size(), 8u);
}

// The listing reads the whole archive; members past 2 GiB and past 4 GiB
// must be found where a 32-bit offset would wrap.
TEST_F(HostileHugeFile, ArchiveListsMembersPastFourGiB) {
  const off_t size = kFourGiB + 8192;
  Sparse("huge.lzh", size,
         {{0, LzhMember("first.txt")},
          {(off_t{1} << 31) + 5, LzhMember("past-2GiB.txt")},
          {kFourGiB + 11, LzhMember("past-4GiB.txt")}});
  Open();
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ClickRow("huge.lzh"), "");
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::vector<std::string> members;
  for (const std::string &line : Lines())
    if (line.rfind("    ", 0) == 0) members.push_back(line);
  EXPECT_EQ(members, (std::vector<std::string>{"    first.txt", "    past-2GiB.txt", "    past-4GiB.txt"}));
  RecordProperty("listing_seconds", std::to_string(seconds));
  std::printf("listing of a %lld-byte sparse archive: %.1f s\n", static_cast<long long>(size), seconds);
}

}  // namespace
