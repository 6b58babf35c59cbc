// Code page 932 and UTF-8 through glibc iconv. Each thread keeps one
// conversion descriptor per direction for its life (a folder read ahead at
// start converts its names on a thread of its own).
#include "platform/text/encoding.h"

#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text/cp932.h"

namespace platform {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// EMFILE or ENFILE where the process's table of descriptors is full, or
// the system's, so that a descriptor asked for now is refused; else 0.
int DescriptorTableFull() {
  int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) return close(fd), 0;
  return errno == EMFILE || errno == ENFILE ? errno : 0;
}

// glibc loads a conversion from files (its module list, the module): an
// open refused for want of descriptors fails iconv_open as an unknown
// conversion would, and is told from one here.
iconv_t OpenConverter(const char *to, const char *from) {
  iconv_t cd = iconv_open(to, from);
  if (cd != reinterpret_cast<iconv_t>(-1)) return cd;
  if (int refused = DescriptorTableFull())
    throw std::runtime_error(std::string("too few file descriptors to load the conversion from ") + from + " to " + to +
                             " (" + std::strerror(refused) + ")");
  throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
}

// A descriptor that is closed when its thread ends.
struct Converter {
  Converter(const char *to, const char *from) : cd(OpenConverter(to, from)) {}
  ~Converter() { iconv_close(cd); }
  iconv_t cd;
};

iconv_t Cp932ToUtf8Converter() {
  static thread_local Converter converter("UTF-8", "CP932");
  return converter.cd;
}

iconv_t Utf8ToCp932Converter() {
  static thread_local Converter converter("CP932", "UTF-8");
  return converter.cd;
}

void ResetConverter(iconv_t cd) { iconv(cd, nullptr, nullptr, nullptr, nullptr); }

// Converts as much of [*in, end) as iconv takes, appending to out. Returns 0
// when everything went through, otherwise the errno that stopped it (EILSEQ
// or EINVAL) with *in on the offending byte.
int ConvertRun(iconv_t cd, const char **in, const char *end, std::string &out) {
  char buffer[1024];
  while (*in < end) {
    char *inPtr = const_cast<char *>(*in);
    size_t inLeft = static_cast<size_t>(end - *in);
    char *outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    int error = result == static_cast<size_t>(-1) ? errno : 0;
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    *in = inPtr;
    if (error == E2BIG) continue;
    if (error) return error;
  }
  return 0;
}

bool ConvertWhole(iconv_t cd, std::string_view text, std::string &out) {
  out.clear();
  const char *in = text.data(), *end = in + text.size();
  ResetConverter(cd);
  bool whole = ConvertRun(cd, &in, end, out) == 0;
  ResetConverter(cd);
  return whole;
}

bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The code point of the valid UTF-8 sequence of `length` bytes at p.
int32_t CodePointAt(const unsigned char *p, size_t length) {
  int32_t c = length == 1 ? p[0] : p[0] & (0x7F >> length);
  for (size_t i = 1; i < length; i++) c = c << 6 | (p[i] & 0x3F);
  return c;
}

// The code point of the one character a UTF-8 text holds, or -1 when it
// holds another number of characters or U+FFFD.
int32_t OnlyCodePoint(const std::string &utf8) {
  auto *p = reinterpret_cast<const unsigned char *>(utf8.data()), *end = p + utf8.size();
  size_t length = Utf8SequenceLength(p, end);
  if (length == 0 || length != utf8.size()) return -1;
  int32_t c = CodePointAt(p, length);
  return c == 0xFFFD ? -1 : c;
}

// A table of 65536 entries in rows of 256, each row made, all of it
// `unset`, the first time one of its entries is asked for: what is never
// met takes no memory.
template <typename T>
class Rows {
 public:
  explicit Rows(T unset) : unset_(unset) {}
  T &operator[](unsigned index) {
    std::unique_ptr<T[]> &row = rows_[index >> 8 & 0xFF];
    if (!row) {
      row = std::make_unique<T[]>(256);
      std::fill_n(row.get(), 256, unset_);
    }
    return row[index & 0xFF];
  }

 private:
  T unset_;
  std::unique_ptr<T[]> rows_[256];
};

// What iconv makes of each byte and each pair of bytes, asked the first
// time it is needed.
class DecodingCache {
 public:
  DecodingCache() {
    // Each byte below 80 is a text of its own, which Cp932ToUtf8 gives back
    // as it is.
    for (int b = 0; b < 0x80; b++) single_[b] = b;
    std::fill_n(single_ + 0x80, 0x80, kUnknown);
  }

  // The character of one byte, or -1 when the byte starts no character.
  int32_t Single(unsigned char b) {
    int32_t &known = single_[b];
    if (known == kUnknown) known = Ask(std::string(1, static_cast<char>(b)));
    return known;
  }

  // The character of a pair, or -1.
  int32_t Pair(unsigned char lead, unsigned char trail) {
    int32_t &known = pairs_[lead << 8 | trail];
    if (known == kUnknown) known = Ask(std::string{static_cast<char>(lead), static_cast<char>(trail)});
    return known;
  }

 private:
  static constexpr int32_t kUnknown = -2;
  static int32_t Ask(const std::string &bytes) { return OnlyCodePoint(Cp932ToUtf8(bytes)); }

  int32_t single_[256];
  Rows<int32_t> pairs_{kUnknown};
};

// Widens the bytes below 80 that start p (at most 16, and only where 16
// bytes are left) to `out`, which has room for 16 units; returns how many.
size_t WidenAscii(const unsigned char *p, size_t left, char16_t *out) {
#if defined(__SSE2__)
  if (left < 16) return 0;
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
  unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
  // All 16 are widened; those past the first byte of 80 or above are
  // written over by what follows.
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), _mm_unpackhi_epi8(bytes, _mm_setzero_si128()));
  return high == 0 ? 16 : static_cast<size_t>(__builtin_ctz(high));
#else
  (void)p, (void)left, (void)out;
  return 0;
#endif
}

}  // namespace

char16_t *Cp932ToUtf16(std::string_view cp932, char16_t *out) {
  static DecodingCache cache;
  const auto *p = reinterpret_cast<const unsigned char *>(cp932.data());
  size_t n = cp932.size();
  for (size_t i = 0; i < n;) {
    // Runs of ASCII go 16 bytes at a time. `out` is never further on than
    // `i` bytes from its start, so 16 units fit where 16 bytes are left.
    if (p[i] < 0x80) {
      if (size_t run = WidenAscii(p + i, n - i, out)) {
        i += run, out += run;
        continue;
      }
    }
    int32_t c = cache.Single(p[i]);
    if (c >= 0) {
      i++;
    } else if (i + 1 < n && (c = cache.Pair(p[i], p[i + 1])) >= 0) {
      i += 2;
    } else {
      c = 0xFFFD;  // a byte that starts nothing, or a character cut short
      i++;
    }
    if (c < 0x10000) {
      *out++ = static_cast<char16_t>(c);
    } else {
      *out++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string Cp932ToUtf8(std::string_view cp932) {
  if (IsAscii(cp932)) return std::string(cp932);
  iconv_t cd = Cp932ToUtf8Converter();
  std::string out;
  out.reserve(cp932.size() * 3 / 2);
  const char *in = cp932.data(), *end = in + cp932.size();
  ResetConverter(cd);
  while (in < end) {
    if (ConvertRun(cd, &in, end, out) == 0) break;
    // An invalid or cut-short sequence: one replacement for its first byte,
    // then on with the next byte.
    out += kReplacement;
    in++;
    ResetConverter(cd);
  }
  return out;
}

bool Cp932ToUtf8Exact(std::string_view cp932, std::string &utf8) {
  if (IsAscii(cp932)) {
    utf8.assign(cp932);
    return true;
  }
  return ConvertWhole(Cp932ToUtf8Converter(), cp932, utf8);
}

bool Utf8ToCp932Exact(std::string_view utf8, std::string &cp932) {
  if (IsAscii(utf8)) {
    cp932.assign(utf8);
    return true;
  }
  return ConvertWhole(Utf8ToCp932Converter(), utf8, cp932);
}

namespace {

std::string Utf8Of(int32_t c) {
  std::string utf8;
  if (c < 0x80) {
    utf8 += static_cast<char>(c);
  } else if (c < 0x800) {
    utf8 += static_cast<char>(0xC0 | c >> 6);
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    utf8 += static_cast<char>(0xE0 | c >> 12);
    utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    utf8 += static_cast<char>(0xF0 | c >> 18);
    utf8 += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
  }
  return utf8;
}

// Where each character goes in code page 932 when it comes back from there
// unchanged, asked of iconv the first time it is needed: its one byte, or
// its lead byte << 8 | its trail byte; -1 when it does not go and come back.
class RoundTripCache {
 public:
  int32_t Code(int32_t c) {
    if (c >= 0x10000) {
      auto [place, added] = astral_.try_emplace(c, kUnknown);
      if (added) place->second = Ask(c);
      return place->second;
    }
    int32_t &known = bmp_[static_cast<unsigned>(c)];
    if (known == kUnknown) known = Ask(c);
    return known;
  }

 private:
  static constexpr int32_t kUnknown = -2;
  static int32_t Ask(int32_t c) {
    std::string utf8 = Utf8Of(c), cp932, back;
    if (!ConvertWhole(Utf8ToCp932Converter(), utf8, cp932) || !ConvertWhole(Cp932ToUtf8Converter(), cp932, back) ||
        back != utf8)
      return -1;
    auto byte = [&cp932](size_t i) { return static_cast<int32_t>(static_cast<unsigned char>(cp932[i])); };
    if (cp932.size() == 1) return byte(0);
    if (cp932.size() == 2) return byte(0) << 8 | byte(1);
    return -1;
  }

  Rows<int32_t> bmp_{kUnknown};
  std::unordered_map<int32_t, int32_t> astral_;
};

}  // namespace

bool Utf8ToCp932RoundTrip(std::string_view utf8, std::string &cp932) {
  static thread_local RoundTripCache cache;
  // No character takes more bytes in code page 932 than in UTF-8.
  cp932.resize(utf8.size());
  char *out = cp932.data();
  auto *p = reinterpret_cast<const unsigned char *>(utf8.data()), *end = p + utf8.size();
  bool exact = true;
  while (p < end) {
    if (*p < 0x80) {  // ASCII is its own text both ways
      *out++ = static_cast<char>(*p++);
      continue;
    }
    size_t length = Utf8SequenceLength(p, end);
    int32_t code = length == 0 ? -1 : cache.Code(CodePointAt(p, length));
    if (code < 0) {
      exact = false;
      break;
    }
    p += length;
    if (code >= 0x100) *out++ = static_cast<char>(code >> 8);
    *out++ = static_cast<char>(code & 0xFF);
  }
  cp932.resize(static_cast<size_t>(out - cp932.data()));
  return exact;
}

size_t Utf8SequenceLength(const unsigned char *p, const unsigned char *end) {
  size_t avail = static_cast<size_t>(end - p);
  if (avail == 0) return 0;
  unsigned char b = p[0];
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF)
    length = 2;
  else if (b == 0xE0)
    length = 3, low = 0xA0;
  else if (b == 0xED)
    length = 3, high = 0x9F;
  else if (b >= 0xE1 && b <= 0xEF)
    length = 3;
  else if (b == 0xF0)
    length = 4, low = 0x90;
  else if (b == 0xF4)
    length = 4, high = 0x8F;
  else if (b >= 0xF1 && b <= 0xF3)
    length = 4;
  else
    return 0;
  if (avail < length) return 0;
  if (p[1] < low || p[1] > high) return 0;
  for (size_t i = 2; i < length; i++)
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  return length;
}

namespace {

// A byte below 80, or one from 80 up with its top bit taken off, in caret
// notation when it is a control character.
void AppendCaret(unsigned char low, std::string &out) {
  if (low < 0x20) {
    out += '^', out += static_cast<char>(low + 0x40);
  } else if (low == 0x7F) {
    out += "^?";
  } else {
    out += static_cast<char>(low);
  }
}

// Whether a byte below 80 goes to the terminal as it is.
bool PassesAsItIs(unsigned char b, TerminalLayout layout) {
  if (b >= 0x20 && b != 0x7F) return true;
  return layout == TerminalLayout::kLines && (b == '\t' || b == '\n' || b == '\r');
}

}  // namespace

void AppendForTerminal(std::string_view text, TerminalLayout layout, std::string &out) {
  const auto *p = reinterpret_cast<const unsigned char *>(text.data()), *end = p + text.size();
  while (p < end) {
    const unsigned char *run = p;
    while (p < end && *p < 0x80 && PassesAsItIs(*p, layout)) p++;
    out.append(reinterpret_cast<const char *>(run), static_cast<size_t>(p - run));
    if (p == end) break;
    if (*p < 0x80) {
      AppendCaret(*p++, out);
      continue;
    }
    size_t length = Utf8SequenceLength(p, end);
    if (length == 0) {
      out += "M-";
      AppendCaret(*p++ & 0x7F, out);
    } else if (p[0] == 0xC2 && p[1] < 0xA0) {
      out += "M-";
      AppendCaret(p[1] & 0x7F, out);
      p += 2;
    } else {
      out.append(reinterpret_cast<const char *>(p), length);
      p += length;
    }
  }
}

std::string ForTerminal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendForTerminal(text, TerminalLayout::kOneLine, out);
  return out;
}

namespace {

// What a terminal is given for one character: at most 7 bytes and their
// count, stored 8 bytes at a time.
struct TerminalForm {
  char bytes[7];
  uint8_t size;  // 0: the bytes are no character
};
static_assert(sizeof(TerminalForm) == 8);

constexpr uint8_t kUnasked = 0xFF;  // a pair not yet asked of iconv
constexpr TerminalForm kUnaskedForm{{}, kUnasked};

TerminalForm FormOf(int32_t c, TerminalLayout layout) {
  std::string form;
  AppendForTerminal(Utf8Of(c), layout, form);
  TerminalForm made{};
  if (form.size() > sizeof made.bytes) throw std::logic_error("a character's terminal form is too long");
  form.copy(made.bytes, form.size());
  made.size = static_cast<uint8_t>(form.size());
  return made;
}

// The terminal forms of code page 932 for each layout: of every byte that
// is a character alone, asked of iconv up front, and of each pair, asked
// the first time it occurs (in rows of one lead byte, made when the lead
// byte first leads a pair). A byte that is no character alone and starts
// no pair with the byte after it becomes U+FFFD, as in Cp932ToUtf8.
class TerminalForms {
 public:
  TerminalForms() {
    for (int b = 0; b < 256; b++) {
      int32_t c = OnlyCodePoint(Cp932ToUtf8(std::string(1, static_cast<char>(b))));
      for (TerminalLayout layout : {TerminalLayout::kLines, TerminalLayout::kOneLine})
        single_[Index(layout)][b] = c >= 0 ? FormOf(c, layout) : TerminalForm{};
    }
    replacement_ = FormOf(0xFFFD, TerminalLayout::kLines);
    for (int b = 0x20; b < 0x7F; b++)
      plainIsItself_ = plainIsItself_ && single_[0][b].size == 1 && single_[0][b].bytes[0] == b;
  }

  // Whether every byte from 20 to 7E goes to the terminal as it is.
  bool PlainIsItself() const { return plainIsItself_; }
  const TerminalForm *Singles(TerminalLayout layout) const { return single_[Index(layout)]; }
  const TerminalForm &Replacement() const { return replacement_; }

  // The form of a pair, of size 0 when the two bytes are not one character.
  const TerminalForm &Pair(TerminalLayout layout, unsigned char lead, unsigned char trail) {
    TerminalForm &form = pairs_[Index(layout)][lead << 8 | trail];
    if (form.size == kUnasked) {
      int32_t c = OnlyCodePoint(Cp932ToUtf8(std::string{static_cast<char>(lead), static_cast<char>(trail)}));
      form = c >= 0 ? FormOf(c, layout) : TerminalForm{};
    }
    return form;
  }

 private:
  static size_t Index(TerminalLayout layout) { return layout == TerminalLayout::kLines ? 0 : 1; }

  TerminalForm single_[2][256];
  Rows<TerminalForm> pairs_[2] = {Rows<TerminalForm>(kUnaskedForm), Rows<TerminalForm>(kUnaskedForm)};
  TerminalForm replacement_;
  bool plainIsItself_ = true;
};

void Put(char *&out, const TerminalForm &form) {
  std::memcpy(out, &form, sizeof form);
  out += form.size;
}

// Copies the bytes from 20 to 7E that start p (at most 16, and only where
// 16 bytes are left) to `out`, which has room for 16; returns how many.
size_t CopyPlain(const unsigned char *p, size_t left, char *out) {
#if defined(__SSE2__)
  if (left < 16) return 0;
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
  // Below 20 as signed bytes: the controls and every byte from 80 up.
  __m128i other = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F)));
  unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(other));
  // All 16 are copied; those from the first other byte on are written over
  // by what follows.
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out), bytes);
  return stop == 0 ? 16 : static_cast<size_t>(__builtin_ctz(stop));
#else
  (void)p, (void)left, (void)out;
  return 0;
#endif
}

}  // namespace

char *Cp932ForTerminal(std::string_view cp932, TerminalLayout layout, char *out) {
  static thread_local TerminalForms forms;
  const TerminalForm *single = forms.Singles(layout);
  const bool copyPlain = forms.PlainIsItself();
  const auto *p = reinterpret_cast<const unsigned char *>(cp932.data()), *end = p + cp932.size();
  while (p < end) {
    // Each byte writes at most 4 bytes and at most 8 a time, so that 16
    // bytes fit wherever 16 are left.
    if (copyPlain && *p >= 0x20 && *p < 0x7F) {
      if (size_t run = CopyPlain(p, static_cast<size_t>(end - p), out)) {
        p += run, out += run;
        continue;
      }
    }
    if (const TerminalForm &alone = single[*p]; alone.size) {
      Put(out, alone);
      p++;
      continue;
    }
    if (end - p >= 2) {
      if (const TerminalForm &pair = forms.Pair(layout, p[0], p[1]); pair.size) {
        Put(out, pair);
        p += 2;
        continue;
      }
    }
    Put(out, forms.Replacement());  // a byte that starts nothing, or a character cut short
    p++;
  }
  return out;
}

void AppendCp932ForTerminal(std::string_view cp932, TerminalLayout layout, std::string &out) {
  const size_t at = out.size();
  out.resize(at + TerminalRoom(cp932.size()));
  char *end = Cp932ForTerminal(cp932, layout, out.data() + at);
  out.resize(static_cast<size_t>(end - out.data()));
}

}  // namespace platform
