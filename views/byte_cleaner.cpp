// The byte cleaner: one walk over a window of raw bytes, applying the first
// rule that matches at each position, made on bit masks of the window. The
// head-line and preview variants differ only in line breaks (rules 1 and 2)
// and the byte 0xA0 (rule 8).
#include "views/byte_cleaner.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/cp932.h"
#include "platform/file_streams.h"
#include "state/texts.h"
#include "state/viewer_state.h"

namespace {

using cp932::IsLeadByte, cp932::IsTrailByte, cp932::kCR, cp932::kLF;

// The walk is made on bit masks, a bit per position and 64 positions to a
// word, so that its branches do not depend on the bytes (per byte they
// mispredict most of the time in mixed text):
//   two      positions whose byte and the next form a pair: a lead byte
//            before a trail byte (6), or CR LF or LF CR (1, 2);
//   begins   positions the walk stands on: all but the second byte of a
//            pair it took. Within a run of `two` the walk takes every other
//            position as a pair's first byte, from the run's first on;
//   dots     positions the walk stands on, not a pair's first byte, whose
//            byte is not kept on its own (3, 5, 7, 8, 10).

// The ranges of bytes, shared by the vector and the plain classification.
struct ByteRange {
  unsigned char low, high;
  constexpr bool Holds(unsigned char b) const { return b >= low && b <= high; }
};
constexpr ByteRange kAscii{0x20, 0x7F}, kKana{0xA1, 0xDF}, kLeadLow{0x81, 0x9F}, kLeadHigh{0xE0, 0xFC},
    kTrail{0x40, 0xFC};
constexpr unsigned char kA0 = 0xA0;

constexpr bool RangesAreTheCodePage() {
  for (int b = 0; b < 256; b++) {
    auto byte = static_cast<unsigned char>(b);
    if (IsLeadByte(byte) != (kLeadLow.Holds(byte) || kLeadHigh.Holds(byte))) return false;
    if (IsTrailByte(byte) != kTrail.Holds(byte)) return false;
  }
  return true;
}
static_assert(RangesAreTheCodePage());

// What the bytes of one word of positions are.
struct Classes {
  uint64_t kept = 0;  // kept on their own: 20 to 7F, A1 to DF, and A0 in a head line
  uint64_t lead = 0, trail = 0;
  uint64_t cr = 0, lf = 0;
};

#if defined(__SSE2__)
__m128i InRange(__m128i x, ByteRange range) {
  __m128i above = _mm_sub_epi8(x, _mm_set1_epi8(static_cast<char>(range.low)));
  __m128i over = _mm_subs_epu8(above, _mm_set1_epi8(static_cast<char>(range.high - range.low)));
  return _mm_cmpeq_epi8(over, _mm_setzero_si128());
}
uint64_t Bits(__m128i marks, int at) { return uint64_t{static_cast<unsigned>(_mm_movemask_epi8(marks))} << at; }

Classes Classify(const unsigned char *bytes, bool headLine) {
  Classes c;
  // A0 is kept in a head line; in a preview the test stands on a byte kept anyway.
  const __m128i a0 = _mm_set1_epi8(static_cast<char>(headLine ? kA0 : kAscii.low));
  for (int at = 0; at < 64; at += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + at));
    c.kept |= Bits(_mm_or_si128(_mm_or_si128(InRange(x, kAscii), InRange(x, kKana)), _mm_cmpeq_epi8(x, a0)), at);
    c.lead |= Bits(_mm_or_si128(InRange(x, kLeadLow), InRange(x, kLeadHigh)), at);
    c.trail |= Bits(InRange(x, kTrail), at);
    c.cr |= Bits(_mm_cmpeq_epi8(x, _mm_set1_epi8(kCR)), at);
    c.lf |= Bits(_mm_cmpeq_epi8(x, _mm_set1_epi8(kLF)), at);
  }
  return c;
}
#else
Classes Classify(const unsigned char *bytes, bool headLine) {
  Classes c;
  for (int at = 0; at < 64; at++) {
    unsigned char b = bytes[at];
    uint64_t bit = uint64_t{1} << at;
    if (kAscii.Holds(b) || kKana.Holds(b) || (headLine && b == kA0)) c.kept |= bit;
    if (IsLeadByte(b)) c.lead |= bit;
    if (IsTrailByte(b)) c.trail |= bit;
    if (b == kCR) c.cr |= bit;
    if (b == kLF) c.lf |= bit;
  }
  return c;
}
#endif

constexpr uint64_t kEvenPositions = 0x5555555555555555u;

// The positions of a word from which the walk, standing on each position of
// `two` it reaches, takes a pair: every other one within each run, from the
// run's first on. Those reached as a pair's second byte are the run, moved
// one on, at the other parity than the run's first.
uint64_t SecondBytes(uint64_t two) {
  uint64_t firsts = two & ~(two << 1);
  uint64_t evenRuns = two & ~(two + (firsts & kEvenPositions));  // the carry clears each even run
  uint64_t oddRuns = two & ~evenRuns;
  return ((evenRuns << 1) & ~kEvenPositions) | ((oddRuns << 1) & kEvenPositions);
}

// The bytes a window of n bytes must have room for: the cleaner reads its
// words whole, and one word more, past the end; what it reads there does not
// change what it writes.
constexpr int RoomFor(int n) { return ((n + 63) / 64 + 1) * 64; }

// Cleans positions 0 to n - 2 of buf in place, then closes the window with
// "." at n - 1 and "*" at n. The byte after the last position examined is
// buf[n - 1]: the bytes after it are read, as the rest of a word, but
// decide nothing.
void CleanWindow(unsigned char *buf, int n, bool headLine) {
  const int words = (n + 63) / 64;
  Classes here = Classify(buf, headLine);
  uint64_t reachedAsSecond = 0;  // bit 0: the word's first position ends a pair
  uint64_t slashCarried = 0;     // bit 0: and it is a line break's LF or CR
  for (int word = 0; word < words; word++) {
    const Classes next = Classify(buf + 64 * (word + 1), headLine);
    const int base = 64 * word, last = n - 2 - base;  // the word's last position examined
    const uint64_t examined = last >= 63 ? ~uint64_t{0} : last < 0 ? 0 : (uint64_t{2} << last) - 1;
    const uint64_t trailAfter = here.trail >> 1 | next.trail << 63;
    const uint64_t crAfter = here.cr >> 1 | next.cr << 63, lfAfter = here.lf >> 1 | next.lf << 63;
    const uint64_t lineBreak = (here.cr & lfAfter) | (here.lf & crAfter);
    const uint64_t two = ((here.lead & trailAfter) | lineBreak) & examined & ~reachedAsSecond;
    const uint64_t begins = ~(SecondBytes(two) | reachedAsSecond) & examined;
    for (uint64_t dots = begins & ~two & ~here.kept; dots; dots &= dots - 1) buf[base + __builtin_ctzll(dots)] = '.';
    if (headLine) {
      const uint64_t breaks = begins & lineBreak;
      for (uint64_t slashes = breaks | breaks << 1 | slashCarried; slashes; slashes &= slashes - 1)
        buf[base + __builtin_ctzll(slashes)] = '/';
      slashCarried = breaks >> 63;
    }
    reachedAsSecond = (two & begins) >> 63;
    here = next;
  }
  buf[n - 1] = '.';
  buf[n] = '*';
}

}  // namespace

static_assert(RoomFor(kPreviewBytes) <= kPreviewBufferBytes);

void ReadHeadLine() {
  unsigned char buffer[RoomFor(kHeadLineBytes)];
  ViewShown = 1;
  WorkText = "";
  std::memset(buffer, 0, sizeof buffer);
  CurrentFile = OpenForReading(FilePath);
  // A file that does not open (vanished, refused, not a regular file), or
  // whose read fails, has a head line that says so; nothing is read from or
  // closed on a null stream.
  if (CurrentFile) (void)ReadStream(CurrentFile, buffer, kHeadLineBytes);
  if (!CurrentFile || StreamFailed(CurrentFile)) {
    CloseStream(CurrentFile);
    CurrentFile = nullptr;
    WorkText = kRefusal;
    return;
  }
  CleanWindow(buffer, kHeadLineBytes, true);
  // The cleaned window holds no 00 (each became "."), so the text up to
  // the first 00 is the whole head line and its "*".
  WorkText.assign(reinterpret_cast<const char *>(buffer), kHeadLineBytes + 1);
  CloseStream(CurrentFile);
  CurrentFile = nullptr;
}

void CleanPreviewBlock(unsigned char (&buffer)[kPreviewBufferBytes]) {
  CleanWindow(buffer, kPreviewBytes, false);
}
