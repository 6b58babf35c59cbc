// The byte cleaner's rules, case by case, in both variants.
#include "views/byte_cleaner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

namespace {

// The preview of a file's first bytes, as the single-file view cleans them.
std::string Preview(const std::string &bytes) {
  unsigned char buffer[kPreviewBufferBytes] = {};
  std::memcpy(buffer, bytes.data(), std::min<size_t>(bytes.size(), kPreviewBytes));
  CleanPreviewBlock(buffer);
  return reinterpret_cast<const char *>(buffer);
}

// The head line of a file's first bytes, as the one-line listing cleans them.
std::string HeadLine(const std::string &bytes) {
  unsigned char buffer[kHeadLineBufferBytes] = {};
  std::memcpy(buffer, bytes.data(), std::min<size_t>(bytes.size(), kHeadLineBytes));
  CleanHeadLineBlock(buffer);
  return reinterpret_cast<const char *>(buffer);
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
    {"0x80 masked",
     "\x80"
     "a",
     ".a", ".a"},
    {"hiragana with trail 0xA0", "\x82\xa0", "\x82\xa0.", "\x82\xa0."},
    {"lone 0xA0",
     "a\xa0"
     "b",
     "a\xa0"
     "b",
     "a.b"},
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

// The walk as the rules say it, one position at a time.
std::string ReferenceWalk(std::string window, bool headLine) {
  auto isLead = [](unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); };
  auto isTrail = [](unsigned char b) { return b >= 0x40 && b <= 0xFC; };
  const size_t n = window.size();
  size_t p = 0;
  while (p + 2 <= n) {
    auto b = static_cast<unsigned char>(window[p]), next = static_cast<unsigned char>(window[p + 1]);
    if ((b == '\r' && next == '\n') || (b == '\n' && next == '\r')) {
      if (headLine) window[p] = window[p + 1] = '/';
      p += 2;
    } else if (isLead(b) && isTrail(next)) {
      p += 2;
    } else {
      bool kept = (b >= 0x20 && b <= 0x7F) || (b >= 0xA1 && b <= 0xDF) || (b == 0xA0 && headLine);
      if (!kept) window[p] = '.';
      p++;
    }
  }
  window[n - 1] = '.';
  return window + "*";
}

// Windows thick with lead bytes, trail bytes and line breaks, so that runs of
// pairs of every length and parity cross each 64-byte step of the cleaner.
TEST(ByteCleaner, EqualsTheWalkByTheRules) {
  std::mt19937 random(20261220);
  const std::string alphabets[] = {std::string("\x81\x40\r\n\x41\xa0\0\xe0\xfc\xfd", 10), "\x81\x82", "\r\n", "\n\r\r",
                                   "\x81\r\n\x40"};
  auto window = [&](size_t size) {
    const std::string &letters = alphabets[random() % std::size(alphabets)];
    std::string bytes(size, '\0');
    for (char &b : bytes) b = random() % 4 ? letters[random() % letters.size()] : static_cast<char>(random());
    return bytes;
  };
  for (int round = 0; round < 2000; round++) {
    SCOPED_TRACE(round);
    std::string bytes = window(kPreviewBytes);
    ASSERT_EQ(Preview(bytes), ReferenceWalk(bytes, false));
  }
  for (int round = 0; round < 200; round++) {
    SCOPED_TRACE(round);
    std::string bytes = window(kHeadLineBytes);
    ASSERT_EQ(HeadLine(bytes), ReferenceWalk(bytes, true));
  }
}

}  // namespace
