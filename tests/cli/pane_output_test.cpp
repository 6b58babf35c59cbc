// peramiru-cat prints exactly the text pane that the window ends a view
// with: for every kind of file, for documents cut short, for files whose
// reads fail from the first byte or partway (a view that meets the failure
// takes back what it wrote), and for the one-line listing of their folder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/cat_runner.h"
#include "tests/support/file_builders.h"
#include "tests/support/fuse_fixture.h"
#include "tests/support/headless_window.h"
#include "tests/support/test_support.h"

using namespace testing_support;
using robustness::RunCat;

namespace {

// A file of every kind the views tell apart; each document and archive is
// long enough for every read its view makes. The files named "bad*" are
// those that fail on the damaged medium.
std::vector<std::string> WriteEveryKind(const TempDir &source) {
  const std::string zeros(1278, '\0');
  const std::string compound = std::string("\xD0\xCF") + zeros;
  const std::string unicodeHead = std::string("\x01\0", 2) + std::string(254, '\0');
  const std::string plain = std::string("\x94\xA6") + std::string(382, 's') + Repeat("plain text ", 300);
  const std::string rtf = "{\\" + std::string(2000, 'x') + " \\pl rtf text\\par more" + std::string(4000, 'x');
  const std::string archive = LzhMember("first.txt") + std::string(3000, 'x') + LzhMember("last.txt");
  const struct {
    const char *name;
    std::string bytes;
  } files[] = {
      {"text.txt", "hello\r\nworld"},
      {"empty.txt", ""},
      {"refused.swp", "swap"},
      {"picture.bmp", ReadFile(PERAMIRU_FIXTURES "/cli/pal1.bmp")},
      {"junk.bmp", "not a picture"},
      {"icon.ico", ReadFile(PERAMIRU_FIXTURES "/views/smile.ico")},
      {"sound.wav", ReadFile(PERAMIRU_FIXTURES "/cli/pop.wav")},
      {"pairs.doc", compound + Repeat(std::string("a\0", 2), 1200)},
      {"unicode.doc", compound + unicodeHead + Repeat(std::string("u\0", 2), 1000)},
      {"plain.doc", plain},
      {"rtf.doc", rtf},
      {"small.doc", "{\\rtf1\\ansi{\\fonttbl\\f0 x;}\\plain\\f0 hello world\\par }"},
      {"short.doc", "\xD0\xCF"},
      {"other.doc", "PK\x03\x04 not a document"},
      {"list.lzh", archive},
      {"bad.txt", Repeat("text ", 800)},
      {"bad.bmp", ReadFile(PERAMIRU_FIXTURES "/cli/pal1.bmp")},
      {"bad.wav", ReadFile(PERAMIRU_FIXTURES "/cli/pop.wav")},
      {"bad_pairs.doc", compound + Repeat(std::string("a\0", 2), 1200)},
      {"bad_unicode.doc", compound + unicodeHead + Repeat(std::string("u\0", 2), 1000)},
      {"bad_plain.doc", plain},
      {"bad_rtf.doc", rtf},
      {"bad.lzh", archive},
  };
  std::vector<std::string> names;
  for (const auto &file : files) {
    source.Write(file.name, file.bytes);
    names.push_back(file.name);
  }
  return names;
}

// What the window's text pane holds after `event`, run in a window made
// afresh in `folder`, as each run of peramiru-cat makes its own.
std::string PaneAfter(const std::string &folder, const std::function<void(HeadlessWindow &)> &event) {
  HeadlessWindow window(folder);
  Dispatch([&] { event(window); });
  return window.form()->Memo1->Text();
}

// peramiru-cat --raw prints the pane the window ends with, for each file of
// `folder` (on drive C over `root`) and for the folder's listing.
void ExpectThePanesOf(const std::string &folder, const std::string &root, const std::vector<std::string> &names) {
  ScopedDrives drives("C=" + root);
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    std::string pane = PaneAfter(folder, [&](HeadlessWindow &window) { ASSERT_TRUE(window.Click(name)); });
    auto r = RunCat({"--raw", folder + "/" + name}, folder, root);
    EXPECT_FALSE(r.SanitizerReport()) << r.err;
    EXPECT_EQ(r.out, pane);
  }
  // The listing clears the pane only before its first line, so that
  // peramiru-cat may print each line as it is added.
  SCOPED_TRACE("the listing");
  unsigned clearsAtFirstLine = 0, clearsAtEnd = 0;
  std::string pane = PaneAfter(folder, [&](HeadlessWindow &window) {
    TMemo &memo = *window.form()->Memo1;
    memo.LineSink = [&](std::string_view line) {
      if (memo.Lines.empty()) clearsAtFirstLine = memo.ClearCount;
      memo.Lines.emplace_back(line);
    };
    window.form()->KL1->Click();
    clearsAtEnd = memo.ClearCount;
  });
  EXPECT_EQ(clearsAtEnd, clearsAtFirstLine);
  auto r = RunCat({"--raw", "--lines", folder}, folder, root);
  EXPECT_FALSE(r.SanitizerReport()) << r.err;
  EXPECT_EQ(r.out, pane);
}

TEST(PeramiruCatPane, IsThePaneTheWindowEndsWith) {
  TempDir source;
  std::vector<std::string> names = WriteEveryKind(source);
  {
    SCOPED_TRACE("every read whole");
    ExpectThePanesOf(source.path(), source.path(), names);
  }
  // Reads of the "bad*" files fail: from the first byte; partway through a
  // document's text (the plain text document's at 1,000); past what the
  // plain text document and the preview read, within the others' reads.
  for (long long eioAfter : {0LL, 1000LL, 3000LL}) {
    SCOPED_TRACE("reads fail from byte " + std::to_string(eioAfter));
    FuseFixture medium(source.path(), {.eioAfter = eioAfter, .eioFiles = {"bad*"}});
    PERAMIRU_SKIP_UNLESS_MOUNTED(medium);
    ExpectThePanesOf(medium.path(), medium.path(), names);
  }
}

}  // namespace
