// The text pane's model: lines broken at CR LF pairs, cleared, its bytes.
#include "platform/components/memo.h"

#include <gtest/gtest.h>

namespace {

// Adds texts to a TMemo and checks how they split into lines, how its counters move and what
// single string Text() joins them into. A fresh memo for each split case keeps the lines of one
// out of the next.
TEST(MemoTest, AddBreaksLinesOnlyAtCrLfPairs) {
  struct Case {
    const char *name;
    std::vector<std::string> added;
    std::vector<std::string> lines;
  } cases[] = {
      {"a text, then an empty text", {"a", ""}, {"a", ""}},
      {"two CR LF pairs make three lines", {"x\r\ny\r\nz"}, {"x", "y", "z"}},
      {"a closing CR LF leaves an empty line", {"x\r\n"}, {"x", ""}},
      {"a lone LF or CR stays in its line", {"a\nb", "c\rd"}, {"a\nb", "c\rd"}},
      {"LF CR is no pair", {"a\n\rb"}, {"a\n\rb"}},
      {"CR CR LF keeps the first CR", {"a\r\r\nb"}, {"a\r", "b"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TMemo memo(nullptr);
    for (const std::string &text : c.added) memo.Add(text);
    EXPECT_EQ(memo.Lines, c.lines);
  }
}

TEST(MemoTest, ClearEmptiesAndTextEndsEveryLineWithCrLf) {
  TMemo memo(nullptr);
  memo.Add("old");
  // Taken after the first Add, so that the checks below measure Clear alone.
  unsigned clears = memo.ClearCount, revision = memo.Revision;
  memo.Clear();
  EXPECT_TRUE(memo.Lines.empty());
  EXPECT_EQ(memo.Text(), "");
  EXPECT_EQ(memo.ClearCount, clears + 1);
  EXPECT_GT(memo.Revision, revision);

  revision = memo.Revision;
  memo.Add("a");
  memo.Add("");
  memo.Add("b\nc");
  EXPECT_GT(memo.Revision, revision);
  // Three lines give three CR LF pairs: the empty one is a bare pair, and the lone LF inside the
  // third stays as it was added.
  EXPECT_EQ(memo.Text(), "a\r\n\r\nb\nc\r\n");
}

}  // namespace
