// peramiru-cat as a user runs it: the built program in a child process,
// drive C over a temporary folder, stdout, stderr and the exit code apart.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "state/texts.h"
#include "tests/support/cat_runner.h"
#include "tests/support/test_support.h"

using namespace testing_support;

namespace {

namespace fs = std::filesystem;

const std::string &kProgram = robustness::kCatProgram;
const std::string kFixtures = testing_support::FixturesDir() + "/cli";

using robustness::RunCat;
using Result = robustness::CatResult;

// The drive tree every case runs in, and a folder that lies on no drive.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kProgram)) << kProgram;
    root_ = base_.MakeDir("C");
    base_.Write("outside/OUT.TXT", "out");
    Put("TEN.TXT", "0123456789");
    Put("DATA/TEN.TXT", "0123456789");
    Put(".hidden", "abc");
    Put("X.SWP", "never read");
    Put("BAD.BMP", "BM\x10\x00\x00\x00junk, not a picture");
    Put("\xe6\x97\xa5\xe6\x9c\xac.txt", "\x93\xfa\x96\x7b");  // "日本.txt" holding "日本" in Shift-JIS
    Put("\x82.txt", "x");                                     // a host name that is not UTF-8
    Put("REAL/target.txt", "target");
    Put("LIST/A.TXT", "hello");
    Put("LIST/B.TXT", "");
    Put("LIST/.dot", "left out");
    fs::create_directories(root_ + "/EMPTY");
    fs::copy_file(kFixtures + "/pal1.bmp", root_ + "/PIC.BMP");
    // A good bitmap under a name without a dot: the loader takes no name
    // without a "bmp" extension.
    fs::copy_file(kFixtures + "/pal1.bmp", root_ + "/PICTUREBMP");
    fs::copy_file(kFixtures + "/pop.wav", root_ + "/POP.WAV");
    fs::create_directories(root_ + "/LINKS");
    fs::create_symlink("../REAL/target.txt", root_ + "/LINKS/alias.txt");
    fs::create_symlink("../REAL/none.txt", root_ + "/LINKS/dangling.txt");
    ASSERT_EQ(mkfifo((root_ + "/pipe.txt").c_str(), 0600), 0);
  }

  void Put(const std::string &relative, const std::string &bytes) { base_.Write("C/" + relative, bytes); }

  // "{C}" and "{T}" in an argument stand for the drive root and the folder
  // around it.
  std::string Expand(std::string text) const {
    for (auto [mark, with] : {std::pair<std::string, std::string>{"{C}", root_}, {"{T}", base_.path()}}) {
      for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), with);
    }
    return text;
  }

  TempDir base_;
  std::string root_;
};

struct Case {
  const char *name;
  std::vector<std::string> args;
  const char *cwd;  // inside the drive root
  int exitCode;
  std::string out;               // stdout, exactly (unless outHas is set)
  const char *outHas = nullptr;  // text stdout must hold instead
  const char *errHas = nullptr;  // text stderr must hold; null: stderr empty
};

// "このファイルは開けません。" in UTF-8
const std::string kRefusalUtf8 =
    "\xe3\x81\x93\xe3\x81\xae\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab\xe3\x81\xaf\xe9\x96\x8b\xe3\x81\x91\xe3"
    "\x81\xbe\xe3\x81\x9b\xe3\x82\x93\xe3\x80\x82";
// "　　音を鳴らしています。" in UTF-8
const std::string kSoundNoticeUtf8 =
    "\xe3\x80\x80\xe3\x80\x80\xe9\x9f\xb3\xe3\x82\x92\xe9\xb3\xb4\xe3\x82\x89\xe3\x81\x97\xe3\x81\xa6\xe3\x81\x84\xe3"
    "\x81\xbe\xe3\x81\x99\xe3\x80\x82";
// " フォルダー" in UTF-8
const std::string kFolderSuffixUtf8 = " \xe3\x83\x95\xe3\x82\xa9\xe3\x83\xab\xe3\x83\x80\xe3\x83\xbc";
// "日本" in UTF-8 and in code page 932
const std::string kNihonUtf8 = "\xe6\x97\xa5\xe6\x9c\xac";
const std::string kNihonCp932 = "\x93\xfa\x96\x7b";

TEST_F(CliTest, ViewsPrintsAndExits) {
  const std::string tenPreview = "0123456789" + std::string(1990, '.') + "*";
  const std::string listedA = "0 A.TXT" + std::string(18, ' ') + "hello" + std::string(195, '.') + "*";
  const std::string listedB = "1 B.TXT" + std::string(18, ' ') + std::string(200, '.') + "*";
  const std::string listing = "C:\\LIST" + kFolderSuffixUtf8 + "\n" + listedA + "\n" + listedB + "\n";
  const Case cases[] = {
      // The single-file view.
      {"ten bytes, in a folder", {"TEN.TXT"}, "DATA", 0, "C:\\DATA\\TEN.TXT\n \n" + tenPreview + "\n"},
      {"ten bytes, relative from the root", {"DATA/TEN.TXT"}, "", 0, "C:\\DATA\\TEN.TXT\n \n" + tenPreview + "\n"},
      {"ten bytes, absolute, lexically normalised",
       {"{C}/EMPTY/../DATA/./TEN.TXT"},
       "LIST",
       0,
       "C:\\DATA\\TEN.TXT\n \n" + tenPreview + "\n"},
      {"ten bytes in the root, raw", {"--raw", "TEN.TXT"}, "", 0, "C:\\TEN.TXT\r\n \r\n" + tenPreview + "\r\n"},
      {"option after the file", {"TEN.TXT", "--raw"}, "", 0, "C:\\TEN.TXT\r\n \r\n" + tenPreview + "\r\n"},
      {"a dot-file gets a row of its own", {".hidden"}, "", 0, "C:\\.hidden\n \nabc" + std::string(1997, '.') + "*\n"},
      {"a link is viewed where it stands",
       {"LINKS/alias.txt"},
       "",
       0,
       "C:\\LINKS\\alias.txt\n \ntarget" + std::string(1994, '.') + "*\n"},
      {"a link by absolute path from elsewhere",
       {"{C}/LINKS/alias.txt"},
       "DATA",
       0,
       "C:\\LINKS\\alias.txt\n \ntarget" + std::string(1994, '.') + "*\n"},
      {"refusal", {"X.SWP"}, "", 0, kRefusalUtf8 + "\n"},
      {"refusal, raw", {"--raw", "X.SWP"}, "", 0, std::string(kRefusal) + "\r\n"},
      {"sound announced, not played", {"POP.WAV"}, "", 0, "C:\\POP.WAV\n\n\n\n\n" + kSoundNoticeUtf8 + "\n"},
      {"sound, raw: three LF bytes in the first line",
       {"--raw", "POP.WAV"},
       "",
       0,
       "C:\\POP.WAV\n\n\n\r\n\r\n" + std::string(kSoundNotice) + "\r\n"},
      {"picture prints nothing", {"PIC.BMP"}, "", 0, ""},
      {"damaged picture", {"BAD.BMP"}, "", 1, "", nullptr, "BAD.BMP"},
      {"picture name without a dot", {"PICTUREBMP"}, "", 1, "", nullptr, "PICTUREBMP"},
      {"Shift-JIS name and text, raw",
       {"--raw", kNihonUtf8 + ".txt"},
       "",
       0,
       "C:\\" + kNihonCp932 + ".txt\r\n \r\n" + kNihonCp932 + std::string(1996, '.') + "*\r\n"},
      {"Shift-JIS name and text in UTF-8",
       {kNihonUtf8 + ".txt"},
       "",
       0,
       "C:\\" + kNihonUtf8 + ".txt\n \n" + kNihonUtf8 + std::string(1996, '.') + "*\n"},
      // A host name that is not UTF-8 (nor code page 932) is shown with "?".
      {"broken bytes, raw", {"--raw", "\x82.txt"}, "", 0, "C:\\?.txt\r\n \r\nx" + std::string(1999, '.') + "*\r\n"},
      {"broken bytes", {"\x82.txt"}, "", 0, "C:\\?.txt\n \nx" + std::string(1999, '.') + "*\n"},
      // The one-line listing.
      {"listing of a folder", {"--lines", "LIST"}, "", 0, listing},
      {"listing of the current directory", {"--lines"}, "LIST", 0, listing},
      {"listing, raw",
       {"--lines", "--raw", "{C}/LIST"},
       "EMPTY",
       0,
       "C:\\LIST" + std::string(kFolderSuffix) + "\r\n" + listedA + "\r\n" + listedB + "\r\n"},
      {"listing of an empty folder", {"--lines", "EMPTY"}, "", 0, "C:\\EMPTY" + kFolderSuffixUtf8 + "\n"},
      // What is not a file to view, or not a folder to list.
      {"missing file", {"NOPE.TXT"}, "", 1, "", nullptr, "NOPE.TXT"},
      {"a folder as FILE", {"DATA"}, "", 1, "", nullptr, "folder"},
      {"a FIFO as FILE never blocks", {"pipe.txt"}, "", 1, "", nullptr, "FIFO"},
      {"a device as FILE", {"/dev/null"}, "", 1, "", nullptr, "device"},
      {"a dangling link", {"LINKS/dangling.txt"}, "", 1, "", nullptr, "dangling"},
      {"a file after a closing slash", {"TEN.TXT/"}, "", 1, "", nullptr, "TEN.TXT/"},
      {"a file on no drive", {"{T}/outside/OUT.TXT"}, "", 1, "", nullptr, "no drive"},
      {"listing of a file", {"--lines", "TEN.TXT"}, "", 1, "", nullptr, "TEN.TXT"},
      {"listing of a missing folder", {"--lines", "NOPE"}, "", 1, "", nullptr, "NOPE"},
      {"listing of a folder on no drive", {"--lines", "{T}/outside"}, "", 1, "", nullptr, "no drive"},
      // Usage.
      {"no arguments", {}, "", 2, "", nullptr, "usage: peramiru-cat [--raw] FILE"},
      {"only --raw", {"--raw"}, "", 2, "", nullptr, "usage:"},
      {"unknown option", {"--bogus", "TEN.TXT"}, "", 2, "", nullptr, "usage:"},
      {"short option", {"-r", "TEN.TXT"}, "", 2, "", nullptr, "usage:"},
      {"two files", {"TEN.TXT", "DATA/TEN.TXT"}, "", 2, "", nullptr, "usage:"},
      {"two folders", {"--lines", "LIST", "EMPTY"}, "", 2, "", nullptr, "usage:"},
      {"help", {"--help"}, "", 0, "", "\n       peramiru-cat [--raw] --lines [DIR]\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args;
    for (const auto &a : c.args) args.push_back(Expand(a));
    Result r = RunCat(args, root_ + "/" + c.cwd, root_);
    EXPECT_EQ(r.exitCode, c.exitCode) << "stderr: " << r.err;
    if (c.outHas)
      EXPECT_NE(r.out.find(c.outHas), std::string::npos) << r.out;
    else
      EXPECT_EQ(r.out, c.out);
    if (c.errHas)
      EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
    else
      EXPECT_EQ(r.err, "");
  }
}

// Output that cannot be written (a full disk) is said, with why, and exits
// 1: the short view written at the end, the long listing written piece by
// piece beside the listing, raw and as terminal text.
TEST_F(CliTest, OutputThatCannotBeWrittenIsSaid) {
  for (int i = 0; i < 500; i++) Put("MANY/F" + std::to_string(1000 + i) + ".TXT", std::string(300, 'x'));
  const std::vector<std::string> full = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full"};
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"TEN.TXT"}, {"--raw", "TEN.TXT"}, {"--lines", "MANY"}, {"--raw", "--lines", "MANY"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    Result r = robustness::RunProgram(kProgram, args, root_, root_, full);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("writing the output failed: No space left on device"), std::string::npos) << r.err;
  }
}

}  // namespace
