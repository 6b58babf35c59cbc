// peramiru-cat under a low limit of open descriptors (prlimit --nofile, as
// `ulimit -n` sets it): two free beside the standard streams are all it
// needs to list and view every file; what it keeps for speed never takes
// them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/cat_runner.h"
#include "tests/support/test_support.h"

using namespace testing_support;
using robustness::RawLines;
using robustness::RunCat;

namespace {

// The standard streams, and the two a view needs (the folder and the file).
constexpr int kLowestLimit = 5 + kRuntimeDescriptors;

TEST(PeramiruCatDescriptorLimit, ListsAndViewsEveryFile) {
  TempDir dir;
  constexpr int kFiles = 100;
  for (int i = 0; i < kFiles; i++) dir.Write("f" + std::to_string(1000 + i) + ".txt", "file " + std::to_string(i));
  for (int limit : {kLowestLimit, kLowestLimit + 1, 8, 20}) {
    SCOPED_TRACE(limit);
    std::vector<std::string> prefix{"prlimit", "--nofile=" + std::to_string(limit), "--"};
    auto listing = RunCat({"--raw", "--lines", dir.path()}, dir.path(), dir.path(), prefix);
    ASSERT_EQ(listing.exitCode, 0) << listing.err;
    EXPECT_EQ(listing.err, "");
    std::vector<std::string> lines = RawLines(listing.out);
    ASSERT_EQ(lines.size(), kFiles + 1u);
    for (int i = 0; i < kFiles; i++) EXPECT_EQ(lines[i + 1].substr(25, 5), "file ") << lines[i + 1];
    auto view = RunCat({"--raw", dir / "f1007.txt"}, dir.path(), dir.path(), prefix);
    EXPECT_EQ(view.exitCode, 0) << view.err;
    EXPECT_EQ(RawLines(view.out).at(2).substr(0, 7), "file 7.");
  }
}

}  // namespace
