// peramiru-cat on hard names, as files and as folders: every path it is
// given views exactly its own file, and every folder lists its own.
#include "tests/support/hard_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/texts.h"
#include "tests/support/cat_runner.h"

using namespace testing_support;
using robustness::RawLines;
using robustness::RunCat;

namespace {

// Views each file by its path, then lists their folder once; the expected text is built from the
// index i, so another file's contents would not match.
TEST_F(HardNameFiles, PeramiruCatViewsEachPathAsItsOwnFile) {
  for (size_t i = 0; i < HardNames().size(); i++) {
    const HardName &c = HardNames()[i];
    SCOPED_TRACE(c.name);
    auto r = RunCat({"--raw", dir / c.host}, dir.path(), dir.path());
    EXPECT_FALSE(r.SanitizerReport()) << r.err;
    // A name shown with a bmp ending is taken for a picture and refused, so there is no view to
    // compare.
    if (EndsInBmp(c.shown)) {
      EXPECT_EQ(r.exitCode, 1);
      continue;
    }
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(RawLines(r.out), (std::vector<std::string>{"C:\\" + c.shown, " ", HardNamePreview(i)}));
  }
  auto r = RunCat({"--raw", "--lines", dir.path()}, dir.path(), dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> lines = RawLines(r.out);
  ASSERT_EQ(lines.size(), HardNames().size() + 1);
  for (size_t i = 0; i < HardNames().size(); i++) {
    const HardName &c = HardNames()[i];
    SCOPED_TRACE(c.name);
    // The listing has its own order, so c.row and not i finds the line; the 1 skips the folder
    // line.
    EXPECT_EQ(lines[c.row + 1], c.label + HardNameHeadLine(i));
  }
}

TEST_F(HardNameFolders, PeramiruCatViewsAndListsEachFolder) {
  for (size_t i = 0; i < HardNames().size(); i++) {
    const HardName &name = HardNames()[i];
    SCOPED_TRACE(name.name);
    // The name is nested in itself: the outer folder stands among the others and shows as `shown`,
    // the inner one as `alone`, so the two parts can differ.
    std::string hostFolder = c / (name.host + "/" + name.host), folder = "C:\\" + name.shown + "\\" + name.alone;
    auto r = RunCat({"--raw", hostFolder + "/inside.txt"}, c.path(), c.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(RawLines(r.out), (std::vector<std::string>{folder + "\\inside.txt", " ", HardNamePreview(i)}));
    r = RunCat({"--raw", "--lines", hostFolder}, c.path(), c.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> lines = RawLines(r.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], folder + kFolderSuffix);
    // The text starts at column 25: 12 characters of number and name, then 13 spaces.
    EXPECT_EQ(lines[1], "0 inside.txt" + std::string(13, ' ') + HardNameHeadLine(i));
  }
}

}  // namespace
