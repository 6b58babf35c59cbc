// The Word reader: the three signatures, the two roads of compound files,
// the byte rules of both text routines, and short files.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "state/texts.h"
#include "state/viewer_state.h"
#include "tests/support/test_panes.h"

using namespace testing_support;

namespace {

using Lines = std::vector<std::string>;

// A file of `size` bytes of `fill`, with `bytes` written from `offset`.
struct FileBytes {
  std::string bytes;
  FileBytes(size_t size, char fill = '\0') : bytes(size, fill) {}
  FileBytes &At(size_t offset, const std::string &part) {
    if (bytes.size() < offset + part.size()) bytes.resize(offset + part.size(), '\0');
    bytes.replace(offset, part.size(), part);
    return *this;
  }
  // Fills offsets `from` to `to` (not included) with `unit` over and over,
  // as far as the file goes.
  FileBytes &Fill(size_t from, size_t to, const std::string &unit) {
    for (size_t at = from; at < to && at < bytes.size(); at++) bytes[at] = unit[(at - from) % unit.size()];
    return *this;
  }
};

// Builds strings with zero bytes inside, which a plain literal passed as std::string would lose,
// since that conversion stops at the first zero.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

const std::string kCompound = Bytes({0xD0, 0xCF});
const std::string kPlain = Bytes({0x94, 0xA6});
const std::string kRtf = "{\\";

class WordReaderTest : public ::testing::Test {
 protected:
  // Views `bytes` as the file `name`; returns the pane's lines after the path.
  Lines View(const std::string &name, const std::string &bytes) {
    dir.Write(name, bytes);
    // The old panes must be gone before new ones are built. Assigning make_unique alone would
    // construct the second TestPanes while the first still exists.
    window.reset();
    window = std::make_unique<TestPanes>(dir.path());
    EXPECT_TRUE(window->Click(name));
    const Lines &all = window->Lines();
    EXPECT_FALSE(all.empty());
    // ASSERT macros need a void function, so an empty pane is reported by EXPECT and then left
    // here, before all[0] would read past the end.
    if (all.empty()) return {};
    EXPECT_EQ(all[0], "C:\\" + name);
    return Lines(all.begin() + 1, all.end());
  }

  TempDir dir;
  ScopedDrives drives{"C=" + dir.path()};
  // Held by pointer so that View can start each case with fresh panes. Declared after dir and
  // drives, it is destroyed before them.
  std::unique_ptr<TestPanes> window;
};

TEST_F(WordReaderTest, SignaturesAndRoads) {
  struct Case {
    const char *name;
    std::string bytes;
    Lines lines;  // after the path
  };
  // For compound files bytes 1280 and 1281 pick the road: ff ff or a first byte below 20 reads
  // units from 1536, anything else adds "wd67 " and reads pairs from 1280. The value 20 is the
  // first on the pairs side. In the "ff 00" case the zero pair after "a" ends the text, so the "b"
  // at 1536 must not appear. Its expected string is split in two because "\xFFa" would be read as
  // one hex escape.
  const Case cases[] = {
      {"control byte at 1280: Unicode road",
       FileBytes(4000).At(0, kCompound).At(1280, "\x05").At(1536, Bytes({'H', 0, 'i', 0})).bytes,
       {"wd78 ", "Hi"}},
      {"ff ff at 1280: Unicode road",
       FileBytes(4000).At(0, kCompound).At(1280, Bytes({0xFF, 0xFF})).At(1536, Bytes({'H', 0})).bytes,
       {"wd78 ", "H"}},
      {"1f at 1280: Unicode road",
       FileBytes(4000).At(0, kCompound).At(1280, Bytes({0x1F, 'x'})).At(1536, Bytes({'H', 0})).bytes,
       {"wd78 ", "H"}},
      {"ff 00 at 1280: pairs road",
       FileBytes(4000).At(0, kCompound).At(1280, Bytes({0xFF, 0x00, 'a', 0})).At(1536, Bytes({'b', 0})).bytes,
       {"wd78 ", "wd67 ",
        "\xFF"
        "a"}},
      {"20 at 1280: pairs road",
       FileBytes(4000).At(0, kCompound).At(1280, Bytes({' ', 0, 'a', 0})).bytes,
       {"wd78 ", "wd67 ", " a"}},
      {"plain text at 384",
       FileBytes(3000, 'x').At(0, kPlain).At(384, std::string("Text here") + '\0').bytes,
       {"wd5 ", "Text here"}},
      {"plain text: zero at 384", FileBytes(3000, 'x').At(0, kPlain).At(384, std::string(1, '\0')).bytes, {"wd5 ", ""}},
      {"plain text: 2000 bytes at most", FileBytes(3000, 'x').At(0, kPlain).bytes, {"wd5 ", std::string(2000, 'x')}},
      {"plain text: bytes are not cleaned",
       FileBytes(3000).At(0, kPlain).At(384, "a\tb\x1b").bytes,
       {"wd5 ", "a\tb\x1b"}},
      {"RTF: the block from 2002",
       FileBytes(6100, 'x').At(0, kRtf).At(2002, std::string("\\plain text\\par }") + '\0').bytes,
       {"wd6 ", "text", ""}},
      {"RTF without a marker", FileBytes(7000, 'x').At(0, kRtf).bytes, {"wd6 ", ""}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(View("a.doc", c.bytes), c.lines);
    EXPECT_EQ(DocDone, 1);
    EXPECT_EQ(CurrentFile, nullptr);
  }
}

TEST_F(WordReaderTest, OtherFilesGoToThePreview) {
  struct Case {
    const char *name;
    std::string file;
    std::string bytes;
  };
  // "e.Doc" holds a valid compound signature and still goes to the preview, so the ending counts
  // as well as the bytes: ".Doc" is not accepted. "\xD0\xCE" shows that one matching signature
  // byte is not enough.
  const Case cases[] = {
      {"unknown signature", "a.doc", "PK\x03\x04"},
      {"one byte", "b.DOC", "\xD0"},
      {"empty", "c.doc", ""},
      {"first byte only", "d.doc", "\xD0\xCE"},
      {"mixed-case ending", "e.Doc", FileBytes(4000).At(0, kCompound).bytes},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Lines lines = View(c.file, c.bytes);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], " ");  // the plain preview's blank line
    EXPECT_EQ(DocDone, 0);
    EXPECT_EQ(CurrentFile, nullptr);
  }
}

TEST_F(WordReaderTest, UnicodeUnits) {
  struct Case {
    const char *name;
    std::string units;  // from file byte 1536
    std::string text;
  };
  // Units are stored low byte first: 42 30 is 0x3042, which the table turns into 82 A0. A unit the
  // table lacks comes out as its own two bytes, high first, so 00 01 (0x0100) gives 01 and then a
  // zero that ends the text. A CR takes two bytes of output, so 1000 of them make 2000 bytes.
  const Case cases[] = {
      {"ASCII", Bytes({'A', 0, 0x7F, 0}), "A\x7F"},
      {"CR gives CR LF", Bytes({'a', 0, 0x0D, 0, 'b', 0}), "a\r\nb"},
      {"controls and 80 to ff without high byte give nothing", Bytes({0x09, 0, 0xE9, 0, 0x80, 0, 'z', 0}), "z"},
      {"two zero bytes end the text", Bytes({'a', 0, 0, 0, 'b', 0}), "a"},
      {"in the table", Bytes({0x42, 0x30, 0x9C, 0x4E}), "\x82\xA0\x88\x9F"},
      {"not in the table: own bytes, high first", Bytes({0x00, 0xE0, 'x', 0}), std::string("\xE0\0", 2) + "x"},
      {"00 01 missing: ends after 01", Bytes({'a', 0, 0x00, 0x01, 'b', 0}), "a\x01"},
      {"1000 units at most", Repeat(Bytes({'u', 0}), 1100), std::string(1000, 'u')},
      {"1000 CRs", Repeat(Bytes({0x0D, 0}), 1000), Repeat("\r\n", 1000)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The 01 at 1280 is below 20 and so forces the Unicode road for every case.
    View("u.doc", FileBytes(4000).At(0, kCompound).At(1280, "\x01").At(1536, c.units).bytes);
    // Text is shown up to its first zero byte, so the expectation is cut there too: E0 00 followed
    // by "x" leaves only E0.
    std::string expected = c.text.substr(0, c.text.find('\0'));
    EXPECT_EQ(WorkText, expected);
    Lines all = window->Lines();
    ASSERT_GE(all.size(), 2u);
    // The raw pane is compared rather than its lines, so that the exact CR LF bytes are checked as
    // well.
    std::string pane = window->Text();
    std::string head = all[0] + "\r\nwd78 \r\n";
    EXPECT_EQ(pane, head + expected + "\r\n");
  }
}

TEST_F(WordReaderTest, SwappedPairs) {
  struct Case {
    const char *name;
    // A longer head would run into the units, which are written afterwards from 1536 and would
    // overwrite its end.
    std::string head;   // from file byte 1280, 256 bytes at most
    std::string units;  // from file byte 1536
    std::string text;
  };
  // 128 units fill the 256 bytes from 1280 to 1535 without a zero unit, so the text carries on
  // with the second pass at 1536.
  const std::string full = Repeat(Bytes({'A', 0}), 128);
  // Each pair is shown high byte first, a zero high byte is left out, and a low byte 0D gives CR
  // LF whatever the high byte is. The last case is the largest output: 2 + 127*2 + 1000*2 = 2256
  // bytes. It opens with "AB" because a 0D at 1280 would be below 20 and select the Unicode road.
  const Case cases[] = {
      {"one byte, swapped pair, CR, control", Bytes({'A', 0, 0xA0, 0x82, 0x0D, 0x00, 0x09, 0x00, 0x0D, 0x41}), "",
       "A\x82\xA0\r\n\x09\r\n"},
      {"a zero low byte ends the text", Bytes({'A', 0, 0x00, 0x41, 'B', 0}), "", "A\x41"},
      {"both passes", full, Bytes({'b', 0, 0x0D, 0}), std::string(128, 'A') + "b\r\n"},
      {"the longest text", full, Repeat(Bytes({0xA0, 0x82}), 1000), std::string(128, 'A') + Repeat("\x82\xA0", 1000)},
      {"every unit two bytes long", Bytes({'A', 'B'}) + Repeat(Bytes({0x0D, 0x0D}), 127),
       Repeat(Bytes({0x0D, 0x0D}), 1000), "BA" + Repeat("\r\n", 1127)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    View("p.doc", FileBytes(4000).At(0, kCompound).At(1280, c.head).At(1536, c.units).bytes);
    std::string pane = window->Text();
    std::string head = window->Lines()[0] + "\r\nwd78 \r\nwd67 \r\n";
    EXPECT_EQ(pane, head + c.text + "\r\n");
  }
}

// A read that the end of the file cuts short overwrites only the bytes it
// got: the rest of the buffer keeps what the clearing or the same
// document's earlier reads left there. Each span of the file between two
// read boundaries is filled with its own letter (as units, letter then 0,
// in the compound documents), so the text shows which read each byte is
// left from.
TEST_F(WordReaderTest, ShortFilesKeepTheirEarlierReadsBytes) {
  // The compound document's spans: skipped 2 to 1279, head 1280 to 1535,
  // text 1536 to 3535.
  auto compound = [](size_t size) {
    return FileBytes(size)
        .At(0, kCompound)
        .Fill(2, 1280, Bytes({'s', 0}))
        .Fill(1280, 1536, Bytes({'h', 0}))
        .Fill(1536, 3536, Bytes({'t', 0}));
  };
  // The plain text document's: skipped 2 to 383, text 384 to 2383.
  auto plain = [](size_t size) { return FileBytes(size).At(0, kPlain).Fill(2, 384, "s").Fill(384, 2384, "t"); };
  auto rtf = [](size_t size) { return FileBytes(size, 'x').At(0, kRtf); };
  auto r = [](char letter, int times) { return std::string(times, letter); };
  const std::string unicodeRoad = Bytes({0x01, 0x00});
  struct Case {
    const char *name;
    std::string bytes;
    Lines lines;  // after the path
  };
  const Case cases[] = {
      // The pairs road: the head's first byte is "h".
      {"compound, signature only: its bytes are the head's", compound(2).bytes, {"wd78 ", "wd67 ", "\xCF\xD0"}},
      {"compound, one byte past the signature", compound(3).bytes, {"wd78 ", "wd67 ", "\xCFs"}},
      {"compound cut in the skipped bytes", compound(1000).bytes, {"wd78 ", "wd67 ", r('s', 128 + 499)}},
      {"compound cut in the skipped bytes, a control byte first: the Unicode road",
       compound(1000).At(2, "\x05").bytes,
       {"wd78 ", r('s', 498)}},
      {"compound cut at the head", compound(1280).bytes, {"wd78 ", "wd67 ", r('s', 128 + 639)}},
      {"compound cut in the head",
       compound(1400).bytes,
       {"wd78 ", "wd67 ", r('h', 60) + r('s', 68) + r('h', 60) + r('s', 579)}},
      {"compound cut at the text", compound(1536).bytes, {"wd78 ", "wd67 ", r('h', 256) + r('s', 511)}},
      {"compound cut in the text", compound(2000).bytes, {"wd78 ", "wd67 ", r('h', 128) + r('t', 232) + r('s', 407)}},
      {"compound read in full", compound(3536).bytes, {"wd78 ", "wd67 ", r('h', 128) + r('t', 1000)}},
      // The Unicode road: the head begins 01 00.
      {"Unicode road cut after the head's first unit",
       compound(1282).At(1280, unicodeRoad).bytes,
       {"wd78 ", r('s', 638)}},
      {"Unicode road cut at the text",
       compound(1536).At(1280, unicodeRoad).bytes,
       {"wd78 ", r('h', 127) + r('s', 511)}},
      {"Unicode road cut in the text",
       compound(1540).At(1280, unicodeRoad).At(1536, Bytes({'o', 0, 'k', 0})).bytes,
       {"wd78 ", "ok" + r('h', 126) + r('s', 511)}},
      {"Unicode road read in full", compound(3536).At(1280, unicodeRoad).bytes, {"wd78 ", r('t', 1000)}},
      // The plain text document.
      {"plain text, signature only", plain(2).bytes, {"wd5 ", "\x94\xA6"}},
      {"plain text cut in the skipped bytes", plain(300).bytes, {"wd5 ", r('s', 298)}},
      {"plain text cut at the text", plain(384).bytes, {"wd5 ", r('s', 382)}},
      {"plain text cut in the text", plain(389).bytes, {"wd5 ", r('t', 5) + r('s', 377)}},
      {"plain text read in full", plain(2384).bytes, {"wd5 ", r('t', 2000)}},
      // RTF: the block that the extractor reads is file bytes 2002 to 6001.
      {"a small RTF document: all in the first read",
       "{\\rtf1\\ansi{\\fonttbl\\f0 x;}\\plain\\f0 hello world\\par }",
       {"wd6 ", "hello world", ""}},
      {"RTF, signature only", rtf(2).bytes, {"wd6 ", ""}},
      {"RTF cut in the first read", rtf(1500).At(100, "\\plain old").bytes, {"wd6 ", "old" + r('x', 1390)}},
      {"RTF cut at the block", rtf(2002).At(100, "\\plain old").bytes, {"wd6 ", "old" + r('x', 1892)}},
      {"RTF cut in the block: the block's bytes, then the first read's",
       rtf(2100).At(1000, "\\plain old").At(2002, " \\pl new").bytes,
       {"wd6 ", "new" + r('x', 990) + "old" + r('x', 992)}},
      {"RTF read in full",
       rtf(6002).At(1000, "\\plain old").At(2002, " \\pl new").bytes,
       {"wd6 ", "new" + r('x', 3992)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(View("s.doc", c.bytes), c.lines);
    EXPECT_EQ(DocDone, 1);
  }
}

// The buffer is cleared for every document: nothing of the document viewed
// before shows in a short one.
TEST_F(WordReaderTest, NothingOfAnEarlierDocumentShows) {
  for (const std::string &kind : {kCompound, kPlain, kRtf}) {
    SCOPED_TRACE(kind);
    dir.Write("long.doc", FileBytes(7000, 'x').At(0, kRtf).At(2002, " \\pl long").bytes);
    dir.Write("short.doc", kind);
    window.reset();
    window = std::make_unique<TestPanes>(dir.path());
    ASSERT_TRUE(window->Click("long.doc"));
    ASSERT_EQ(window->Lines()[2].substr(0, 4), "long");
    ASSERT_TRUE(window->Click("short.doc"));
    Lines lines(window->Lines().begin() + 1, window->Lines().end());
    EXPECT_EQ(lines.back(), kind == kCompound ? "\xCF\xD0" : kind == kPlain ? "\x94\xA6" : "");
  }
}

// The preview refuses the document, and says it once: the reader, which
// leaves it to the preview, says nothing of it.
TEST_F(WordReaderTest, DocumentThatCannotBeOpenedGoesToThePreview) {
  dir.Write("gone.doc", FileBytes(4000).At(0, kCompound).bytes);
  window = std::make_unique<TestPanes>(dir.path());
  std::filesystem::remove(dir / "gone.doc");
  ASSERT_TRUE(window->Click("gone.doc"));
  EXPECT_EQ(window->Lines(), (Lines{"C:\\gone.doc", kRefusal}));
  EXPECT_EQ(DocDone, 0);
  EXPECT_EQ(CurrentFile, nullptr);
  EXPECT_EQ(window->UnreadFiles, (std::vector<TestPanes::Unread>{{"C:\\gone.doc", false, ENOENT}}));
}

}  // namespace

namespace {

// Every document of the corpus, RTF ones under a .doc name: the label its
// first two bytes call for, the road its bytes 1280 and 1281 call for.
TEST_F(WordReaderTest, CorpusDocuments) {
  const std::string corpus = PERAMIRU_CORPUS "/doc/";
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus << " (PERAMIRU_CORPUS_DIR)";
  int documents = 0;
  for (const auto &entry : std::filesystem::directory_iterator(corpus)) {
    std::string extension = entry.path().extension().string();
    if (extension != ".doc" && extension != ".DOC" && extension != ".rtf") continue;
    SCOPED_TRACE(entry.path().filename().string());
    documents++;
    std::string bytes = ReadFile(entry.path().string());
    // Copied under a fixed .doc name, so that .rtf documents reach the Word reader as well.
    Lines lines = View("corpus.doc", bytes);
    ASSERT_GE(lines.size(), 2u);
    // Bytes past the end count as 0, in line with the reader's treatment of short files. The
    // unsigned cast matters: a signed FF would be negative, never equal 0xFF and pass as below
    // 0x20.
    auto byte = [&](size_t at) { return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0; };
    if (bytes.compare(0, 2, kCompound) == 0) {
      bool unicode = (byte(1280) == 0xFF && byte(1281) == 0xFF) || byte(1280) < 0x20;
      EXPECT_EQ(lines[0], "wd78 ");
      EXPECT_EQ(lines[1] == "wd67 ", !unicode);
    } else if (bytes.compare(0, 2, kRtf) == 0) {
      EXPECT_EQ(lines[0], "wd6 ");
    } else {
      EXPECT_EQ(lines[0], " ");  // the plain preview
      EXPECT_EQ(DocDone, 0);
    }
    EXPECT_EQ(CurrentFile, nullptr);
  }
  // A folder that exists but holds no matching documents would otherwise pass without checking
  // anything.
  EXPECT_GT(documents, 0) << "no corpus documents found";
}

}  // namespace
