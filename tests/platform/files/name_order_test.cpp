// The order of the file list and the folder tree.
#include "platform/files/name_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

TEST(NameOrder, FoldsOnlySingleByteLetters) {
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

// The listing's radix sort against std::sort by Cp932NameLess, over names of
// the bytes the order turns on: letters and the signs between the cases,
// lead bytes (alone at the end too) and second bytes that look like letters
// or "\", single-byte katakana, bytes above the lead bytes, long shared
// beginnings across the eight-byte steps, names that begin others. Each
// count the sort takes another way for: by comparing up to 48 names, by
// radix above.
TEST(NameOrder, SortedNamesInCp932NameLessOrderOverHostileNames) {
  const std::string bytes =
      std::string("aAbBzZ_[`{\x01\x7f\x5c\x40\x61\x80\x81\x82\x9f\xa0\xb1\xdf\xe0\xfc\xfd\xff", 26);
  const std::string stems[] = {"", "ABCDEFG", "abcdefgh", "ABCDEFGHIJKLMNO", "abcdefghijklmnop",
                               // "ヂヂヂ" and a lead byte: a character across the eighth byte
                               "\x83\x61\x83\x61\x83\x61\x83"};
  std::mt19937 random(31);
  std::vector<std::string> names;
  while (names.size() < 5000) {
    std::string name = stems[random() % std::size(stems)];
    for (size_t length = random() % 12; length > 0; length--) name += bytes[random() % bytes.size()];
    if (!name.empty()) names.push_back(name);
  }
  for (size_t count : {1, 2, 3, 47, 48, 49, 50, 200, 5000}) {
    std::vector<std::string> some(names.begin(), names.begin() + static_cast<ptrdiff_t>(count));
    platform::SortedNames sorted;
    for (const std::string &name : some) {
      // As a listing adds them: a name of ASCII alone byte for byte.
      if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        sorted.AddSingleBytes(name);
      else
        sorted.Add(name);
    }
    std::sort(some.begin(), some.end(), platform::Cp932NameLess);
    EXPECT_EQ(sorted.Take(), some) << count << " names";
  }
}
