// The byte cleaner's rules, case by case, in both variants.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win_paths.h"
#include "tests/support/test_panes.h"
#include "views/byte_cleaner.h"
#include "state/texts.h"
#include "state/viewer_state.h"

using namespace testing_support;

namespace {

// The preview of a file's first bytes, as the single-file view cleans them.
std::string Preview(const std::string &bytes) {
  unsigned char buffer[kPreviewBufferBytes] = {};
  std::memcpy(buffer, bytes.data(), std::min<size_t>(bytes.size(), kPreviewBytes));
  CleanPreviewBlock(buffer);
  return reinterpret_cast<const char *>(buffer);
}

// The head line of a file holding the bytes.
std::string HeadLine(const std::string &bytes) {
  TempDir dir;
  ScopedDrives drives("C=" + dir.path());
  FilePath = platform::HostToWinPath(dir.Write("f.txt", bytes));
  ReadHeadLine();
  return WorkText;
}

struct Case {
  const char *name;
  std::string in;
  std::string headLine;  // what the head line begins with
  std::string preview;   // what the preview begins with
};

const Case kCases[] = {
    {"letters CR LF letters", "ab\r\ncd", "ab//cd.", "ab\r\ncd."},
    {"LF CR pair", "a\n\rb", "a//b", "a\n\rb"},
    {"CR CR LF", "\r\r\n", ".//", ".\r\n"},
    {"lone LF", "a\nb", "a.b", "a.b"},
    {"TAB ESC NUL", "\t\x1b", "...", "..."},
    {"DEL stays", "\x7f", "\x7f.", "\x7f."},
    {"0x80 masked", "\x80" "a", ".a", ".a"},
    {"hiragana with trail 0xA0", "\x82\xa0", "\x82\xa0.", "\x82\xa0."},
    {"lone 0xA0", "a\xa0" "b", "a\xa0" "b", "a.b"},
    {"trail byte 0x7F", "\x82\x7f", "\x82\x7f", "\x82\x7f"},
    {"lead then 0xFD", "\x81\xfd", "..", ".."},
    {"lead then CR LF", "\x88\r\n", ".//", ".\r\n"},
    {"half-width katakana", "\xb6\xc0\xb6\xc5", "\xb6\xc0\xb6\xc5.", "\xb6\xc0\xb6\xc5."},
    {"0xFD to 0xFF", "\xfd\xfe\xff", "...", "..."},
    {"lead byte 0xE0 and 0xFC", "\xe0\x40\xfc\xfc", "\xe0\x40\xfc\xfc.", "\xe0\x40\xfc\xfc."},
    {"trail byte 0x40 lower bound, 0x3F broken", "\x81\x40\x81\x3f", "\x81\x40.?", "\x81\x40.?"},
    {"zero byte inside does not end the text", std::string("a\0b", 3), "a.b", "a.b"},
};

TEST(ByteCleaner, RulesInBothVariants) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    std::string head = HeadLine(c.in), preview = Preview(c.in);
    ASSERT_EQ(head.size(), 201u);
    ASSERT_EQ(preview.size(), 2001u);
    EXPECT_EQ(head.substr(0, c.headLine.size()), c.headLine);
    EXPECT_EQ(preview.substr(0, c.preview.size()), c.preview);
  }
}

TEST(ByteCleaner, EmptyFileIsAllStopsAndAStar) {
  EXPECT_EQ(HeadLine(""), std::string(200, '.') + "*");
  EXPECT_EQ(Preview(""), std::string(2000, '.') + "*");
  EXPECT_EQ(ViewShown, 1);
  EXPECT_EQ(CurrentFile, nullptr);
}

// The last position examined is N - 2; its next byte is the window's last.
TEST(ByteCleaner, WindowEdges) {
  struct Edge {
    const char *name;
    std::string tail;  // bytes at positions N - 2 and N - 1
    std::string headEnd, previewEnd;
  };
  const Edge edges[] = {
      {"lead and trail at the end", "\x82\xa0", "\x82.*", "\x82.*"},
      {"CR LF at the end", "\r\n", "/.*", "\r.*"},
  };
  for (const Edge &e : edges) {
    SCOPED_TRACE(e.name);
    std::string head = HeadLine(std::string(198, 'x') + e.tail + "more");
    std::string preview = Preview(std::string(1998, 'x') + e.tail + "more");
    EXPECT_EQ(head.substr(198), e.headEnd);
    EXPECT_EQ(preview.substr(1998), e.previewEnd);
  }
}

TEST(ByteCleaner, OnlyTheWindowIsRead) {
  std::string longer = std::string(300, 'a') + "\x01\x02";
  EXPECT_EQ(HeadLine(longer), std::string(199, 'a') + ".*");
}

// A file that cannot be opened says so in its head line; nothing is read.
TEST(ByteCleaner, UnopenableFileHeadLine) {
  TempDir dir;
  ScopedDrives drives("C=" + dir.path());
  FilePath = platform::HostToWinPath(dir.path()) + "\\gone.txt";
  ReadHeadLine();
  EXPECT_EQ(WorkText, kRefusal);
  EXPECT_EQ(ViewShown, 1);
  EXPECT_EQ(CurrentFile, nullptr);
}

}  // namespace
