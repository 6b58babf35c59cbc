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

// Icons are read through an image plugin of Qt's, which Qt opens (the
// plugins' folder, then the plugin) while the icon's file is open: with too
// few descriptors for it the icon is said to have no reader, never to be
// damaged.
TEST(PeramiruCatDescriptorLimit, AnIconWithoutItsReaderIsNotCalledDamaged) {
  TempDir dir;
  dir.Write("smile.ico", ReadFile(FixturesDir() + "/views/smile.ico"));
  const std::string noReader =
      "\xe7\x94\xbb\xe5\x83\x8f\xe3\x82\x92\xe8\xaa\xad\xe3\x82\x80\xe9\x83\xa8"
      "\xe5\x93\x81\xe3\x81\x8c\xe3\x81\x82\xe3\x82\x8a\xe3\x81\xbe\xe3\x81\x9b"
      "\xe3\x82\x93";  // 画像を読む部品がありません
  for (int limit : {kLowestLimit, kLowestLimit + 1, 20}) {
    SCOPED_TRACE(limit);
    auto view = RunCat({"--raw", dir / "smile.ico"}, dir.path(), dir.path(),
                       {"prlimit", "--nofile=" + std::to_string(limit), "--"});
    ASSERT_TRUE(view.exitCode == 0 || view.exitCode == 1) << view.err;
    if (view.exitCode == 1) {
      EXPECT_NE(view.err.find(noReader), std::string::npos) << view.err;
    }
    if (limit == 20) {
      EXPECT_EQ(view.exitCode, 0) << view.err;
    }
  }
}

}  // namespace
