// The code table: loading "unishift.csv" and converting code units.
#include "readers/code_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "state/viewer_state.h"
#include "tests/support/test_panes.h"

using namespace testing_support;

namespace {

// One 14-byte record as the shipped table writes it.
std::string Record(const std::string &unicode, const std::string &sjis) { return unicode + "," + sjis + ",??\r\n"; }

// Builds the window in a folder whose "unishift.csv" holds `table`.
class CodeTableTest : public ::testing::Test {
 protected:
  // The table has to be on disk before the window is built, because building the window is what
  // loads it. A test calls this, or builds a window itself, before its first Convert.
  void Load(const std::string &table) {
    dir.Write("unishift.csv", table);
    // Assigning alone would not do: make_unique builds the new window before the assignment
    // destroys the old one, so the two would overlap.
    window.reset();  // back in the first folder before the next window moves
    window = std::make_unique<TestPanes>(dir.path());
  }
  // Converts one code unit; returns the pair that comes out.
  std::pair<int, int> Convert(int high, int low) {
    // CodeHigh and CodeLow carry the code unit in and the result out, so both are set again for
    // every conversion.
    CodeHigh = static_cast<unsigned char>(high);
    CodeLow = static_cast<unsigned char>(low);
    ConvertCodeUnit();
    return {CodeHigh, CodeLow};
  }

  // Declaration order matters: drives takes its path from dir, and destruction runs in reverse, so
  // the window goes first and the folder last.
  TempDir dir;
  ScopedDrives drives{"C=" + dir.path()};
  std::unique_ptr<TestPanes> window;
};

// A table whose rows 0 to `rows` - 1 are filler code units 0001, 0002, ...
std::string Filler(int rows) {
  std::string table;
  char unicode[8];
  for (int row = 0; row < rows; row++) {
    // Row numbers start at 0 and code units at 1, so row 7900 holds 7901, written "1EDD". The
    // fillers used here end at "1F40" and never collide with the "ABCD" searched for.
    std::snprintf(unicode, sizeof unicode, "%04X", row + 1);
    table += Record(unicode, "8140");
  }
  return table;
}

// The search runs upwards from row 0 and stops at the first match, leaving its row in TableIndex
// and that row's Shift-JIS text in HexCode. A miss ends at 7901 with the pair unchanged and
// HexCode holding the unit's own digits: 30 43 gives "3043".
TEST_F(CodeTableTest, ConvertsByTheLowestSearchedRow) {
  struct Case {
    const char *name;
    std::string table;
    int high, low;        // in
    int outHigh, outLow;  // out
    int tableIndex;       // where the search ended
    std::string hexCode;  // what HexCode holds afterwards
  };
  const Case cases[] = {
      {"found", Record("3042", "82A0"), 0x30, 0x42, 0x82, 0xA0, 0, "82A0"},
      {"duplicate rows: the lower one wins", Record("3042", "82A0") + Record("3042", "889F"), 0x30, 0x42, 0x82, 0xA0, 0,
       "82A0"},
      {"lower row of a duplicate further down",
       Record("0041", "8260") + Record("3042", "889F") + Record("3042", "82A0"), 0x30, 0x42, 0x88, 0x9F, 1, "889F"},
      {"missing: unchanged", Record("3042", "82A0"), 0x30, 0x43, 0x30, 0x43, 7901, "3043"},
      {"lowercase digits never match", Record("ff0a", "8194"), 0xFF, 0x0A, 0xFF, 0x0A, 7901, "FF0A"},
      {"high bytes as unsigned values", Record("FFFF", "FC4B"), 0xFF, 0xFF, 0xFC, 0x4B, 0, "FC4B"},
      {"row 7900 is searched", Filler(7900) + Record("ABCD", "8A9F"), 0xAB, 0xCD, 0x8A, 0x9F, 7900, "8A9F"},
      {"row 7901 is not", Filler(7901) + Record("ABCD", "8A9F"), 0xAB, 0xCD, 0xAB, 0xCD, 7901, "ABCD"},
      // A second digit that is no uppercase digit keeps the first digit's nibble.
      {"lowercase Shift-JIS digit", Record("3042", "8a2F"), 0x30, 0x42, 0x88, 0x2F, 0, "8a2F"},
      {"short Shift-JIS text", Record("3042", std::string("82\0\0", 4)), 0x30, 0x42, 0x82, 0x22, 0, "82"},
      {"empty table", "", 0x30, 0x42, 0x30, 0x42, 7901, "3042"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.table);
    // The conversion comes first because it sets the TableIndex and HexCode checked below.
    EXPECT_EQ(Convert(c.high, c.low), std::make_pair(c.outHigh, c.outLow));
    EXPECT_EQ(TableIndex, c.tableIndex);
    EXPECT_EQ(HexCode, c.hexCode);
  }
}

// Fields are taken by position in each 14-byte record: bytes 0 to 3 and 5 to 8. In
// "3042x82A0yyyyyZZZZ#WXYZ#####" the second record therefore starts at "ZZZZ", whatever the bytes
// between the fields are.
TEST_F(CodeTableTest, LoadsFixedRecordsUpToTheEndOrAZeroByte) {
  struct Case {
    const char *name;
    std::string table;
    std::vector<std::pair<std::string, std::string>> rows;  // every row loaded
  };
  const Case cases[] = {
      {"two records", Record("3042", "82A0") + Record("3044", "82A2"), {{"3042", "82A0"}, {"3044", "82A2"}}},
      {"no separator or digit is checked", "3042x82A0yyyyyZZZZ#WXYZ#####", {{"3042", "82A0"}, {"ZZZZ", "WXYZ"}}},
      {"a cut last record", Record("3042", "82A0") + "30", {{"3042", "82A0"}, {"30", ""}}},
      {"a record cut in its second field", Record("3042", "82A0") + "3044,82", {{"3042", "82A0"}, {"3044", "82"}}},
      {"a zero byte starts the third record",
       Record("3042", "82A0") + Record("3044", "82A2") + std::string(1, '\0') + Record("3046", "82A4").substr(1),
       {{"3042", "82A0"}, {"3044", "82A2"}}},
      {"a zero byte inside a field",
       Record(std::string("30\0"
                          "2",
                          4),
              "82A0"),
       {{"30", "82A0"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.table);
    // Declared outside the loop because the checks after it look at the first row past the
    // expected ones, which must be empty.
    size_t row = 0;
    for (; row < c.rows.size(); row++) {
      EXPECT_EQ(UnicodeCodes[row], c.rows[row].first) << "row " << row;
      EXPECT_EQ(SjisCodes[row], c.rows[row].second) << "row " << row;
    }
    EXPECT_EQ(UnicodeCodes[row], "") << "row " << row;
    EXPECT_EQ(SjisCodes[row], "") << "row " << row;
  }
}

TEST_F(CodeTableTest, StoresAtMost8000Rows) {
  Load(Filler(8000) + Record("ABCD", "8A9F"));
  // Row 7999 is the last one stored; its filler unit is 8000, or 1F40 in hexadecimal.
  EXPECT_EQ(UnicodeCodes[7999], "1F40");
  EXPECT_EQ(Convert(0xAB, 0xCD), std::make_pair(0xAB, 0xCD));
}

TEST_F(CodeTableTest, ShippedTableIsFoundFromAnyFolder) {
  // No "unishift.csv" here: the one beside the programs is loaded.
  window = std::make_unique<TestPanes>(dir.path());
  EXPECT_EQ(Convert(0x30, 0x42), std::make_pair(0x82, 0xA0));  // あ
  EXPECT_EQ(Convert(0x4E, 0x9C), std::make_pair(0x88, 0x9F));  // 亜
  EXPECT_EQ(Convert(0xFF, 0x01), std::make_pair(0x81, 0x49));  // ！
  EXPECT_EQ(Convert(0xE0, 0x00), std::make_pair(0xE0, 0x00));  // private use: not in the table
}

TEST_F(CodeTableTest, ShippedTableRowsAreFourUppercaseDigitsInUnicodeOrder) {
  std::string table = ReadFile(testing_support::SourceDir() + "/data/unishift.csv");
  ASSERT_EQ(table.size() % 14, 0u);
  // 7901 records fill rows 0 to 7900, exactly the rows a conversion searches; a record beyond them
  // would never be found.
  ASSERT_LE(table.size() / 14, 7901u);
  std::string previous;
  for (size_t at = 0; at < table.size(); at += 14) {
    std::string unicode = table.substr(at, 4), sjis = table.substr(at + 5, 4);
    SCOPED_TRACE(unicode);
    EXPECT_EQ(unicode.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(sjis.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    // With four uppercase digits each, text order equals numeric order. Strictly greater also
    // rules out duplicates, and the first row passes against the empty string.
    EXPECT_GT(unicode, previous);
    // Bytes 10 and 11 hold the character itself, which must agree with its digits: "82A0" is 0x82
    // * 256 + 0xA0 = 33440. The casts keep bytes from 0x80 up from turning negative where char is
    // signed.
    EXPECT_EQ(std::stoul(sjis, nullptr, 16),
              static_cast<unsigned char>(table[at + 10]) * 256u + static_cast<unsigned char>(table[at + 11]));
    EXPECT_EQ(table.substr(at + 12, 2), "\r\n");
    previous = unicode;
  }
}

}  // namespace
