// The order of the file list and the folder tree.
#include "platform/files/name_order.h"

#include <gtest/gtest.h>

#include <string>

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
