// peramiru-cat on a terminal and in a file manager's preview pane: control
// characters a file holds never reach the terminal as they are, WIDTH and
// HEIGHT bound the output, and the exit status says whether the file was
// read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "state/texts.h"
#include "tests/cli/visible_text.h"
#include "tests/support/cat_runner.h"
#include "tests/support/file_builders.h"
#include "tests/support/test_support.h"

using namespace testing_support;
using cli_tests::Visible;
using robustness::RunCat;

namespace {

// What a hostile file holds to drive a terminal: ESC ] 2 ; PWNED BEL sets
// the window title, ESC [ 3 1 m turns the text red.
const std::string kEscapes = "\x1b]2;PWNED\x07\x1b[31m";
// The same in caret notation.
const std::string kEscapesShown = "^[]2;PWNED^G^[[31m";

// A document of the kind that shows its text unchanged: 94 A6, then its
// text from offset 384.
std::string PlainDocument(const std::string &text) {
  std::string bytes = "\x94\xa6";
  bytes.resize(384, '\0');
  return bytes + text;
}

// An RTF document: a block of 4000 bytes from offset 2002, whose text runs
// follow a blank after "\pl". The block is cut short by the end of the
// file, so the bytes of the read before it follow its own in the buffer:
// they hold no blank, and add no text.
std::string RtfDocument(const std::string &text) {
  std::string bytes = "{\\";
  bytes.resize(2002, 'x');
  return bytes + "\\plain " + text + "\\par }";
}

class TerminalTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(TerminalTest, ControlCharactersAreShownInCaretNotation) {
  dir.Write("names.lzh", LzhMember("evil" + kEscapes + ".txt") + LzhMember("fine.txt"));
  dir.Write("plain.doc", PlainDocument("title" + kEscapes + "red"));
  dir.Write("rich.doc", RtfDocument("rich" + kEscapes + "red"));
  // DEL is the one control byte the preview keeps; C1 controls cannot come
  // out of code page 932.
  dir.Write("del.txt",
            "a\x7f"
            "b");
  dir.Write("tab.doc", PlainDocument("one\ttwo\rthree"));
  dir.Write("name" + kEscapes + ".txt", "x");

  struct Case {
    const char *name;
    std::vector<std::string> args;
    std::vector<std::string> lines;  // stdout, line by line
  } cases[] = {
      {"LZH member name",
       {"names.lzh"},
       {"C:\\names.lzh", " ",
        " \xe5\x9c\xa7\xe7\xb8\xae\xe3\x81\x95\xe3\x82\x8c\xe3\x81\xa6\xe3\x81\x84\xe3\x82\x8b"
        "\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab",
        "    evil" + kEscapesShown + ".txt", "    fine.txt", ""}},
      {"text of a document shown unchanged", {"plain.doc"}, {"C:\\plain.doc", "wd5 ", "title" + kEscapesShown + "red"}},
      {"text of an RTF document", {"rich.doc"}, {"C:\\rich.doc", "wd6 ", "rich" + kEscapesShown + "red", ""}},
      {"DEL in a preview", {"del.txt"}, {"C:\\del.txt", " ", "a^?b" + std::string(1997, '.') + "*"}},
      // TAB, CR and LF pass: a lone CR stays inside its line.
      {"TAB and CR pass", {"tab.doc"}, {"C:\\tab.doc", "wd5 ", "one\ttwo\rthree"}},
      // A file name never carries a control character: it is shown with "?".
      {"file name",
       {"name" + kEscapes + ".txt"},
       {"C:\\name?]2;PWNED??[31m.txt", " ", "x" + std::string(1999, '.') + "*"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto r = RunCat(c.args, dir.path(), dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string expected;
    for (const std::string &line : c.lines) expected += line + "\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.out.find('\x7f'), std::string::npos);
  }

  // --raw is the pane's own bytes, escapes and all.
  auto raw = RunCat({"--raw", "names.lzh"}, dir.path(), dir.path());
  ASSERT_EQ(raw.exitCode, 0) << raw.err;
  EXPECT_NE(raw.out.find("    evil" + kEscapes + ".txt\r\n"), std::string::npos);
}

TEST_F(TerminalTest, APreviewBoxBoundsTheLines) {
  std::string text;
  for (int i = 1; i <= 9; i++) text += "line " + std::to_string(i) + "\r\n";
  dir.Write("nine.txt", text);
  const std::string preview = "C:\\nine.txt\n \nline 1\nline 2\n";
  struct Case {
    const char *name;
    std::vector<std::string> args;
    int exitCode;
    std::string out;
  } cases[] = {
      {"as lf calls it: FILE WIDTH HEIGHT X Y", {"nine.txt", "80", "4", "0", "1"}, 0, preview},
      {"WIDTH and HEIGHT alone", {"nine.txt", "80", "4"}, 0, preview},
      {"as ranger's preview script is called", {"nine.txt", "80", "4", "/tmp/cache.png", "False"}, 0, preview},
      {"raw, CR LF counted as one line break", {"--raw", "nine.txt", "80", "2"}, 0, "C:\\nine.txt\r\n \r\n"},
      {"a height of none", {"nine.txt", "80", "0"}, 0, ""},
      {"a height that is no count", {"nine.txt", "80", "tall"}, 2, ""},
      {"WIDTH without HEIGHT", {"nine.txt", "80"}, 2, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto r = RunCat(c.args, dir.path(), dir.path());
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST_F(TerminalTest, ExitStatusSaysWhetherTheFileWasReadAsAUser) {
  dir.Write("x.swp", "never read");
  dir.Write("closed.txt", "secret");
  chmod((dir / "closed.txt").c_str(), 0);
  // The refusal of a swap file is a view of it.
  auto swap = RunCat({"x.swp"}, dir.path(), dir.path());
  EXPECT_EQ(swap.exitCode, 0) << swap.err;

  auto version = RunCat({"--version"}, dir.path(), dir.path());
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "peramiru-cat " PERAMIRU_VERSION "\n");

  if (geteuid() == 0) GTEST_SKIP() << "root reads files whatever their rights";
  auto closed = RunCat({"closed.txt"}, dir.path(), dir.path());
  EXPECT_EQ(closed.exitCode, 1);
  EXPECT_EQ(closed.out,
            "C:\\closed.txt\n\xe3\x81\x93\xe3\x81\xae\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab\xe3\x81\xaf"
            "\xe9\x96\x8b\xe3\x81\x91\xe3\x81\xbe\xe3\x81\x9b\xe3\x82\x93\xe3\x80\x82\n");
}

// Every message on stderr shows the names and paths it holds, from the
// command line as from the disk, as the output shows them: control
// characters in caret notation, a byte that is not UTF-8 as cat -v writes
// it, one message a line.
TEST_F(TerminalTest, MessagesShowNamesInVisibleForms) {
  std::string drive = dir.MakeDir("C");
  dir.Write("C/bad" + kEscapes + ".bmp", "BM not a picture");
  dir.MakeDir("C/dir" + kEscapes);
  dir.Write("C/file" + kEscapes + ".txt", "x");
  dir.Write("out" + kEscapes + "/off.txt", "x");
  struct Case {
    const char *name;
    std::vector<std::string> args;
    int exitCode;
    std::string errHas;
  } cases[] = {
      {"a missing file", {"gone" + kEscapes + ".txt"}, 1, "peramiru-cat: gone" + kEscapesShown + ".txt: "},
      {"an unknown option", {"--x" + kEscapes}, 2, "peramiru-cat: unknown option --x" + kEscapesShown + "\n"},
      {"a byte that is not UTF-8: 8-bit CSI",
       {"\x9b"
        "2J.txt"},
       1,
       "peramiru-cat: M-^[2J.txt: "},
      {"bytes that are not UTF-8: code page 932", {"\x93\xfa.txt"}, 1, "peramiru-cat: M-^SM-z.txt: "},
      {"a C1 control in UTF-8",
       {"\xc2\x9b"
        "2J.txt"},
       1,
       "peramiru-cat: M-^[2J.txt: "},
      {"DEL and a line break", {"del\x7f\nnext.txt"}, 1, "peramiru-cat: del^?^Jnext.txt: "},
      {"a folder given as FILE", {"dir" + kEscapes}, 1, "peramiru-cat: dir" + kEscapesShown + ": is a folder"},
      {"a file given to --lines",
       {"--lines", "file" + kEscapes + ".txt"},
       1,
       "peramiru-cat: file" + kEscapesShown + ".txt: is not a folder"},
      {"a picture that does not load", {"bad" + kEscapes + ".bmp"}, 1, "peramiru-cat: bad" + kEscapesShown + ".bmp: "},
      {"a folder on no drive", {dir / ("out" + kEscapes + "/off.txt")}, 1, "/out" + kEscapesShown + " is under none"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto r = RunCat(c.args, drive, drive);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
    EXPECT_TRUE(Visible(r.err)) << r.err;
    EXPECT_EQ(r.err.rfind("peramiru-cat: ", 0), 0u) << r.err;
  }
}

}  // namespace
