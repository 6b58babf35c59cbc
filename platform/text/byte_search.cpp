#include "platform/text/byte_search.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform {
namespace {

constexpr int kPatternBytes = 4;

// Whether the four bytes at `at` are the pattern's, compared as one number.
inline bool PatternAt(const unsigned char *at, uint32_t pattern) {
  uint32_t here;
  std::memcpy(&here, at, kPatternBytes);
  return here == pattern;
}

// The first pattern in bytes[from, end): memchr finds each first byte, and
// the bytes after it are compared.
int FindByMemchr(const unsigned char *bytes, int from, int end, uint32_t pattern) {
  const int size = kPatternBytes;
  if (end - from < size) return -1;
  const unsigned char *p = bytes + from, *last = bytes + end - size;
  const unsigned char head = static_cast<unsigned char>(pattern);  // the first byte, in memory order
  for (; p <= last; p++) {
    p = static_cast<const unsigned char *>(std::memchr(p, head, last - p + 1));
    if (!p) return -1;
    if (PatternAt(p, pattern)) return static_cast<int>(p - bytes);
  }
  return -1;
}

#if defined(__x86_64__)
// The places from `at` on, 32 of them, whose byte is the pattern's first
// and whose byte three further on its last, as bits.
__attribute__((target("avx2"))) inline uint64_t Avx2Marks(const unsigned char *bytes, int at, __m256i first,
                                                          __m256i last, int size) {
  __m256i starts = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes + at));
  __m256i ends = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes + at + size - 1));
  return static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(starts, first), _mm256_cmpeq_epi8(ends, last))));
}

// 64 places a step; the last places, fewer than 64, are left to memchr.
__attribute__((target("avx2"))) int FindByAvx2(const unsigned char *bytes, int from, int end, uint32_t pattern,
                                               char front, char back) {
  const int size = kPatternBytes;
  const __m256i first = _mm256_set1_epi8(front), last = _mm256_set1_epi8(back);
  int position = from;
  for (; position + 64 + size - 1 <= end; position += 64) {
    uint64_t candidates =
        Avx2Marks(bytes, position, first, last, size) | Avx2Marks(bytes, position + 32, first, last, size) << 32;
    for (; candidates; candidates &= candidates - 1) {
      int at = position + __builtin_ctzll(candidates);
      if (PatternAt(bytes + at, pattern)) return at;
    }
  }
  return FindByMemchr(bytes, position, end, pattern);
}
#endif

}  // namespace

int FindFourBytes(const unsigned char *bytes, int from, int end, const char (&pattern)[5]) {
  uint32_t wanted;
  std::memcpy(&wanted, pattern, kPatternBytes);
#if defined(__x86_64__)
  static const bool hasAvx2 = __builtin_cpu_supports("avx2");
  if (hasAvx2) return FindByAvx2(bytes, from, end, wanted, pattern[0], pattern[kPatternBytes - 1]);
#endif
  return FindByMemchr(bytes, from, end, wanted);
}

}  // namespace platform
