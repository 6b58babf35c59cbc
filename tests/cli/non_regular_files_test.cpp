// peramiru-cat on FIFOs, sockets and devices: each refused at once with
// what it is, and left out of the folder's listing.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/cat_runner.h"
#include "tests/support/hostile_cases.h"

using namespace testing_support;
using robustness::RawLines;
using robustness::RunCat;

namespace {

using HostileTest = HostileFolderTest;

TEST_F(HostileTest, SpecialFilesAreRefusedByPeramiruCat) {
  SpecialFiles special;
  ASSERT_NO_FATAL_FAILURE(special.Make(dir));
  for (const SpecialFile &c : special.made) {
    SCOPED_TRACE(c.name);
    auto r = RunCat({dir / c.name}, dir.path(), dir.path());
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("peramiru-cat: " + dir / c.name), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.kind), std::string::npos) << r.err;
  }
  auto r = RunCat({"--raw", "--lines", dir.path()}, dir.path(), dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(RawLines(r.out).size(), 2u);
}

}  // namespace
