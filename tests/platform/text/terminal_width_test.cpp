// Lines cut at a count of terminal columns: wide characters at the last
// column, tabs, combining marks, line breaks inside the text.
#include "platform/text/terminal_width.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the columns of single characters first, then whole texts cut at a column count, where
// those widths decide which character is the last to stay. Each cut starts from an empty string,
// so the result compared is what that one call appended.
std::string Cut(const std::string &text, size_t columns) {
  std::string out;
  platform::AppendCutToColumns(text, columns, out);
  return out;
}

// Width does not follow from the block: U+FF71 and U+FF21 stand in the same one, yet take one
// column and two. Marks, the zero-width space and the control character ESC take none.
TEST(TerminalWidth, CharactersTakeTheColumnsOfTheirWidth) {
  const std::pair<char32_t, int> widths[] = {{U'a', 1},
                                             {U'\u3042', 2} /* あ */,
                                             {U'\u6f22', 2} /* 漢 */,
                                             {U'\uff71', 1} /* ｱ */,
                                             {U'\uff21', 2} /* Ａ */,
                                             {U'\u3000', 2} /* ideographic space */,
                                             {U'\u0301', 0} /* combining acute */,
                                             {U'\u200b', 0} /* zero-width space */,
                                             {U'\u00e9', 1},
                                             {U'\u2500', 1} /* ─ */,
                                             {U'\U0001F600', 2},
                                             {U'\x1b', 0}};
  for (const auto &[c, columns] : widths)
    EXPECT_EQ(platform::CharacterColumns(c), columns) << "U+" << std::hex << static_cast<unsigned>(c);
}

// A character stays only if it ends within the columns: of "aあい" at 4, あ ends at 3 and い would end
// at 5, so the fourth column is left unused. The line break stays even at 0 columns, and the count
// starts again after it.
TEST(TerminalWidth, LinesAreCutAtTheColumnsNeverInsideACharacter) {
  // Tabs come out as spaces: after "a" seven reach column 8, after "abcdefgh" eight reach 16, and
  // after "abc" with 5 columns only two fit.
  const struct {
    const char *what;
    std::string text;
    size_t columns;
    std::string cut;
  } cases[] = {
      {"ASCII longer than the columns", "abcdefgh\n", 5, "abcde\n"},
      {"ASCII that fits", "abc\n", 5, "abc\n"},
      {"wide characters to the last column", "あいう\n", 4, "あい\n"},
      {"a wide character that would reach past", "aあい\n", 4, "aあ\n"},
      {"one column for a wide character", "あ\n", 1, "\n"},
      {"no columns", "abc\n", 0, "\n"},
      {"half-width katakana are one column", "ｱｲｳｴ\n", 3, "ｱｲｳ\n"},
      {"a combining mark keeps to its letter at the end", "ae\u0301x\n", 2, "ae\u0301\n"},
      {"each line of several", "abcdef\nあいう\nx", 3, "abc\nあ\nx"},
      {"a tab goes to the next stop of 8", "a\tb\n", 20, "a       b\n"},
      {"a tab past the columns fills them", "abc\tdef\n", 5, "abc  \n"},
      {"a tab at a stop", "abcdefgh\tz\n", 20, "abcdefgh        z\n"},
      {"a tab after wide characters", "あ\tz\n", 20, "あ      z\n"},
      {"a CR starts the columns again", "abcd\refgh\n", 4, "abcd\refgh\n"},
      {"caret notation counts as what it shows", "^[[31m^[[0m\n", 6, "^[[31m\n"},
      {"a byte that is not UTF-8 is one column",
       "a\xff"
       "bc\n",
       3,
       "a\xff"
       "b\n"},
  };
  for (const auto &c : cases) EXPECT_EQ(Cut(c.text, c.columns), c.cut) << c.what;
}

}  // namespace
