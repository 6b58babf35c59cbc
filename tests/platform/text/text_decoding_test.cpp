// Texts in the Japanese encodings read as lines, and the guess at which
// encoding a text is in: real files made with iconv(1) from one real text,
// small byte strings for the edges, and snippets of the corpus's real
// texts for the guess's accuracy.
#include "platform/text/text_decoding.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using platform::DecodeLines;
using platform::GuessCertainty;
using platform::GuessEncoding;
using platform::TextEncoding;

const std::string kFixtures = testing_support::FixturesDir() + "/encodings/";

std::string Fixture(const std::string &name) { return testing_support::ReadFile(kFixtures + name); }

// The first 2000 bytes, as the preview takes them.
std::string Window(const std::string &bytes) { return bytes.substr(0, 2000); }

std::vector<std::string> SplitLines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
    lines.push_back(text.substr(start, at - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool Confident(GuessCertainty certainty) {
  return certainty == GuessCertainty::kCertain || certainty == GuessCertainty::kSure ||
         certainty == GuessCertainty::kLikely;
}

struct RealFile {
  const char *name;
  TextEncoding encoding;
};

// The same 5 KB of a real text in each encoding, each longer than the
// preview's 2000 bytes: the window read in the file's encoding is the
// text's first lines, but for the last, which the window cuts, perhaps
// inside a character: the bytes of that character are "." each.
TEST(TextDecoding, RealFilesReadAsTheTextTheyWereMadeFrom) {
  const RealFile files[] = {
      {"rashomon.cp932.txt", TextEncoding::kCp932},           {"rashomon.euc-jp.txt", TextEncoding::kEucJp},
      {"rashomon.iso-2022-jp.txt", TextEncoding::kIso2022Jp}, {"rashomon.utf8.txt", TextEncoding::kUtf8},
      {"rashomon.utf8-bom.txt", TextEncoding::kUtf8},         {"rashomon.utf16-bom.txt", TextEncoding::kUtf16},
      {"rashomon.utf16be.txt", TextEncoding::kUtf16},
  };
  std::vector<std::string> source = SplitLines(Fixture("rashomon.utf8.txt"));
  for (const RealFile &file : files) {
    SCOPED_TRACE(file.name);
    std::string bytes = Fixture(file.name);
    ASSERT_GT(bytes.size(), 2000u);
    std::vector<std::string> lines = DecodeLines(Window(bytes), file.encoding);
    ASSERT_GE(lines.size(), 10u);
    ASSERT_LT(lines.size(), source.size());
    for (size_t i = 0; i + 1 < lines.size(); i++) ASSERT_EQ(lines[i], source[i]) << "line " << i;
    std::string last = lines.back();
    size_t dots = 0;
    while (dots < last.size() && last[last.size() - 1 - dots] == '.') dots++;
    EXPECT_LE(dots, 3u) << last;
    EXPECT_EQ(source[lines.size() - 1].substr(0, last.size() - dots), last.substr(0, last.size() - dots));
  }
}

// The guess on the same files, and on the shortest real texts: a title of
// three kanji, one sentence, a line of mixed scripts (ASCII, half-width
// katakana, full-width letters, Windows' additions, Greek, Cyrillic).
// Files of a few characters are guessed right or said too short, never
// guessed wrong; the longer ones are guessed right.
TEST(TextDecoding, GuessesRealFilesRightOrSaysTheyAreTooShort) {
  const RealFile files[] = {
      {"rashomon.cp932.txt", TextEncoding::kCp932},
      {"rashomon.euc-jp.txt", TextEncoding::kEucJp},
      {"rashomon.iso-2022-jp.txt", TextEncoding::kIso2022Jp},
      {"rashomon.utf8.txt", TextEncoding::kUtf8},
      {"rashomon.utf8-bom.txt", TextEncoding::kUtf8},
      {"rashomon.utf16-bom.txt", TextEncoding::kUtf16},
      {"rashomon.utf16be.txt", TextEncoding::kUtf16},
      {"line.cp932.txt", TextEncoding::kCp932},
      {"line.euc-jp.txt", TextEncoding::kEucJp},
      {"line.iso-2022-jp.txt", TextEncoding::kIso2022Jp},
      {"line.utf8.txt", TextEncoding::kUtf8},
      {"line.utf16le.txt", TextEncoding::kUtf16},
      {"mixed.cp932.txt", TextEncoding::kCp932},
      {"mixed.euc-jp.txt", TextEncoding::kEucJp},
      {"mixed.iso-2022-jp.txt", TextEncoding::kIso2022Jp},
      {"mixed.utf8.txt", TextEncoding::kUtf8},
  };
  for (const RealFile &file : files) {
    SCOPED_TRACE(file.name);
    platform::EncodingGuess guess = GuessEncoding(Window(Fixture(file.name)));
    EXPECT_EQ(guess.encoding, file.encoding);
    EXPECT_TRUE(Confident(guess.certainty)) << platform::CertaintyName(guess.certainty);
  }
  const RealFile titles[] = {
      {"title.cp932.txt", TextEncoding::kCp932},           {"title.euc-jp.txt", TextEncoding::kEucJp},
      {"title.iso-2022-jp.txt", TextEncoding::kIso2022Jp}, {"title.utf8.txt", TextEncoding::kUtf8},
      {"title.utf16le.txt", TextEncoding::kUtf16},
  };
  for (const RealFile &file : titles) {
    SCOPED_TRACE(file.name);
    platform::EncodingGuess guess = GuessEncoding(Fixture(file.name));
    if (Confident(guess.certainty))
      EXPECT_EQ(guess.encoding, file.encoding);
    else
      EXPECT_EQ(guess.encoding, TextEncoding::kCp932);
  }
}

struct Case {
  const char *what;
  std::string bytes;
  TextEncoding encoding;
  std::vector<std::string> lines;
};

// Line ends, control characters, invalid and cut sequences, and each
// encoding's own forms, byte for byte.
TEST(TextDecoding, EdgesReadAsTheCleanerMasks) {
  using E = TextEncoding;
  const Case cases[] = {
      {"nothing", "", E::kUtf8, {}},
      {"LF, CR LF and CR each end a line", "a\nb\r\nc\rd", E::kUtf8, {"a", "b", "c", "d"}},
      {"a line end at the end adds no line", "a\n", E::kUtf8, {"a"}},
      {"empty lines stay", "\n\r\n\r", E::kUtf8, {"", "", ""}},
      {"CR, then CR LF", "a\r\r\nb", E::kUtf8, {"a", "", "b"}},
      {"TAB, ESC, NUL, DEL and a C1 control",
       std::string("a\tb\x1b\x63\0d\x7f\x65\xc2\x85\x66", 12),
       E::kUtf8,
       {"a.b.c.d.e.f"}},
      {"a byte that starts nothing", "a\xff\x62\x80\x63", E::kUtf8, {"a.b.c"}},
      {"an overlong form and a surrogate", "\xc0\xaf\xed\xa0\x80", E::kUtf8, {"....."}},
      {"beyond U+10FFFF", "\xf5\x80\x80\x80", E::kUtf8, {"...."}},
      {"a character the window cuts", "\xe3\x81\x82\xe3\x81", E::kUtf8, {"\xe3\x81\x82.."}},
      {"a BOM is left out", "\xef\xbb\xbf\x61", E::kUtf8, {"a"}},
      {"EUC-JP: a lead byte before ASCII", "\xa4\x61", E::kEucJp, {".a"}},
      {"EUC-JP: half-width katakana and JIS X 0212",
       "\x8e\xb1\x8f\xb0\xa1",
       E::kEucJp,
       {"\xef\xbd\xb1\xe4\xb8\x82"}},                                         // ｱ丂
      {"EUC-JP: an NEC character", "\xad\xa1", E::kEucJp, {"\xe2\x91\xa0"}},  // ①
      {"EUC-JP: cut after its lead byte", "\xa4\xa2\xa4", E::kEucJp, {"\xe3\x81\x82."}},
      {"cp932: a lead byte before no trail byte", "\x82!\x82\xa0", E::kCp932, {".!\xe3\x81\x82"}},
      {"ISO-2022-JP: JIS X 0208", "\x1b$B$\"\x1b(B", E::kIso2022Jp, {"\xe3\x81\x82"}},
      {"ISO-2022-JP: half-width katakana", "\x1b(I1\x1b(B", E::kIso2022Jp, {"\xef\xbd\xb1"}},
      {"ISO-2022-JP: Windows' NEC character", "\x1b$B-!\x1b(B", E::kIso2022Jp, {"\xe2\x91\xa0"}},
      {"ISO-2022-JP: a pair it has not", "\x1b$B\x7f\x7f$\"\x1b(B", E::kIso2022Jp, {"..\xe3\x81\x82"}},
      {"ISO-2022-JP: a line end inside kanji", "\x1b$B$\"\n$\"\x1b(B", E::kIso2022Jp, {"\xe3\x81\x82", "\xe3\x81\x82"}},
      {"ISO-2022-JP: cut in a pair", "\x1b$B$\"$", E::kIso2022Jp, {"\xe3\x81\x82."}},
      {"ISO-2022-JP: cut in an escape", "a\x1b$", E::kIso2022Jp, {"a.."}},
      {"ISO-2022-JP: an escape it does not know", "a\x1bZb", E::kIso2022Jp, {"a.Zb"}},
      {"UTF-16: little-endian BOM", std::string("\xff\xfe\x42\x30\n\0", 6), E::kUtf16, {"\xe3\x81\x82"}},
      {"UTF-16: big-endian BOM", std::string("\xfe\xff\x30\x42\0\n", 6), E::kUtf16, {"\xe3\x81\x82"}},
      {"UTF-16: big-endian without BOM", "0B0D", E::kUtf16, {"\xe3\x81\x82\xe3\x81\x84"}},
      {"UTF-16: little-endian without BOM", std::string("\x42\x30\x61\0", 4), E::kUtf16, {"\xe3\x81\x82\x61"}},
      {"UTF-16: an odd byte at the end", "B0D", E::kUtf16, {"\xe3\x81\x82."}},
      {"UTF-16: a lone surrogate", std::string("\x00\xd8\x41\0", 4), E::kUtf16, {"..A"}},
      {"UTF-16: a pair the window cuts", std::string("A\0\x3d\xd8\x00", 5), E::kUtf16, {"A..."}},
      {"UTF-16: a pair", std::string("\xff\xfe\x3d\xd8\x00\xde", 6), E::kUtf16, {"\xf0\x9f\x98\x80"}},  // U+1F600
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DecodeLines(c.bytes, c.encoding), c.lines);
  }
}

TEST(TextDecoding, EncodingsAreKnownByTheirNames) {
  const std::pair<const char *, TextEncoding> names[] = {
      {"cp932", TextEncoding::kCp932},  {"Shift_JIS", TextEncoding::kCp932}, {"sjis", TextEncoding::kCp932},
      {"euc-jp", TextEncoding::kEucJp}, {"EUCJP", TextEncoding::kEucJp},     {"iso-2022-jp", TextEncoding::kIso2022Jp},
      {"utf-8", TextEncoding::kUtf8},   {"UTF8", TextEncoding::kUtf8},       {"utf-16", TextEncoding::kUtf16},
  };
  for (const auto &[name, encoding] : names) {
    TextEncoding found = TextEncoding::kUtf8;
    EXPECT_TRUE(platform::EncodingNamed(name, found)) << name;
    EXPECT_EQ(found, encoding) << name;
    EXPECT_TRUE(platform::EncodingNamed(platform::EncodingName(encoding), found));
    EXPECT_EQ(found, encoding);
  }
  TextEncoding found;
  for (const char *unknown : {"", "latin1", "auto", "utf-32", "euc-kr"})
    EXPECT_FALSE(platform::EncodingNamed(unknown, found)) << unknown;
}

// The start of an x86-64 program, its header and first instructions.
const std::string kProgramBytes(
    "\x7f\x45LF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0\x90\x4b\x01\0\0\0\0\0@\0\0\0\0\0\0\0"
    "\xd8\xfe\x8b\x9c\x87\x96\xf2\xf3\xe1\xe2\xfd",
    49);

// The guess where the bytes alone decide: a BOM, ISO-2022-JP's escapes,
// ASCII, nothing, binary bytes, a character or two.
TEST(TextDecoding, GuessesFromMarksAndSaysWhenItCannotTell) {
  struct Guessed {
    const char *what;
    std::string bytes;
    TextEncoding encoding;
    GuessCertainty certainty;
  };
  using E = TextEncoding;
  using G = GuessCertainty;
  const Guessed cases[] = {
      {"nothing", "", E::kCp932, G::kTooShort},
      {"a UTF-8 BOM", "\xef\xbb\xbf\x61", E::kUtf8, G::kCertain},
      {"a UTF-16 BOM", std::string("\xff\xfe\x61\0", 4), E::kUtf16, G::kCertain},
      {"ISO-2022-JP's escapes", "\x1b$B$\"$$\x1b(B", E::kIso2022Jp, G::kSure},
      {"ASCII alone", "README\nplain text\n", E::kUtf8, G::kAsciiOnly},
      {"one kana in UTF-8", "\xe3\x81\x82", E::kCp932, G::kTooShort},
      {"one kanji in cp932", "\x93\xfa", E::kCp932, G::kTooShort},
      {"bytes of a program", kProgramBytes, E::kCp932, G::kNoneFits},
  };
  for (const Guessed &c : cases) {
    SCOPED_TRACE(c.what);
    platform::EncodingGuess guess = GuessEncoding(c.bytes);
    EXPECT_EQ(guess.encoding, c.encoding);
    EXPECT_EQ(guess.certainty, c.certainty) << platform::CertaintyName(guess.certainty);
  }
}

// A text converted by iconv, as iconv(1) made the fixtures; empty when
// the text cannot be converted whole.
std::string Converted(const std::string &text, const char *from, const char *to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return "";
  std::string out(text.size() * 4 + 16, '\0');
  char *in = const_cast<char *>(text.data()), *at = out.data();
  size_t inLeft = text.size(), outLeft = out.size();
  bool whole = iconv(cd, &in, &inLeft, &at, &outLeft) != static_cast<size_t>(-1) &&
               iconv(cd, nullptr, nullptr, &at, &outLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return whole ? out : "";
}

// The guess on snippets of the corpus's real Japanese texts, which the
// guess was not tuned on (two Project Gutenberg texts and an old ReadMe),
// each snippet from one to 1,000 characters long and in each encoding: it
// is never wrong with confidence, and says the encoding of nearly every
// snippet of 8 characters or more from U+0080 up. Prints the counts.
TEST(TextDecoding, GuessOnHeldTextsIsNeverConfidentlyWrong) {
  const char *texts[] = {"chardet_SHIFT_JIS__ude_1_rashomon_CR.txt", "chardet_SHIFT_JIS__ude_4_catechism_LF.txt",
                         "chardet_SHIFT_JIS__ude_2_appwizard_readme_LF.txt"};
  const struct {
    const char *iconvName;
    TextEncoding encoding;
  } encodings[] = {{"CP932", TextEncoding::kCp932},           {"EUC-JP", TextEncoding::kEucJp},
                   {"ISO-2022-JP", TextEncoding::kIso2022Jp}, {"UTF-8", TextEncoding::kUtf8},
                   {"UTF-16LE", TextEncoding::kUtf16},        {"UTF-16BE", TextEncoding::kUtf16},
                   {"UTF-16", TextEncoding::kUtf16}};  // the last with a byte-order mark
  const size_t lengths[] = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 400, 1000};
  int right = 0, cannotTell = 0, wrong = 0, longRight = 0, longSnippets = 0;
  for (const char *text : texts) {
    std::string raw = testing_support::ReadFile(std::string(PERAMIRU_CORPUS) + "/sjis/" + text);
    if (raw.empty()) GTEST_SKIP() << "no corpus at " << PERAMIRU_CORPUS;
    std::string source = Converted(raw, "CP932", "UTF-8");
    ASSERT_FALSE(source.empty()) << text;
    for (char &c : source)
      if (c == '\r') c = '\n';
    // Snippets at line starts past the ASCII head, 37 lines apart.
    std::vector<size_t> starts;
    for (size_t at = source.find('\n'); at != std::string::npos; at = source.find('\n', at + 1))
      if (static_cast<unsigned char>(source[at + 1]) >= 0x80) starts.push_back(at + 1);
    for (size_t s = 0; s < starts.size(); s += 37) {
      for (size_t length : lengths) {
        // `length` characters from the start.
        size_t end = starts[s];
        for (size_t n = 0; n < length && end < source.size(); n++) do
            end++;
          while (end < source.size() && (static_cast<unsigned char>(source[end]) & 0xC0) == 0x80);
        std::string snippet = source.substr(starts[s], end - starts[s]);
        int wide = 0;
        for (unsigned char b : snippet) wide += b >= 0xC0;
        for (const auto &encoding : encodings) {
          std::string bytes = Converted(snippet, "UTF-8", encoding.iconvName);
          if (bytes.empty()) continue;
          platform::EncodingGuess guess = GuessEncoding(Window(bytes));
          bool confident = Confident(guess.certainty);
          if (confident && guess.encoding == encoding.encoding)
            right++;
          else if (confident)
            wrong++, ADD_FAILURE() << "guessed " << platform::EncodingName(guess.encoding) << " for "
                                   << encoding.iconvName << ": " << snippet;
          else
            cannotTell++;
          if (wide >= 8) longSnippets++, longRight += confident && guess.encoding == encoding.encoding;
        }
      }
    }
  }
  std::printf(
      "held snippets: %d guessed right, %d too short or unclear (cp932), %d wrong; of %d with 8 or more "
      "characters from U+0080 up, %d right\n",
      right, cannotTell, wrong, longSnippets, longRight);
  EXPECT_EQ(wrong, 0);
  EXPECT_GE(longRight * 100, longSnippets * 97);
}

}  // namespace
