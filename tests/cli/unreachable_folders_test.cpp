// peramiru-cat on a folder that cannot be entered: listing it or viewing a
// file in it ends in a message naming it and exit code 1.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cat_runner.h"
#include "tests/support/hostile_cases.h"

using namespace testing_support;
using robustness::RunCat;

namespace {

namespace fs = std::filesystem;

using HostileTest = HostileFolderTest;

TEST_F(HostileTest, PeramiruCatOnAFolderThatCannotBeEnteredAsAUser) {
  for (const UnenterableCase &c : UnenterableCases()) {
    SCOPED_TRACE(c.name);
    if (!c.evenForRoot && geteuid() == 0) continue;
    dir.Write("target/inside.txt", "inside");
    c.spoil(dir / "target");
    for (auto args : {std::vector<std::string>{"--lines", dir / "target"}, {dir / "target/inside.txt"}}) {
      auto r = RunCat(args, dir.path(), dir.path());
      EXPECT_EQ(r.exitCode, 1) << r.out;
      EXPECT_FALSE(r.SanitizerReport()) << r.err;
      EXPECT_NE(r.err.find("peramiru-cat: " + dir / "target"), std::string::npos) << r.err;
    }
    chmod((dir / "target").c_str(), 0755);
    fs::remove_all(dir / "target");
  }
}

}  // namespace
