// The RTF extractor: its rules over blocks put straight into DocBuffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "readers/rtf_extractor.h"
#include "state/panes.h"
#include "state/viewer_state.h"
#include "tests/support/test_panes.h"

using namespace testing_support;

namespace {

// Feeds ShowRtfText a block in DocBuffer and compares what it adds to the text pane, with no file
// involved. Extract refills the buffer, clears the pane, runs the routine and fails if the block
// was modified. DocBuffer and RtfPos are globals that outlive a call, so the block is rebuilt in
// full for each case, and a check of RtfPos must directly follow the extraction it is about.
class RtfTest : public ::testing::Test {
 protected:
  // Runs the extractor over `bytes` placed at `at` in a zeroed block; returns
  // the one text it added.
  std::string Extract(const std::string &bytes, int at = 0) {
    std::memset(DocBuffer, 0, sizeof DocBuffer);
    std::memcpy(DocBuffer + at, bytes.data(), std::min<size_t>(bytes.size(), kDocBufferBytes - at));
    unsigned char before[kDocBufferBytes];
    std::memcpy(before, DocBuffer, sizeof before);
    ClearTextPane();
    ShowRtfText();
    EXPECT_EQ(std::memcmp(before, DocBuffer, sizeof before), 0) << "the block was changed";
    std::string pane = window.Text();
    return pane.substr(0, pane.size() - 2);  // the text added, without the pane's line end
  }

  TempDir dir;
  ScopedDrives drives{"C=" + dir.path()};
  TestPanes window{dir.path()};
};

TEST_F(RtfTest, Rules) {
  struct Case {
    const char *name;
    std::string block;
    std::string text;
  };
  // Text counts only after a blank: in "\pl\r\nabc def" the word abc is dropped and def kept.
  // Escape digits are plain arithmetic: "1g" is 1*16 + 16 = 0x20, and "4@" is 4*16 + (0x40 - 0x30)
  // = 0x50.
  const Case cases[] = {
      {"run after a blank, paragraph mark", "\\pl \\f1 abc def\\par }", "abc def\r\n"},
      {"nothing before the marker", "{\\rtf1 hidden \\plain shown}", "shown"},
      {"lowercase escapes", "\\pl \\'82\\'a0", "\x82\xa0"},
      {"uppercase first digit", "\\pl \\'A0", "\xa0"},
      {"uppercase second digit", "\\pl \\'8A", "\x8a"},
      {"uppercase both", "\\pl \\'FC\\'FB", "\xfc\xfb"},
      {"mixed case", "\\pl \\'aF\\'Cd", "\xaf\xcd"},
      {"other bytes keep the arithmetic", "\\pl \\'1g\\'4@", "\x20\x50"},
      {"escape 00 ends the text shown", "\\pl \\'00 more", ""},
      {"\\par\\pard", "\\pl one\\par\\pard two\\par }", "one\r\ntwo\r\n"},
      {"\\pard and \\par} give no line break", "\\pl ab\\pard cd\\par}", "abcd"},
      {"source line breaks", "\\pl\r\nabc def\r\n}", "\r\ndef\r\n"},
      {"text after a closing brace", "\\pl {\\b bold}text more}", "boldmore"},
      {"a run stops at a second byte 5c", "\\pl \x95\x5c x", "\x95x"},
      {"a blank before a backslash is skipped", "\\pl \\b x", "x"},
      {"escape cut by zero bytes", "\\pl abc\\'4", "abc"},
      {"escape with one digit and a zero", "\\pl abc\\'", "abc"},
      {"no marker", "{\\rtf1 \\b text}", ""},
      {"the marker at 0 and a run to the end", "\\pl " + std::string(3996, 'x'), std::string(3996, 'x')},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Extract(c.block), c.text);
  }
}

TEST_F(RtfTest, MarkerNearTheLimit) {
  struct Case {
    int at;
    size_t textBytes;  // of plain text up to the end of the block
  };
  // The blank that starts a run must lie below 3951. With the marker at 3947 it is at 3950, and
  // the run then goes on to the block's end, 4000 - 3951 = 49 bytes. At 3948 the blank falls on
  // 3951 and nothing is shown.
  const Case cases[] = {{3946, 50}, {3947, 49}, {3948, 0}, {3949, 0}, {3950, 0}, {3951, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.at);
    std::string tail(kDocBufferBytes - c.at - 4, 'y');
    EXPECT_EQ(Extract("\\pl " + tail, c.at), std::string(c.textBytes, 'y'));
  }
  Extract("no marker");
  EXPECT_EQ(RtfPos, 3951);
}

TEST_F(RtfTest, EscapeWhoseDigitsLiePastTheLimit) {
  // "\'" at 3949 and 3950: its digits at 3951 and 3952 are not taken.
  EXPECT_EQ(Extract("\\pl abcde\\'41", 3940), "abcde");
  // One byte less of text puts the digits at 3950 and 3951. The first is within the limit, so both
  // are taken and give 0x41, "A".
  EXPECT_EQ(Extract("\\pl abcd\\'41", 3940), "abcdA");
}

}  // namespace
