// peramiru-cat on a medium whose reads fail (a FUSE mirror that answers EIO,
// from the first byte or partway): a file it could not read is shown as one
// that does not open, with a line on stderr naming the error and exit
// status 1; so is a folder whose reading fails, and a file that could not
// be opened (the medium fails, the user may not). A file that reads is
// shown with exit status 0 as ever.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/cat_runner.h"
#include "tests/support/file_builders.h"
#include "tests/support/fuse_fixture.h"
#include "tests/support/test_support.h"

using namespace testing_support;
using robustness::RunCat;

namespace {

// "このファイルは開けません。" in UTF-8, as peramiru-cat prints it.
const std::string kRefusalUtf8 =
    "\xe3\x81\x93\xe3\x81\xae\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab\xe3\x81\xaf"
    "\xe9\x96\x8b\xe3\x81\x91\xe3\x81\xbe\xe3\x81\x9b\xe3\x82\x93\xe3\x80\x82";

TEST(PeramiruCatReadErrors, AFileOrFolderThatCannotBeReadEndsInExitStatusOne) {
  TempDir source;
  source.Write("bad.txt", Repeat("text ", 600));
  source.Write("bad.lzh", LzhMember("first.txt") + std::string(3000, 'x'));
  // A document of a kind the Word reader tells, and one it leaves to the
  // preview: each is said once, by the view that refused it.
  source.Write("docs/badplain.doc", "\x94\xa6" + Repeat("text ", 600));
  source.Write("docs/bad.doc", Repeat("text ", 600));
  source.Write("good.txt", "good");
  source.Write("sub/inside.txt", "inside");
  for (long long eioAfter : {0LL, 100LL}) {
    SCOPED_TRACE(eioAfter);
    FuseFixture medium(source.path(), {.eioAfter = eioAfter, .eioFiles = {"bad*"}, .eioFolders = {"sub"}});
    PERAMIRU_SKIP_UNLESS_MOUNTED(medium);
    struct Case {
      std::vector<std::string> args;
      std::string out, err;  // the whole output; a part of the messages
    } cases[] = {
        {{medium / "bad.txt"}, "C:\\bad.txt\n" + kRefusalUtf8 + "\n", "bad.txt: reading it failed: Input/output error"},
        {{medium / "bad.lzh"}, "C:\\bad.lzh\n" + kRefusalUtf8 + "\n", "bad.lzh: reading it failed: Input/output error"},
        {{medium / "docs/badplain.doc"},
         "C:\\docs\\badplain.doc\n" + kRefusalUtf8 + "\n",
         "badplain.doc: reading it failed: Input/output error"},
        {{medium / "docs/bad.doc"},
         "C:\\docs\\bad.doc\n" + kRefusalUtf8 + "\n",
         "bad.doc: reading it failed: Input/output error"},
        {{"--lines", medium.path()}, "", "reading 2 files failed: Input/output error"},
        {{"--lines", medium / "sub"}, "", "C:\\sub: the folder cannot be read: Input/output error"},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(c.args.back());
      auto r = RunCat(c.args, medium.path(), medium.path());
      EXPECT_EQ(r.exitCode, 1) << r.err;
      if (!c.out.empty()) {
        EXPECT_EQ(r.out, c.out);
      }
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    auto good = RunCat({medium / "good.txt"}, medium.path(), medium.path());
    EXPECT_EQ(good.exitCode, 0) << good.err;
    EXPECT_EQ(good.err, "");
  }
}

// A view or a listing whose opens fail: exit status 1, the row or the view
// showing the refusal, and one line on stderr naming the file (or how many)
// and the error.
struct OpenCase {
  std::vector<std::string> args;
  std::string shown;  // a line of the output
  std::string err;    // stderr's one line
};

void ExpectOpenFailuresSaid(const std::vector<OpenCase> &cases, const std::string &folder) {
  for (const OpenCase &c : cases) {
    SCOPED_TRACE(c.args.back());
    auto r = RunCat(c.args, folder, folder);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "peramiru-cat: " + c.err + "\n");
  }
}

TEST(PeramiruCatOpenErrors, AFileTheMediumFailsToOpenIsSaid) {
  TempDir source;
  source.Write("bad.txt", "never read");
  source.Write("docs/bad.doc", "never read");  // the Word reader leaves it to the preview
  source.Write("good.txt", "good");
  for (int i = 0; i < 40; i++)  // enough to be read ahead
    source.Write("many/" + std::string(i % 4 ? "good" : "bad") + std::to_string(i) + ".txt", "line");
  FuseFixture medium(source.path(), {.eioOpens = {"bad*"}});
  PERAMIRU_SKIP_UNLESS_MOUNTED(medium);
  const std::string error = "opening it failed: Input/output error";
  ExpectOpenFailuresSaid(
      {
          {{medium / "bad.txt"}, "C:\\bad.txt\n" + kRefusalUtf8 + "\n", medium / "bad.txt: " + error},
          {{medium / "docs/bad.doc"}, "C:\\docs\\bad.doc\n" + kRefusalUtf8 + "\n", medium / "docs/bad.doc: " + error},
          {{"--lines", medium.path()}, "0 bad.txt                " + kRefusalUtf8 + "\n", medium / "bad.txt: " + error},
          {{"--lines", medium / "many"}, kRefusalUtf8, medium / "many: opening 10 files failed: Input/output error"},
      },
      medium.path());
  auto good = RunCat({"--lines", medium / "many"}, medium.path(), medium.path());
  EXPECT_EQ(std::count(good.out.begin(), good.out.end(), '\n'), 41);

  // The same on a slow medium, where the opens that wait take on more
  // readers before the failure is told.
  FuseFixture slow(source.path(), {.eioOpens = {"bad*"}, .delayMs = 2});
  PERAMIRU_SKIP_UNLESS_MOUNTED(slow);
  ExpectOpenFailuresSaid(
      {{{"--lines", slow / "many"}, kRefusalUtf8, slow / "many: opening 10 files failed: Input/output error"}},
      slow.path());
}

TEST(PeramiruCatOpenErrors, AFileTheUserMayNotOpenIsSaidAsAUser) {
  if (geteuid() == 0) GTEST_SKIP() << "root opens files whatever their rights";
  TempDir dir;
  dir.Write("closed.txt", "secret");
  dir.Write("open.txt", "open");
  ASSERT_EQ(chmod((dir / "closed.txt").c_str(), 0), 0);
  const std::string error = "opening it failed: Permission denied";
  ExpectOpenFailuresSaid(
      {
          {{"closed.txt"}, "C:\\closed.txt\n" + kRefusalUtf8 + "\n", "closed.txt: " + error},
          {{"--lines", dir.path()}, "0 closed.txt             " + kRefusalUtf8 + "\n", dir / "closed.txt: " + error},
      },
      dir.path());
}

}  // namespace
