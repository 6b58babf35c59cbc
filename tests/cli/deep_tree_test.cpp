// peramiru-cat in a tree 100 levels deep: the deepest file viewed and its
// folder listed under their whole Windows paths.
#include <gtest/gtest.h>

#include <string>

#include "state/texts.h"
#include "tests/support/cat_runner.h"
#include "tests/support/hostile_cases.h"

using namespace testing_support;
using robustness::RunCat;

namespace {

class HostileDeepTree : public HostileFolderTest {
 protected:
  std::string deepest = MakeDeepTree(dir), deepestWin = DeepestFolderWin();
};

TEST_F(HostileDeepTree, PeramiruCatViewsAndListsTheDeepestFolder) {
  auto r = RunCat({"--raw", deepest + "/here.txt"}, dir.path(), dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, deepestWin + "\\here.txt\r\n \r\nat level 100" + std::string(1988, '.') + "*\r\n");
  r = RunCat({"--raw", "--lines", deepest}, deepest, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, deepestWin + kFolderSuffix + "\r\n0 here.txt" + std::string(15, ' ') + "at level 100" +
                       std::string(188, '.') + "*\r\n");
}

}  // namespace
