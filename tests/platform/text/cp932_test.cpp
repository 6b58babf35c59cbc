// Code page 932 text as the layer walks it: characters and separators, and
// the folding of single-byte letters.
#include "platform/text/cp932.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Cp932Text, SeparatorsAreNeverTheSecondByteOfACharacter) {
  struct Case {
    const char *name;
    std::string path;
    std::vector<size_t> separators;
  } cases[] = {
      {"plain", "C:\\a\\b", {2, 4}},
      // "表" 95 5C and "ソ" 83 5C end in the byte of "\"
      {"a 5C second byte is no separator", "C:\\\x95\x5c\\\x83\x5c", {2, 5}},
      {"5C second byte right before a separator", "\x95\x5c\\x", {2}},
      {"5C second byte right after a separator", "x\\\x95\x5c", {1}},
      {"lone lead byte before a separator", "\x81 \\x", {2}},
      // a lead byte followed by a byte no character ends in: the "\" after
      // that byte stands on its own
      {"lead byte before a control byte", "\x81\x1f\\", {2}},
      {"half-width katakana is one byte", "\xb1\\\xb2", {1}},
      {"lead byte at the end", "a\\\x95", {1}},
  };
  for (const Case &c : cases) {
    std::vector<size_t> got;
    cp932::ForEachSeparator(c.path, [&](size_t at) { got.push_back(at); });
    EXPECT_EQ(got, c.separators) << c.name;
    EXPECT_EQ(cp932::LastSeparator(c.path), c.separators.back()) << c.name;
    EXPECT_EQ(cp932::FindSeparator(c.path), c.separators.front()) << c.name;
  }
  EXPECT_EQ(cp932::LastSeparator("\x95\x5c"), std::string::npos);
  EXPECT_TRUE(
      cp932::IsCharStart("\x95\x5c"
                         "a",
                         2));
  EXPECT_FALSE(
      cp932::IsCharStart("\x95\x5c"
                         "a",
                         1));
}

TEST(Cp932Text, OnlySingleByteLettersFold) {
  struct Case {
    const char *name;
    std::string a, b;
    bool equal;
  } cases[] = {
      {"letters of either case", "ReadMe.TXT", "README.txt", true},
      // "ヂ" 83 61 and "ア" 83 41 differ only in a second byte a / A
      {"second bytes never fold", "\x83\x61", "\x83\x41", false},
      {"a letter after a double-byte character folds",
       "\x83\x41"
       "a",
       "\x83\x41"
       "A",
       true},
      {"a letter after half-width katakana folds",
       "\xb1"
       "a",
       "\xb1"
       "A",
       true},
      {"different lengths", "a", "ab", false},
  };
  for (const Case &c : cases) EXPECT_EQ(cp932::EqualFolded(c.a, c.b), c.equal) << c.name;
}

}  // namespace
