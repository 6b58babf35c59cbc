// peramiru-cat on a sparse file past 4 GiB: its view and its listing line
// come from the head alone.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/cat_runner.h"
#include "tests/support/hostile_cases.h"

using namespace testing_support;
using robustness::RawLines;
using robustness::RunCat;

namespace {

using HostileHugeFile = HostileFolderTest;

TEST_F(HostileHugeFile, PeramiruCatReadsOnlyTheHead) {
  WriteHugeText(dir);
  auto r = RunCat({"--raw", dir / "huge.txt"}, dir.path(), dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "C:\\huge.txt\r\n \r\nhead of a huge file" + std::string(1981, '.') + "*\r\n");
  r = RunCat({"--raw", "--lines", dir.path()}, dir.path(), dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(RawLines(r.out).back(),
            "0 huge.txt" + std::string(15, ' ') + "head of a huge file" + std::string(181, '.') + "*");
}

}  // namespace
