// The window program's command line, run as a user runs it: what it says
// and how it ends before, or instead of, opening a window.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "tests/cli/visible_text.h"
#include "tests/support/cat_runner.h"
#include "tests/support/test_support.h"

using namespace testing_support;

namespace {

const std::string kWindowProgram = testing_support::BinaryDir() + "/peramiru";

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
  // Without a display it says how to get one, and from which package, in
  // one line.
  auto r = robustness::RunProgram(kWindowProgram, {}, dir.path(), dir.path(), {}, kNoDisplay);
  EXPECT_NE(r.err.find("xvfb-run peramiru (Debian package xvfb)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("QT_QPA_PLATFORM=offscreen"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// Whether something takes connections on a Unix socket: at a path, or at an
// abstract name (a leading '@').
bool Answers(const std::string &name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  name.copy(address.sun_path, sizeof address.sun_path - 1);
  if (name[0] == '@') address.sun_path[0] = '\0';
  int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  bool answers = ::connect(socket, reinterpret_cast<const sockaddr *>(&address),
                           static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size())) == 0;
  close(socket);
  return answers;
}

// A display that does not answer ends as no display does: one clear line
// and exit status 1, not Qt's abort. Every message shows what it names in
// visible forms.
TEST(WindowCommandLine, ADisplayThatDoesNotAnswerIsNoDisplay) {
  TempDir dir;
  dir.MakeDir("C");
  dir.Write("out\x1b]2;PWNED\x07/file.txt", "x");
  // An X display number nobody serves, and a socket bound but never listened
  // on, as a compositor that has gone leaves it.
  const std::string display = ":64999";
  ASSERT_FALSE(Answers("/tmp/.X11-unix/X64999") || Answers("@/tmp/.X11-unix/X64999"));
  std::string socketPath = dir / "wayland-9";
  int bound = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(bound, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);

  struct Case {
    const char *name;
    std::vector<std::string> args, env;
    std::string cwd;
    int exitCode;
    std::string errHas;
  } cases[] = {
      {"DISPLAY naming a server that is not there",
       {},
       {"DISPLAY=" + display, "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
       "C",
       1,
       "peramiru: the window needs a display, and none answers (DISPLAY=" + display + "); start it under"},
      {"the xcb platform asked for by name",
       {},
       {"DISPLAY=" + display, "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb"},
       "C",
       1,
       "none answers (QT_QPA_PLATFORM=xcb, DISPLAY=" + display + ")"},
      {"WAYLAND_DISPLAY naming a socket nobody listens on",
       {},
       {"DISPLAY", "WAYLAND_DISPLAY=" + socketPath, "QT_QPA_PLATFORM"},
       "C",
       1,
       "none answers (WAYLAND_DISPLAY=" + socketPath + ")"},
      {"escapes in DISPLAY",
       {},
       {"DISPLAY=:64999\x1b[2J", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
       "C",
       1,
       "(DISPLAY=:64999^[[2J)"},
      {"escapes in a path that names nothing", {dir / "gone\x1b[2J\x9b"}, kNoDisplay, "C", 2, "gone^[[2JM-^[: No such"},
      {"escapes in an unknown option", {"--x\x1b[2J"}, kNoDisplay, "C", 2, "peramiru: unknown option --x^[[2J\n"},
      {"escapes in a start folder on no drive",
       {},
       kOffscreenOnce,
       "out\x1b]2;PWNED\x07",
       0,
       "/out^[]2;PWNED^G lies on no drive; starting in C:\\"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto r = robustness::RunProgram(kWindowProgram, c.args, dir / c.cwd, dir / "C", {}, c.env);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
    EXPECT_TRUE(cli_tests::Visible(r.err)) << r.err;
  }
  close(bound);
}

}  // namespace
