// The names folders show: every name an exact text or an alias of its own,
// an alias kept for as long as its entry lasts.
#include "platform/win/name_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/folders.h"
#include "platform/win/drive_map.h"
#include "platform/win/file_search.h"
#include "platform/win/win_paths.h"
#include "tests/platform/win/win_tests.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using testing_support::ScopedDrives;
using testing_support::TempDir;
using win_tests::Opened;

namespace {

TEST(ShownNames, EveryNameGetsAShownNameOfItsOwnAndOpensItsOwnFile) {
  struct Case {
    const char *name;
    std::string host, shown;
  } cases[] = {
      // "予定.txt"
      {"exact Japanese", "\xe4\xba\x88\xe5\xae\x9a.txt", "\x97\x5c\x92\xe8.txt"},
      {"exact ASCII", "plain.txt", "plain.txt"},
      // "Möller" and "Müller": one alias, told apart in host-name order
      {"character code page 932 lacks", "M\xc3\xb6ller.txt", "M?ller.txt"},
      {"the same alias again", "M\xc3\xbcller.txt", "M?ller~2.txt"},
      // "한글", "문서": no dot, so "~2" goes at the end
      {"Korean", "\xed\x95\x9c\xea\xb8\x80", "??~2"},
      {"Korean again", "\xeb\xac\xb8\xec\x84\x9c", "??"},
      {"backslash", "a\\b.txt", "a?b.txt"},
      {"line break", "two\r\nlines.txt", "two??lines.txt"},
      {"DEL", "del\x7f.txt", "del?.txt"},
      // "¥" converts to 5C one way only
      {"yen sign", "yen\xc2\xa5.txt", "yen?.txt"},
      // "表.txt" in code page 932 bytes, not UTF-8: shown as itself, after
      // the exact name of the same text
      {"raw code page 932 bytes", "\x95\x5c.txt", "\x95\x5c~2.txt"},
      {"exact name of that text", "\xe8\xa1\xa8.txt", "\x95\x5c.txt"},
      // a name of literal "?" is exact and keeps its text: the aliases made
      // with "?" take "~2" and "~3"
      {"a character code page 932 lacks beside a literal ?", "c?\xc3\xa9.txt", "c??~2.txt"},
      {"bytes that are neither", "c\xff\xfe.txt", "c??~3.txt"},
      {"ending without dot kept",
       "fooBMP\xc3\xa9"
       "BMP",
       "fooBMP?~2BMP"},
      {"the same ending",
       "fooBMP\xc3\xa8"
       "BMP",
       "fooBMP?BMP"},
  };
  TempDir temp;
  for (const Case &c : cases) temp.Write(c.host, "content of " + std::string(c.name));
  temp.Write("c??.txt", "literal");
  ScopedDrives drives("C=" + temp.path());

  std::vector<std::string> listed = platform::ListFiles("C:\\");
  for (const Case &c : cases) {
    EXPECT_EQ(std::count(listed.begin(), listed.end(), c.shown), 1) << c.name;
    EXPECT_EQ(platform::DisplayName(temp.path(), c.host), c.shown) << c.name;
    EXPECT_EQ(Opened("C:\\" + c.shown), "content of " + std::string(c.name)) << c.name;
  }
  EXPECT_EQ(Opened("C:\\c??.txt"), "literal");
}

TEST(ShownNames, AnAliasStaysWithItsEntryForAsLongAsTheEntryLasts) {
  TempDir temp;
  temp.Write("M\xc3\xbcller.txt", "u");  // "Müller"
  ScopedDrives drives("C=" + temp.path());
  platform::ListFiles("C:\\");
  EXPECT_EQ(platform::DisplayName(temp.path(), "M\xc3\xbcller.txt"), "M?ller.txt");

  // A name of the same alias that comes later takes "~2", though it comes
  // first in host order; the first keeps its alias. So does every way of
  // meeting the new name: a listing, a search, a lookup of its own.
  struct Meeting {
    const char *name;
    std::function<void()> meet;
  } meetings[] = {
      {"listing", [] { platform::ListFiles("C:\\"); }},
      {"search",
       [] {
         TSearchRec rec;
         FindFirst("C:\\*.*", faAnyFile, rec);
         FindClose(rec);
       }},
      {"the new name's own alias", [&temp] { platform::DisplayName(temp.path(), "M\xc3\xb6ller.txt"); }},
      {"a path through the folder", [&temp] { platform::HostToWinPath(temp / "M\xc3\xb6ller.txt"); }},
  };
  for (const Meeting &m : meetings) {
    SCOPED_TRACE(m.name);
    temp.Write("M\xc3\xb6ller.txt", "o");  // "Möller", first in host order
    m.meet();
    EXPECT_EQ(Opened("C:\\M?ller.txt"), "u");
    EXPECT_EQ(platform::DisplayName(temp.path(), "M\xc3\xbcller.txt"), "M?ller.txt");
    EXPECT_EQ(platform::DisplayName(temp.path(), "M\xc3\xb6ller.txt"), "M?ller~2.txt");
    EXPECT_EQ(Opened("C:\\M?ller~2.txt"), "o");
    fs::remove(temp / "M\xc3\xb6ller.txt");
    platform::ListFiles("C:\\");
  }

  // An exact name whose text an entry holds as its alias comes later than
  // that entry: it gets an alias of its own, and the entry keeps its.
  temp.Write("M\xc3\xb6ller.txt", "o");
  platform::ListFiles("C:\\");
  temp.Write("M?ller.txt", "literal");
  EXPECT_EQ(platform::DisplayName(temp.path(), "M?ller.txt"), "M?ller~3.txt");
  std::vector<std::string> listed = platform::ListFiles("C:\\");
  EXPECT_EQ(listed, (std::vector<std::string>{"M?ller.txt", "M?ller~2.txt", "M?ller~3.txt"}));
  EXPECT_EQ(Opened("C:\\M?ller.txt"), "u");
  EXPECT_EQ(Opened("C:\\M?ller~2.txt"), "o");
  EXPECT_EQ(Opened("C:\\M?ller~3.txt"), "literal");

  // When an entry goes, its alias goes with it; the others keep theirs, the
  // exact name too, even when every name left is exact.
  fs::remove(temp / "M\xc3\xb6ller.txt");
  platform::ListFiles("C:\\");
  EXPECT_EQ(Opened("C:\\M?ller~2.txt"), "(none)");
  EXPECT_EQ(Opened("C:\\M?ller.txt"), "u");
  fs::remove(temp / "M\xc3\xbcller.txt");
  EXPECT_EQ(platform::ListFiles("C:\\"), std::vector<std::string>{"M?ller~3.txt"});
  EXPECT_EQ(Opened("C:\\M?ller.txt"), "(none)");
  EXPECT_EQ(Opened("C:\\M?ller~3.txt"), "literal");

  // In a folder read for the first time, the exact name claims its text.
  TempDir fresh;
  fresh.Write("M?ller.txt", "literal");
  fresh.Write("M\xc3\xbcller.txt", "u");
  ScopedDrives other("C=" + fresh.path());
  EXPECT_EQ(platform::ListFiles("C:\\"), (std::vector<std::string>{"M?ller.txt", "M?ller~2.txt"}));
  EXPECT_EQ(Opened("C:\\M?ller.txt"), "literal");
}

TEST(ShownNames, FoldersNeverListedAreReadWhenAPathGoesThroughThem) {
  TempDir temp;
  temp.Write("M\xc3\xbcller/M\xc3\xb6ller.txt", "deep");
  ScopedDrives drives("C=" + temp.path());
  EXPECT_EQ(Opened("C:\\M?ller\\M?ller.txt"), "deep");
  EXPECT_EQ(platform::HostToWinPath(temp / "M\xc3\xbcller/M\xc3\xb6ller.txt"), "C:\\M?ller\\M?ller.txt");
}

}  // namespace
