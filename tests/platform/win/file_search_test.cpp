// The first-match search and its result codes.
#include "platform/win/file_search.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

using testing_support::ScopedDrives;
using testing_support::TempDir;

// The codes tell apart why nothing was found: 18 for an existing folder without a match, 3 for a
// missing folder or unknown drive, 21 for a drive whose root is missing, 2 for a missing named
// file.
TEST(FirstMatchSearch, ResultCodes) {
  TempDir temp;
  temp.Write("ready/a.txt", "a");
  temp.MakeDir("empty");
  temp.MakeDir("onlyfolder/sub");
  temp.Write("onlydot/.profile", "x");
  temp.MakeDir("ready/sub");
  // The folder for E is deliberately never created, which gives a mapped drive with no root behind
  // it.
  ScopedDrives drives("C=" + temp / "ready" + ";D=" + temp / "empty" + ";E=" + temp / "missing" +
                      ";F=" + temp / "onlyfolder" + ";G=" + temp / "onlydot");
  struct Case {
    const char *name;
    std::string pattern;
    int attr, result;
  } cases[] = {
      {"ready drive", "c:\\*.*", faAnyFile, 0},
      {"ready drive, uppercase, *", "C:\\*", faAnyFile, 0},
      {"empty root", "d:\\*.*", faAnyFile, 18},
      {"missing root", "e:\\*.*", faAnyFile, 21},
      {"unknown drive", "q:\\*.*", faAnyFile, 3},
      {"missing folder on a ready drive", "c:\\nosuch\\*.*", faAnyFile, 3},
      {"folder on a ready drive", "c:\\sub\\*.*", faAnyFile, 18},
      {"only a folder, folders asked for", "f:\\*.*", faAnyFile, 0},
      {"only a folder, files only", "f:\\*.*", faArchive, 18},
      {"only a dot-file, hidden asked for", "g:\\*.*", faHidden, 0},
      {"only a dot-file, hidden left out", "g:\\*.*", faArchive, 18},
      {"named file present", "c:\\a.txt", faAnyFile, 0},
      {"named file missing", "c:\\b.txt", faAnyFile, 2},
  };
  for (const Case &c : cases) {
    TSearchRec rec;
    EXPECT_EQ(FindFirst(c.pattern, c.attr, rec), c.result) << c.name;
    // Closing follows failed searches too, so it must accept a record for which nothing was found.
    FindClose(rec);
    FindClose(rec);  // a second close does nothing
  }

  TSearchRec rec;
  ASSERT_EQ(FindFirst("f:\\*.*", faAnyFile, rec), 0);
  // The first match is the real subfolder, not a "." or ".." entry.
  EXPECT_EQ(rec.Name, "sub");
  EXPECT_EQ(rec.Attr & faDirectory, faDirectory);
  FindClose(rec);
  ASSERT_EQ(FindFirst("g:\\*.*", faAnyFile, rec), 0);
  EXPECT_EQ(rec.Name, ".profile");
  // Both bits must be set: a dot-file counts as hidden and still as an ordinary file.
  EXPECT_EQ(rec.Attr & (faHidden | faArchive), faHidden | faArchive);
  FindClose(rec);
}
