// Hard names, as files and as folders, for the window's suites and
// peramiru-cat's: one table of the names, each with the name it is shown by, its row
// and label in their listing, and the file each name holds.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace testing_support {

struct HardName {
  const char *name;
  std::string host;   // the name on the disk
  std::string shown;  // the row among all the names of the table
  std::string alone;  // the row when it is the only entry of its folder
  size_t row;         // where that row stands among all the names
  std::string label;  // the row's label in their listing, blanks included
};

inline const std::vector<HardName> &HardNames() {
  static const std::vector<HardName> names = [] {
    std::vector<HardName> table = {
        {"255 ASCII bytes", std::string(251, 'n') + ".txt", std::string(251, 'n') + ".txt", "", 11,
         "11 " + std::string(251, 'n') + ".txt"},
        // "あ" 85 times: 255 bytes of UTF-8, 170 of code page 932
        {"255 bytes of Japanese", Repeat("\xe3\x81\x82", 85), Repeat("\x82\xa0", 85), "", 16,
         "16 " + Repeat("\x82\xa0", 85)},
        // "予定.txt": 予 is 97 5C, right after the separator before it
        {"5C second byte first", "\xe4\xba\x88\xe5\xae\x9a.txt", "\x97\x5c\x92\xe8.txt", "", 20,
         "20 \x97\x5c\x92\xe8.txt" + std::string(14, ' ')},
        // "表示ソ": ソ is 83 5C, right before the separator after it
        {"5C second byte last", "\xe8\xa1\xa8\xe7\xa4\xba\xe3\x82\xbd", "\x95\x5c\x8e\xa6\x83\x5c", "", 19,
         "19 \x95\x5c\x8e\xa6\x83\x5c" + std::string(16, ' ')},
        // "能十申構貼噂圭.txt": every character ends in 5C
        {"only 5C second bytes",
         "\xe8\x83\xbd\xe5\x8d\x81\xe7\x94\xb3\xe6\xa7\x8b\xe8\xb2\xbc\xe5\x99\x82\xe5\x9c\xad.txt",
         "\x94\x5c\x8f\x5c\x90\x5c\x8d\x5c\x93\x5c\x89\x5c\x8c\x5c.txt", "", 18,
         "18 \x94\x5c\x8f\x5c\x90\x5c\x8d\x5c\x93\x5c\x89\x5c\x8c\x5c.txt" + std::string(4, ' ')},
        // "café 😀.txt"
        {"characters code page 932 lacks", "caf\xc3\xa9 \xf0\x9f\x98\x80.txt", "caf? ?.txt", "", 5,
         "5 caf? ?.txt" + std::string(13, ' ')},
        // "Möller.txt" and "Müller.txt": one form, the second in host order
        // takes "~2" before the ending
        {"one form, first", "M\xc3\xb6ller.txt", "M?ller.txt", "", 9, "9 M?ller.txt" + std::string(13, ' ')},
        {"one form, second", "M\xc3\xbcller.txt", "M?ller~2.txt", "M?ller.txt", 10,
         "10 M?ller~2.txt" + std::string(10, ' ')},
        // "문서.txt" and "한글.txt"
        {"Hangul, first", "\xeb\xac\xb8\xec\x84\x9c.txt", "??.txt", "", 1, "1 ??.txt" + std::string(17, ' ')},
        {"Hangul, second", "\xed\x95\x9c\xea\xb8\x80.txt", "??~2.txt", "??.txt", 3,
         "3 ??~2.txt" + std::string(15, ' ')},
        {"not UTF-8, not code page 932", "\xff\xfe\x80.txt", "???.txt", "", 2, "2 ???.txt" + std::string(16, ' ')},
        // "日本.txt" written in code page 932, as an old archive unpacks
        {"code page 932 bytes", "\x93\xfa\x96\x7b.txt", "\x93\xfa\x96\x7b.txt", "", 17,
         "17 \x93\xfa\x96\x7b.txt" + std::string(14, ' ')},
        {"a backslash", "back\\slash.txt", "back?slash.txt", "", 4, "4 back?slash.txt" + std::string(9, ' ')},
        {"CR LF", "two\r\nlines.txt", "two??lines.txt", "", 14, "14 two??lines.txt" + std::string(8, ' ')},
        {"a CR", "carriage\rreturn.txt", "carriage?return.txt", "", 6, "6 carriage?return.txt" + std::string(4, ' ')},
        {"a LF", "line\nfeed.txt", "line?feed.txt", "", 8, "8 line?feed.txt" + std::string(10, ' ')},
        {"a TAB", "tab\there.txt", "tab?here.txt", "", 13, "13 tab?here.txt" + std::string(10, ' ')},
        {"DEL", "del\x7f.txt", "del?.txt", "", 7, "7 del?.txt" + std::string(15, ' ')},
        // "¥" and "〜" convert to code page 932 one way only
        {"yen sign", "yen\xc2\xa5.txt", "yen?.txt", "", 15, "15 yen?.txt" + std::string(14, ' ')},
        {"wave dash", "\xe3\x80\x9c.txt", "?.txt", "", 0, "0 ?.txt" + std::string(18, ' ')},
        {"255 bytes ending in BMP", std::string(252, 'p') + "BMP", std::string(252, 'p') + "BMP", "", 12,
         "12 " + std::string(252, 'p') + "BMP"},
    };
    for (HardName &name : table)
      if (name.alone.empty()) name.alone = name.shown;
    return table;
  }();
  return names;
}

// The 23 bytes of the i-th name's file: "content of hard name 00" for the first.
inline std::string HardNameContent(size_t i) {
  char content[48];
  std::snprintf(content, sizeof content, "content of hard name %02zu", i);
  return content;
}
// The preview of the i-th name's file: its 23 bytes, 1977 dots and "*".
inline std::string HardNamePreview(size_t i) { return HardNameContent(i) + std::string(1977, '.') + "*"; }
// Its head line: the 23 bytes, 177 dots and "*".
inline std::string HardNameHeadLine(size_t i) { return HardNameContent(i) + std::string(177, '.') + "*"; }

inline bool EndsInBmp(const std::string &shown) { return shown.substr(shown.size() - 3) == "BMP"; }

// Every hard name as a file of drive C's root.
class HardNameFiles : public ::testing::Test {
 protected:
  HardNameFiles() {
    for (size_t i = 0; i < HardNames().size(); i++) dir.Write(HardNames()[i].host, HardNameContent(i));
    // What the backslash name would have split into.
    dir.Write("back/slash.txt", "the file below the folder back");
  }
  TempDir dir;
  ScopedDrives drives{"C=" + dir.path()};
};

// Every hard name as a folder holding a folder of the same name, two deep:
// C:\X\X\inside.txt. D is a second drive to switch to and back.
class HardNameFolders : public ::testing::Test {
 protected:
  HardNameFolders() {
    for (size_t i = 0; i < HardNames().size(); i++) {
      const std::string &host = HardNames()[i].host;
      c.Write(host + "/" + host + "/inside.txt", HardNameContent(i));
    }
    d.Write("on-d.txt", "d");
  }
  TempDir c, d;
  ScopedDrives drives{"C=" + c.path() + ";D=" + d.path()};
};

}  // namespace testing_support
