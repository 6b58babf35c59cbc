// The LZH member listing: every "lh5-" of the file taken as a header, the
// file scanned as one byte sequence across its 4000-byte blocks.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "readers/lzh_listing.h"
#include "state/panes.h"
#include "state/texts.h"
#include "state/viewer_state.h"
#include "tests/support/test_panes.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// A member header of level 0 or 1: the method id at offsets 2 to 6, the
// name length at 21, the name from 22.
std::string Header(const std::string &method, const std::string &name, int level = 0) {
  std::string h;
  h += static_cast<char>(22 + name.size());
  h += '\0';                      // checksum
  h += "-" + method + "-";        // 2 to 6
  h += std::string(12, '\x01');   // sizes and time stamp, 7 to 18
  h += '\x20';                    // attribute
  h += static_cast<char>(level);  // 20
  h += static_cast<char>(name.size());
  h += name;
  h += std::string(2, '\0');  // CRC
  if (level == 1) h += std::string("M\0\0", 3);
  return h;
}
std::string Lh5(const std::string &name, int level = 0) { return Header("lh5", name, level) + "packed data"; }
std::string Line(const std::string &name) { return "    " + name + "\r\n"; }

// The listing as a scan of the whole file, bytes past its end read as zero.
std::string ReferenceListing(const std::string &file) {
  auto at = [&](size_t i) { return i < file.size() ? static_cast<unsigned char>(file[i]) : 0; };
  std::string list;
  size_t p = 0;
  while (p + 4 <= file.size()) {
    if (file.compare(p, 4, "lh5-") != 0) {
      p++;
      continue;
    }
    size_t length = at(p + 18);
    std::string name;
    for (size_t i = 0; i < length && at(p + 19 + i) != 0; i++) name += static_cast<char>(at(p + 19 + i));
    list += Line(name);
    p += 19 + length;
  }
  return list;
}

class LzhTest : public ::testing::Test {
 protected:
  // Lists `bytes` written as `name`; returns the pane's text.
  std::string List(const std::string &bytes, const std::string &name = "a.lzh") {
    dir.Write(name, bytes);
    return ListFile(name);
  }
  std::string ListFile(const std::string &name) {
    FilePath = "C:\\" + name;
    ClearTextPane();
    ListLzhMembers();
    EXPECT_EQ(CurrentFile, nullptr);
    return window.Text();
  }
  // What the pane holds for a list.
  std::string Pane(const std::string &list, const std::string &name = "a.lzh") {
    return "C:\\" + name + "\r\n \r\n" + kCompressedLabel + "\r\n" + list + "\r\n";
  }

  TempDir dir;
  ScopedDrives drives{"C=" + dir.path()};
  TestPanes window{dir.path()};
};

TEST_F(LzhTest, Members) {
  struct Case {
    const char *name;
    std::string file;
    std::string list;
  };
  std::string many, manyList;
  for (int i = 0; i < 150; i++) {
    char name[16];
    std::snprintf(name, sizeof name, "MEMBER%02d.TXT", i % 100);
    many += Lh5(name, i % 2);
    manyList += Line(name);
  }
  const std::string longName(144, 'N');
  const std::string firstBlock = Lh5("FIRST.TXT") + std::string(4000 - Lh5("FIRST.TXT").size(), '\0');
  const Case cases[] = {
      {"levels 0 and 1", Lh5("A.TXT", 0) + Lh5("B.TXT", 1), Line("A.TXT") + Line("B.TXT")},
      {"other methods are not listed",
       Header("lh0", "A.TXT") + "data" + Header("lh6", "C.TXT", 1) + "data" + Lh5("B.TXT") + Header("lhd", "D", 1),
       Line("B.TXT")},
      {"name of length 0", Lh5("") + Lh5("B"), Line("") + Line("B")},
      {"name of 144 bytes first", Lh5(longName) + Lh5("B"), Line(longName) + Line("B")},
      {"name of 255 bytes", Lh5(std::string(255, 'L')), Line(std::string(255, 'L'))},
      {"a zero byte ends that name only", Lh5(std::string("A\0B", 3)) + Lh5("C.TXT"), Line("A") + Line("C.TXT")},
      {"150 members", many, manyList},
      {"a block ending in two zero bytes, members after it", firstBlock + Lh5("SECOND.TXT"),
       Line("FIRST.TXT") + Line("SECOND.TXT")},
      {"a file of exactly one block", std::string(4000 - Lh5("END").size(), 'x') + Lh5("END"), Line("END")},
      {"a name cut by the end of the file",
       std::string("-lh5-") + std::string(14, 'x') +
           "\x0a"
           "abc",
       Line("abc")},
      {"bytes of the name are not searched", Lh5("lh5-lh5-"), Line("lh5-lh5-")},
      {"a text file holding lh5-", "see lh5-: a method of this archive format",
       Line("his archive format")},  // length "t"
      {"empty file", "", ""},
      {"no lh5-", "lh5 lh4- -lh5", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(List(c.file), Pane(c.list));
    EXPECT_EQ(ReferenceListing(c.file), c.list) << "the reference scan disagrees";
  }
}

// Headers whose "l" stands at each position near the end of the first
// block, with names long and short, and one more member right after: at
// 4000 and 8000 bytes, and at the reader's own block of 128 KiB.
TEST_F(LzhTest, HeadersAcrossABlockBoundary) {
  for (size_t boundary : {4000u, 8000u, 128u << 10}) {
    for (size_t nameLength : {0u, 10u, 63u, 255u}) {
      for (size_t l = boundary - 40; l < boundary + 4; l++) {
        SCOPED_TRACE("name " + std::to_string(nameLength) + ", l at " + std::to_string(l));
        std::string name(nameLength, 'n');
        if (nameLength) name.back() = 'Z';
        std::string file = std::string(l - 3, 'x') + Lh5(name) + Lh5("NEXT");
        std::string list = Line(name) + Line("NEXT");
        ASSERT_EQ(ReferenceListing(file), list);
        ASSERT_EQ(List(file), Pane(list));
      }
    }
  }
}

// Files of random bytes thick with "lh5-" and name lengths near block ends.
TEST_F(LzhTest, EqualsAScanOfTheWholeFile) {
  std::mt19937 random(20261220);
  for (int round = 0; round < 40; round++) {
    SCOPED_TRACE(round);
    std::string file(std::uniform_int_distribution<int>(0, 20000)(random), '\0');
    for (char &b : file) b = static_cast<char>(random() & 0xFF);
    int headers = std::uniform_int_distribution<int>(0, 200)(random);
    for (int i = 0; i < headers && file.size() > 4; i++) {
      size_t at = random() % (file.size() - 3);
      if (i % 3 == 0) at = (at / 4000) * 4000 + 3990 + random() % 10;  // near a block end
      if (at + 4 > file.size()) continue;
      file.replace(at, 4, "lh5-");
    }
    ASSERT_EQ(List(file), Pane(ReferenceListing(file)));
  }
}

TEST_F(LzhTest, RealArchiveCutAtTheFirstBlock) {
  std::string fixtures = testing_support::FixturesDir() + "/readers/";
  dir.Write("split.lzh", ReadFile(fixtures + "split_at_3999.lzh"));
  std::istringstream names(ReadFile(fixtures + "split_at_3999.members.txt"));
  std::string list;
  for (std::string name; std::getline(names, name);) list += Line(name);
  EXPECT_EQ(ListFile("split.lzh"), Pane(list, "split.lzh"));
}

TEST_F(LzhTest, ThroughTheViewAndWhenItCannotBeOpened) {
  std::string bytes = Lh5("A.TXT") + Lh5("B.TXT", 1);
  dir.Write("x.LZH", bytes);
  dir.Write("gone.lzh", bytes);
  TestPanes view(dir.path());
  ASSERT_TRUE(view.Click("x.LZH"));
  EXPECT_EQ(view.Lines(), (std::vector<std::string>{"C:\\x.LZH", " ", kCompressedLabel, "    A.TXT", "    B.TXT", ""}));
  fs::remove(dir / "gone.lzh");
  ASSERT_TRUE(view.Click("gone.lzh"));
  EXPECT_EQ(view.Lines(), (std::vector<std::string>{"C:\\gone.lzh", kRefusal}));
  EXPECT_EQ(CurrentFile, nullptr);
  EXPECT_EQ(view.UnreadFiles, (std::vector<TestPanes::Unread>{{"C:\\gone.lzh", false, ENOENT}}));
}

}  // namespace

namespace {

// Every archive of the corpus: the listing equals the whole-file scan, and
// each lh5 member of a level-0 or level-1 header is listed, in order, under
// its stored name.
TEST_F(LzhTest, CorpusArchives) {
  const std::string corpus = PERAMIRU_CORPUS "/lzh/";
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus << " (PERAMIRU_CORPUS_DIR)";
  std::map<std::string, std::vector<std::string>> members;  // archive: stored names
  std::istringstream table(ReadFile(corpus + "MEMBERS.tsv"));
  std::string row;
  std::getline(table, row);  // the column names
  while (std::getline(table, row)) {
    std::vector<std::string> fields;
    std::istringstream cells(row);
    for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
    if (fields.size() < 8) continue;
    auto &names = members[fields[0]];
    if ((fields[3] != "0" && fields[3] != "1") || fields[4] != "-lh5-") continue;
    std::string name;
    for (size_t i = 0; i + 1 < fields[7].size(); i += 2)
      name += static_cast<char>(std::stoi(fields[7].substr(i, 2), nullptr, 16));
    names.push_back(name.substr(0, name.find('\0')));
  }
  int archives = 0;
  for (const auto &entry : fs::recursive_directory_iterator(corpus)) {
    if (entry.path().extension() != ".lzh") continue;
    std::string relative = fs::relative(entry.path(), corpus).string();
    SCOPED_TRACE(relative);
    archives++;
    std::string bytes = ReadFile(entry.path().string());
    std::string pane = List(bytes);
    ASSERT_EQ(pane, Pane(ReferenceListing(bytes)));
    size_t from = 0;
    for (const std::string &name : members[relative]) {
      size_t at = pane.find("\r\n" + Line(name), from);
      ASSERT_NE(at, std::string::npos) << "member " << name << " missing or out of order";
      from = at + 2;
    }
  }
  EXPECT_GT(archives, 0) << "no corpus archives found";
}

}  // namespace
