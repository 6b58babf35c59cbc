// The conversions between code page 932 and UTF-8 and UTF-16, and code page
// 932 made the terminal's visible text.
#include "platform/text/encoding.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr char kFffd[] = "\xEF\xBF\xBD";

TEST(Encoding, Cp932ToUtf8ReplacesEachBadByte) {
  struct Case {
    const char *name;
    std::string cp932, utf8;
  } cases[] = {
      {"plain ASCII", "abc", "abc"},
      // "日本" in code page 932 and in UTF-8
      {"double-byte", "\x93\xfa\x96\x7b", "\xe6\x97\xa5\xe6\x9c\xac"},
      // "ｱ", a single-byte katakana
      {"half-width katakana", "\xb1", "\xef\xbd\xb1"},
      {"lead byte cut at the end", "a\x93", std::string("a") + kFffd},
      {"lone lead byte then text", "\x81 b", std::string(kFffd) + " b"},
      {"bytes that start nothing", "\x80x\xff", std::string(kFffd) + "x" + kFffd},
      // a lead byte before a byte that cannot follow it: the second byte is
      // decoded on its own
      {"bad second byte",
       "\x81\x7f"
       "A",
       std::string(kFffd) + "\x7f"
                            "A"},
      {"backslash stays", "a\\b", "a\\b"},
      {"empty", "", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(platform::Cp932ToUtf8(c.cp932), c.utf8) << c.name;
}

// UTF-16 to UTF-8, for comparing the screen's conversion with the other.
std::string Utf8Of(const std::u16string &utf16) {
  std::string out;
  for (size_t i = 0; i < utf16.size(); i++) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < utf16.size()) c = 0x10000 + ((c - 0xD800) << 10) + (utf16[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
    } else if (c < 0x10000) {
      out += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
              static_cast<char>(0x80 | (c & 0x3F))};
    } else {
      out += {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
              static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
  }
  return out;
}

// The screen's conversion gives the same text as the other, whatever lies
// round the runs of ASCII it takes 16 bytes at a time: runs shorter and
// longer than 16, cut by a pair, a bad byte, a CR or the text's end, into
// exactly the room of two units a byte.
TEST(Encoding, Cp932ToUtf16GivesTheSameTextAsCp932ToUtf8) {
  const std::string pieces[] = {"\x93\xfa", "\xb1", "\x80", "\x81\x7f", "\r", "\x93", "\\", "\x81\x5c"};
  std::vector<std::string> texts{"", "a", std::string(16, 'a'), std::string(100, 'a') + "\x93"};
  for (const std::string &piece : pieces)
    for (size_t before = 0; before <= 33; before++)
      for (size_t after = 0; after <= 17; after++)
        texts.push_back(std::string(before, 'x') + piece + std::string(after, 'y') + piece);
  for (const std::string &text : texts) {
    std::u16string out(2 * text.size(), u'?');
    char16_t *end = platform::Cp932ToUtf16(text, out.data());
    out.resize(static_cast<size_t>(end - out.data()));
    EXPECT_EQ(Utf8Of(out), platform::Cp932ToUtf8(text)) << testing::PrintToString(text);
  }
}

TEST(Encoding, ExactConversionsRefuseWhatTheOtherSideLacks) {
  struct Case {
    const char *name;
    std::string utf8, cp932;
    bool toCp932, toUtf8;
  } cases[] = {
      // "表示" both ways
      {"Japanese", "\xe8\xa1\xa8\xe7\xa4\xba", "\x95\x5c\x8e\xa6", true, true},
      {"ASCII", "a\\b", "a\\b", true, true},
      // "ü" is not in code page 932; the byte 80 is no character of it
      {"character code page 932 lacks", "\xc3\xbc", "\x80", false, false},
      {"not UTF-8", "\xff", "", false, true},
  };
  for (const Case &c : cases) {
    std::string out;
    EXPECT_EQ(platform::Utf8ToCp932Exact(c.utf8, out), c.toCp932) << c.name;
    if (c.toCp932) {
      EXPECT_EQ(out, c.cp932) << c.name;
    }
    EXPECT_EQ(platform::Cp932ToUtf8Exact(c.cp932, out), c.toUtf8) << c.name;
  }
}

// Converting needs glibc to load the conversion from its files. In a
// process that has no descriptor left that is said as what it is, not as a
// conversion glibc lacks. (The exception ends the process, which prints its
// text: with no descriptor left, a sanitizer could not look into it to
// check it where it is caught.)
void ConvertWithNoDescriptorLeft() noexcept {
  rlimit limit;
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = 0;
  for (int fd = 0; fd < 1024; fd++)
    if (fcntl(fd, F_GETFD) != -1) limit.rlim_cur = static_cast<rlim_t>(fd) + 1;
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  while (open("/dev/null", O_RDONLY) >= 0) {
  }
  platform::Cp932ToUtf8("\x93\xfa");
}

TEST(EncodingDeathTest, AConversionNotLoadedForWantOfDescriptorsSaysSo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(ConvertWithNoDescriptorLeft(),
               "too few file descriptors to load the conversion from CP932 to UTF-8 \\(Too many open files\\)");
}

// The terminal's text of code page 932, made in one pass, is byte for byte
// what iconv's UTF-8 gives with its controls made visible, in both layouts:
// for every byte and every pair of bytes, alone, cut short, before a byte
// and after one, in runs of plain text that the pass copies 16 bytes at a
// time, and in random bytes; written into exactly the room it asks for.
TEST(Encoding, TerminalTextIsIconvsTextMadeVisible) {
  auto iconvs = [](const std::string &cp932, platform::TerminalLayout layout) {
    std::string out;
    platform::AppendForTerminal(platform::Cp932ToUtf8(cp932), layout, out);
    return out;
  };
  std::vector<std::string> texts;
  for (int a = 0; a < 256; a++) {
    const char first = static_cast<char>(a);
    texts.push_back({first});
    texts.push_back({'x', first});
    for (int b = 0; b < 256; b++) {
      const char second = static_cast<char>(b);
      texts.push_back({first, second});
      texts.push_back({first, second, 'A'});
      texts.push_back({first, first, second});
    }
  }
  const std::string pieces[] = {"\x93\xfa", "\xb1", "\x80", "\x81\x7f", "\x93", "\t", "\r\n", "\x1b[31m", "\x7f"};
  for (const std::string &piece : pieces)
    for (size_t before = 0; before <= 33; before++)
      for (size_t after : {0, 1, 15, 16, 17})
        texts.push_back(std::string(before, 'x') + piece + std::string(after, 'y') + piece);
  std::string random(1 << 20, '\0');
  uint32_t state = 12345;
  for (char &c : random) c = static_cast<char>((state = state * 1103515245 + 12345) >> 24);
  texts.push_back(random);

  for (platform::TerminalLayout layout : {platform::TerminalLayout::kLines, platform::TerminalLayout::kOneLine}) {
    size_t differ = 0;
    for (const std::string &text : texts) {
      std::vector<char> room(platform::TerminalRoom(text.size()));
      char *end = platform::Cp932ForTerminal(text, layout, room.data());
      if (std::string(room.data(), static_cast<size_t>(end - room.data())) != iconvs(text, layout) && differ++ < 10)
        ADD_FAILURE() << "layout " << static_cast<int>(layout) << ": " << testing::PrintToString(text.substr(0, 40));
    }
    EXPECT_EQ(differ, 0u);
    std::string appended = "before";
    platform::AppendCp932ForTerminal("\x93\xfa\x96\x7b\x1b", layout, appended);
    EXPECT_EQ(appended, "before" + iconvs("\x93\xfa\x96\x7b\x1b", layout));
  }
}

}  // namespace
