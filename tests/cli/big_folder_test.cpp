// peramiru-cat over a folder of 100,000 files: every one listed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/cat_runner.h"
#include "tests/support/hostile_cases.h"

using namespace testing_support;
using robustness::RawLines;
using robustness::RunCat;

namespace {

// Lists a folder that is drive root and working directory at once, and expects one row for each
// file.
TEST_F(HostileBigFolder, PeramiruCatListsEveryFile) {
  auto r = RunCat({"--raw", "--lines", folder->path()}, folder->path(), folder->path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(r.SanitizerReport()) << r.err;
  std::vector<std::string> lines = RawLines(r.out);
  // The folder's own line comes first, hence one more than kManyFiles; a wrong count ends the test
  // here.
  ASSERT_EQ(lines.size(), static_cast<size_t>(kManyFiles) + 1);
  ExpectEveryFileListed(lines);
}

}  // namespace
