// The Japanese encodings through glibc iconv, each in its Windows form
// where glibc has one (a superset of the standard one), and the guess.
#include "platform/text/text_decoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/text/encoding.h"

namespace platform {
namespace {

struct Named {
  const char *name;
  TextEncoding encoding;
};

// Names compared with hyphens and underscores left out, in lowercase.
constexpr Named kNames[] = {
    {"cp932", TextEncoding::kCp932}, {"shiftjis", TextEncoding::kCp932},      {"sjis", TextEncoding::kCp932},
    {"eucjp", TextEncoding::kEucJp}, {"iso2022jp", TextEncoding::kIso2022Jp}, {"jis", TextEncoding::kIso2022Jp},
    {"utf8", TextEncoding::kUtf8},   {"utf16", TextEncoding::kUtf16},
};

const char *IconvName(TextEncoding encoding, bool bigEndian) {
  switch (encoding) {
    case TextEncoding::kCp932: return "CP932";
    case TextEncoding::kEucJp: return "EUC-JP-MS";
    case TextEncoding::kIso2022Jp: return "ISO-2022-JP-2";
    case TextEncoding::kUtf8: return "UTF-8";
    case TextEncoding::kUtf16: return bigEndian ? "UTF-16BE" : "UTF-16LE";
  }
  return "UTF-8";
}

unsigned char Byte(std::string_view bytes, size_t at) { return static_cast<unsigned char>(bytes[at]); }

// Whether a byte is the high byte most characters of a Japanese or Latin
// text have in UTF-16: 00 (ASCII), 30 (kana, CJK punctuation), 4E to 9F
// (kanji), FF (full-width forms).
bool CommonHighByte(unsigned char b) { return b == 0x00 || b == 0x30 || (b >= 0x4E && b <= 0x9F) || b == 0xFF; }

// Whether UTF-16 without a byte-order mark is big-endian: whether the even
// bytes look more like the characters' high bytes than the odd ones.
bool LooksBigEndian(std::string_view bytes) {
  int even = 0, odd = 0;
  for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
    even += CommonHighByte(Byte(bytes, at));
    odd += CommonHighByte(Byte(bytes, at + 1));
  }
  return even > odd;
}

// Whether ISO-2022-JP text, before `at`, last switched to a set of two-byte
// characters; `jis0208` tells whether that set is JIS X 0208 (ESC $ @ or
// ESC $ B), where Windows puts the characters it adds.
bool InTwoByteSet(std::string_view bytes, size_t at, bool &jis0208) {
  bool twoBytes = false;
  jis0208 = false;
  for (size_t i = 0; i + 2 < at; i++) {
    if (bytes[i] != '\x1b') continue;
    if (bytes[i + 1] == '$') {
      twoBytes = true;
      jis0208 = bytes[i + 2] == '@' || bytes[i + 2] == 'B';
    } else if (bytes[i + 1] == '(') {
      twoBytes = jis0208 = false;
    }
  }
  return twoBytes;
}

class Converter {
 public:
  explicit Converter(const char *from) : cd_(iconv_open("UTF-8", from)) {}
  ~Converter() {
    if (Opened()) iconv_close(cd_);
  }
  Converter(const Converter &) = delete;
  Converter &operator=(const Converter &) = delete;

  bool Opened() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts from *in towards end, appending to out, until the end or the
  // first byte it cannot take; returns 0, or the errno there (EILSEQ, or
  // EINVAL for a sequence the end cuts short) with *in on that byte.
  int Run(const char **in, const char *end, std::string &out) {
    // No character of these encodings takes more than three bytes of UTF-8
    // for each of its bytes.
    size_t inLeft = static_cast<size_t>(end - *in), outLeft = 3 * inLeft + 8, had = out.size();
    out.resize(had + outLeft);
    char *inPtr = const_cast<char *>(*in), *outPtr = out.data() + had;
    size_t result = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
    int error = result == static_cast<size_t>(-1) ? errno : 0;
    out.resize(static_cast<size_t>(outPtr - out.data()));
    *in = inPtr;
    return error;
  }

 private:
  iconv_t cd_;
};

// A text read in an encoding.
struct Reading {
  std::string utf8;  // with "." for each byte that belongs to no character
  int badBytes = 0;  // those bytes, but for a sequence the end cuts short
};

// A pair of bytes in JIS X 0208 that ISO-2022-JP lacks, read as Windows
// writes the characters it adds there: appends it and returns true when
// it is one of them.
bool AppendWindowsPair(const char *pair, std::string &out) {
  char euc[2] = {static_cast<char>(pair[0] | 0x80), static_cast<char>(pair[1] | 0x80)};
  if (static_cast<unsigned char>(euc[0]) < 0xA1 || static_cast<unsigned char>(euc[1]) < 0xA1) return false;
  Converter windows("EUC-JP-MS");
  const char *in = euc;
  size_t had = out.size();
  if (windows.Opened() && windows.Run(&in, euc + 2, out) == 0) return true;
  out.resize(had);
  return false;
}

// Whether the bytes from p to the end are the start of a valid UTF-8
// sequence that the end cuts short.
bool CutShortUtf8(const unsigned char *p, const unsigned char *end) {
  size_t left = static_cast<size_t>(end - p);
  if (left == 0 || left > 3) return false;
  unsigned char second = p[0] == 0xE0 ? 0xA0 : p[0] == 0xF0 ? 0x90 : 0x80;
  unsigned char whole[4] = {p[0], second, 0x80, 0x80};
  for (size_t i = 1; i < left; i++) whole[i] = p[i];
  return Utf8SequenceLength(whole, whole + 4) > left;
}

// UTF-8 is checked rather than converted: glibc's converter lets through
// forms beyond U+10FFFF.
Reading ReadUtf8(std::string_view bytes) {
  Reading reading;
  const auto *p = reinterpret_cast<const unsigned char *>(bytes.data()), *end = p + bytes.size();
  if (bytes.starts_with("\xEF\xBB\xBF")) p += 3;
  while (p < end) {
    size_t length = Utf8SequenceLength(p, end);
    if (length > 0) {
      reading.utf8.append(reinterpret_cast<const char *>(p), length);
      p += length;
    } else if (CutShortUtf8(p, end)) {
      reading.utf8.append(static_cast<size_t>(end - p), '.');
      break;
    } else {
      reading.utf8 += '.', reading.badBytes++, p++;
    }
  }
  return reading;
}

Reading Read(std::string_view bytes, TextEncoding encoding) {
  size_t start = 0, unit = encoding == TextEncoding::kUtf16 ? 2 : 1;
  bool bigEndian = false;
  if (encoding == TextEncoding::kUtf8) return ReadUtf8(bytes);
  if (encoding == TextEncoding::kUtf16) {
    if (bytes.starts_with("\xFF\xFE"))
      start = 2;
    else if (bytes.starts_with("\xFE\xFF"))
      start = 2, bigEndian = true;
    else
      bigEndian = LooksBigEndian(bytes);
  }
  Reading reading;
  const char *in = bytes.data() + start, *end = bytes.data() + bytes.size();
  Converter converter(IconvName(encoding, bigEndian));
  if (!converter.Opened()) {  // this C library lacks the encoding
    reading.badBytes = static_cast<int>(end - in);
    reading.utf8.assign(end - in, '.');
    return reading;
  }
  for (;;) {
    int error = converter.Run(&in, end, reading.utf8);
    size_t left = static_cast<size_t>(end - in);
    if (error == 0 || left == 0) break;
    if (error != EILSEQ) {  // cut short by the end
      reading.utf8.append(left, '.');
      break;
    }
    size_t skip = std::min(unit, left);
    bool jis0208 = false;
    if (encoding == TextEncoding::kIso2022Jp && left >= 2 && *in != '\x1b' &&
        InTwoByteSet(bytes, static_cast<size_t>(in - bytes.data()), jis0208)) {
      skip = 2;
      if (jis0208 && AppendWindowsPair(in, reading.utf8)) {
        in += 2;
        continue;
      }
    }
    reading.utf8.append(skip, '.');
    reading.badBytes += static_cast<int>(skip);
    in += skip;
  }
  return reading;
}

// What a text's characters from U+0080 up say of the encoding it was read
// in: how many there are, and how many of them a Japanese text seldom has.
// Valid UTF-8 of more than a few characters is UTF-8 whatever its script:
// only its control characters count as odd.
struct Evidence {
  TextEncoding encoding;
  int bad = 0, characters = 0, odd = 0;
  // Bytes that belong to no character count for several odd characters.
  int Penalty() const { return 8 * bad + odd; }
};

// Whether a Japanese text holds the character often: kana, kanji, the
// punctuation, symbols and full-width forms of JIS X 0208 and of Windows'
// additions, Latin, Greek and Cyrillic letters. Half-width katakana,
// private use, Hangul and the like are seldom there, but are what other
// encodings' bytes read as.
bool Usual(char32_t c) {
  return (c >= 0xA0 && c <= 0x17F) || (c >= 0x391 && c <= 0x3C9) || (c >= 0x401 && c <= 0x451) ||
         (c >= 0x2010 && c <= 0x27BF) || (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3200 && c <= 0x33FF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF01 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6);
}

// Whether a text holds the control character often: TAB, the line ends,
// FF, ESC. A zero byte above all is no part of a text.
bool UsualControl(char32_t c) { return c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == 0x1B; }

// How many characters of code page 932 text lead with E0 to EF: kanji of
// JIS X 0208's second level, and Windows' additions, which a Japanese text
// seldom holds, but which UTF-8's kana and kanji read as in code page 932.
int SecondLevelKanji(std::string_view bytes) {
  int count = 0;
  for (size_t at = 0; at + 1 < bytes.size(); at++) {
    unsigned char lead = Byte(bytes, at), trail = Byte(bytes, at + 1);
    bool isLead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    if (!isLead || trail < 0x40 || trail > 0xFC) continue;
    count += lead >= 0xE0 && lead <= 0xEF;
    at++;
  }
  return count;
}

Evidence Weigh(std::string_view bytes, TextEncoding encoding) {
  Reading reading = Read(bytes, encoding);
  Evidence evidence{encoding};
  evidence.bad = reading.badBytes;
  const auto *p = reinterpret_cast<const unsigned char *>(reading.utf8.data()), *end = p + reading.utf8.size();
  while (p < end) {
    size_t length = std::max<size_t>(Utf8SequenceLength(p, end), 1);
    char32_t c = length == 1 ? *p : *p & (0x7F >> length);
    for (size_t i = 1; i < length; i++) c = c << 6 | (p[i] & 0x3F);
    bool control = c < 0x20 && !UsualControl(c);
    if (c >= 0x80 || control) evidence.characters++;
    if ((c >= 0x80 && c < 0xA0) || c == 0xFFFD)  // C1 controls: no text has them
      evidence.bad++;
    else if (c >= 0x80 || control)
      evidence.odd += control || (!Usual(c) && encoding != TextEncoding::kUtf8);
    p += length;
  }
  if (encoding == TextEncoding::kCp932) evidence.odd += SecondLevelKanji(bytes);
  return evidence;
}

bool HasIso2022Designation(std::string_view bytes) {
  for (const char *designation : {"\x1b$@", "\x1b$B", "\x1b(I", "\x1b$(D"})
    if (bytes.find(designation) != std::string_view::npos) return true;
  return false;
}

// Whether one byte of every other pair is 30 (the high byte of kana in
// UTF-16) for a quarter of the pairs, and hardly ever the other.
bool ManyKana(std::string_view bytes) {
  size_t even = 0, odd = 0;
  for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
    even += bytes[at] == 0x30;
    odd += bytes[at + 1] == 0x30;
  }
  size_t more = std::max(even, odd), fewer = std::min(even, odd);
  return more >= 2 && more * 4 >= bytes.size() / 2 && fewer * 8 <= more;
}

// How sure a reading is with nothing against it but `margin`, the
// penalty by which the next best reading falls behind it.
GuessCertainty CertaintyOf(const Evidence &best, int margin) {
  if (best.bad * 4 > best.characters + 4) return GuessCertainty::kNoneFits;
  // A reading whose characters are mostly odd ones is no text either.
  if (best.odd * 2 > best.characters)
    return best.characters >= 8 ? GuessCertainty::kNoneFits : GuessCertainty::kTooShort;
  if (best.characters >= 8 && margin >= 24) return GuessCertainty::kSure;
  if (best.characters >= 3 && margin >= 8) return GuessCertainty::kLikely;
  return GuessCertainty::kTooShort;
}

}  // namespace

const char *EncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kCp932: return "cp932";
    case TextEncoding::kEucJp: return "euc-jp";
    case TextEncoding::kIso2022Jp: return "iso-2022-jp";
    case TextEncoding::kUtf8: return "utf-8";
    case TextEncoding::kUtf16: return "utf-16";
  }
  return "";
}

bool EncodingNamed(std::string_view name, TextEncoding &encoding) {
  std::string bare;
  for (char c : name)
    if (c != '-' && c != '_') bare += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  for (const Named &known : kNames)
    if (bare == known.name) return encoding = known.encoding, true;
  return false;
}

std::vector<std::string> DecodeLines(std::string_view bytes, TextEncoding encoding) {
  Reading reading = Read(bytes, encoding);
  std::vector<std::string> lines;
  std::string line;
  bool begun = false;
  const auto *p = reinterpret_cast<const unsigned char *>(reading.utf8.data()), *end = p + reading.utf8.size();
  while (p < end) {
    unsigned char b = *p;
    if (b == '\r' || b == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      p += b == '\r' && p + 1 < end && p[1] == '\n' ? 2 : 1;
      begun = false;
      continue;
    }
    begun = true;
    if (b < 0x20 || b == 0x7F) {
      line += '.', p++;
    } else if (b == 0xC2 && p + 1 < end && p[1] < 0xA0) {  // U+0080 to U+009F
      line += '.', p += 2;
    } else {
      line += static_cast<char>(b), p++;
    }
  }
  if (begun) lines.push_back(std::move(line));
  return lines;
}

const char *CertaintyName(GuessCertainty certainty) {
  switch (certainty) {
    case GuessCertainty::kCertain: return "certain";
    case GuessCertainty::kSure: return "sure";
    case GuessCertainty::kLikely: return "likely";
    case GuessCertainty::kAsciiOnly: return "ascii only";
    case GuessCertainty::kTooShort: return "too short to tell";
    case GuessCertainty::kNoneFits: return "no encoding fits";
  }
  return "";
}

EncodingGuess GuessEncoding(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return {TextEncoding::kUtf8, GuessCertainty::kCertain};
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
    return {TextEncoding::kUtf16, GuessCertainty::kCertain};
  bool sevenBits = std::none_of(bytes.begin(), bytes.end(), [](char c) { return c & 0x80; });
  if (sevenBits && HasIso2022Designation(bytes)) {
    Evidence jis = Weigh(bytes, TextEncoding::kIso2022Jp);
    return {TextEncoding::kIso2022Jp, jis.bad == 0 ? GuessCertainty::kSure : GuessCertainty::kLikely};
  }
  if (bytes.empty()) return {TextEncoding::kCp932, GuessCertainty::kTooShort};
  bool zeros = bytes.find('\0') != std::string_view::npos;
  if (sevenBits && !zeros) return {TextEncoding::kUtf8, GuessCertainty::kAsciiOnly};

  // The viewer's own encoding first, so that it wins a tie.
  // UTF-16 is one of them where there are zero bytes or where one byte
  // of each pair is often 30 (kana): read as UTF-16, the pairs of bytes
  // of the other encodings are kanji as often as not.
  Evidence readings[] = {
      Weigh(bytes, TextEncoding::kCp932), Weigh(bytes, TextEncoding::kUtf8), Weigh(bytes, TextEncoding::kEucJp),
      zeros || ManyKana(bytes) ? Weigh(bytes, TextEncoding::kUtf16) : Evidence{TextEncoding::kUtf16, 1 << 20}};
  std::stable_sort(std::begin(readings), std::end(readings),
                   [](const Evidence &a, const Evidence &b) { return a.Penalty() < b.Penalty(); });
  GuessCertainty certainty = CertaintyOf(readings[0], readings[1].Penalty() - readings[0].Penalty());
  if (certainty == GuessCertainty::kTooShort || certainty == GuessCertainty::kNoneFits)
    return {TextEncoding::kCp932, certainty};
  return {readings[0].encoding, certainty};
}

}  // namespace platform
