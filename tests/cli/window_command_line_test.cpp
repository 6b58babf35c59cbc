// The window program's command line, run as a user runs it: what it says
// and how it ends before, or instead of, opening a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/cat_runner.h"
#include "tests/support/test_support.h"

using namespace testing_support;

namespace {

const std::string kWindowProgram = PERAMIRU_BINARY_DIR "/peramiru";

// A session without any display, and one whose window ends by itself right
// after its first paint.
const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
const std::vector<std::string> kOffscreenOnce = {"QT_QPA_PLATFORM=offscreen", "PERAMIRU_EXIT_ON_FIRST_PAINT=1"};

TEST(WindowCommandLine, RefusesBeforeAnyWindowAndSaysWhy) {
  TempDir dir;
  dir.Write("folder/file.txt", "x");
  struct Case {
    const char *name;
    std::vector<std::string> args, env;
    int exitCode;
    const char *outHas, *errHas;  // null: must be empty
  } cases[] = {
      {"version", {"--version"}, kNoDisplay, 0, "peramiru " PERAMIRU_VERSION "\n", nullptr},
      {"help", {"--help"}, kNoDisplay, 0, "usage: peramiru [--help] [--version] [FOLDER | FILE]", nullptr},
      {"a path that names nothing", {dir / "missing"}, kNoDisplay, 2, nullptr, "missing: No such file or directory"},
      {"two paths", {dir / "folder", dir / "folder/file.txt"}, kNoDisplay, 2, nullptr, "one folder or file"},
      {"an unknown option", {"--bogus"}, kNoDisplay, 2, nullptr, "usage:"},
      {"no display", {dir / "folder"}, kNoDisplay, 1, nullptr, "needs a display"},
      {"a folder, offscreen", {dir / "folder"}, kOffscreenOnce, 0, nullptr, nullptr},
      {"a file, offscreen", {dir / "folder/file.txt"}, kOffscreenOnce, 0, nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto r = robustness::RunProgram(kWindowProgram, c.args, dir.path(), dir.path(), {}, c.env);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    if (c.outHas)
      EXPECT_NE(r.out.find(c.outHas), std::string::npos) << r.out;
    else
      EXPECT_EQ(r.out, "");
    if (c.errHas) {
      EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
      EXPECT_NE(r.err.rfind("peramiru", 0), std::string::npos) << "names the program: " << r.err;
    } else {
      EXPECT_EQ(r.err.find("peramiru:"), std::string::npos) << r.err;
    }
  }
  // Without a display it says how to get one, in one line.
  auto r = robustness::RunProgram(kWindowProgram, {}, dir.path(), dir.path(), {}, kNoDisplay);
  EXPECT_NE(r.err.find("xvfb-run"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("QT_QPA_PLATFORM=offscreen"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

}  // namespace
