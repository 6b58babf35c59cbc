// The hand-written scanners of the LZH listing and the byte cleaner, each
// against glibc or a plain walk, on the same inputs in one run:
//  - the search for "lh5-": the vector scans (AVX2, SSE2), a plain byte
//    loop, glibc's memmem, and glibc's memchr for the "l" then a compare of
//    the four bytes; over 64 MiB of random bytes, an archive of 10,000
//    small lh5 members made by jlha, and the corpus's archives. Each input
//    is copied into a window of 128 KiB at a time, as the listing reads it,
//    and every match in the window is found, one call a match;
//  - the byte cleaner: the walk on bit masks against the walk one byte at a
//    time by the rule table in order, over windows of 200 bytes (head-line
//    rules) and 2000 bytes (preview rules) of Shift-JIS text, ASCII text, a
//    program and random bytes, each window at another place of its input.
// Every candidate must give what the plain one gives; a difference fails
// the run. The ratios are printed as the plain or glibc side against the
// hand-written one.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <immintrin.h>

#include "platform/cp932.h"
#include "platform/encoding.h"
#include "tests/bench/ratio.h"
#include "tests/support/test_support.h"
#include "views/byte_cleaner.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

bool checkFailed = false;  // a candidate gave other bytes than the plain walk

void Fail(const std::string &why) {
  std::fprintf(stderr, "scanners_bench: %s\n", why.c_str());
  checkFailed = true;
}

std::string RandomBytes(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::mt19937_64 random(seed);
  for (size_t i = 0; i + 8 <= size; i += 8) {
    uint64_t word = random();
    std::memcpy(&bytes[i], &word, 8);
  }
  return bytes;
}

// --- The search for "lh5-" -------------------------------------------------

constexpr char kMethod[] = "lh5-";
constexpr int kMethodBytes = 4;
constexpr int kWindowBytes = 128 << 10;

// The first "lh5-" that lies wholly in bytes[from, end), or -1.
using Finder = int (*)(const unsigned char *bytes, int from, int end);

bool IsMethodAt(const unsigned char *bytes) { return std::memcmp(bytes, kMethod, kMethodBytes) == 0; }

int FindPlain(const unsigned char *bytes, int from, int end) {
  for (int p = from; p + kMethodBytes <= end; p++)
    if (bytes[p] == kMethod[0] && IsMethodAt(bytes + p)) return p;
  return -1;
}

int FindMemmem(const unsigned char *bytes, int from, int end) {
  if (end - from < kMethodBytes) return -1;
  const void *at = memmem(bytes + from, end - from, kMethod, kMethodBytes);
  return at ? static_cast<int>(static_cast<const unsigned char *>(at) - bytes) : -1;
}

int FindMemchr(const unsigned char *bytes, int from, int end) {
  const unsigned char *p = bytes + from, *last = bytes + end - kMethodBytes;  // the last place one fits
  for (; p <= last; p++) {
    p = static_cast<const unsigned char *>(std::memchr(p, kMethod[0], last - p + 1));
    if (!p) return -1;
    if (IsMethodAt(p)) return static_cast<int>(p - bytes);
  }
  return -1;
}

// The vector scans: 64 places a step, each place whose byte is "l" and
// whose fourth byte is "-" compared in full; the places left, fewer than
// 64, by the plain loop.
__attribute__((target("avx2"))) uint64_t Avx2Marks(const unsigned char *bytes, int at) {
  const __m256i first = _mm256_set1_epi8(kMethod[0]), last = _mm256_set1_epi8(kMethod[kMethodBytes - 1]);
  __m256i starts = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes + at));
  __m256i ends = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes + at + kMethodBytes - 1));
  return static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(starts, first), _mm256_cmpeq_epi8(ends, last))));
}

__attribute__((target("avx2"))) int FindAvx2(const unsigned char *bytes, int from, int end) {
  int position = from;
  for (; position + 64 + kMethodBytes - 1 <= end; position += 64) {
    uint64_t candidates = Avx2Marks(bytes, position) | Avx2Marks(bytes, position + 32) << 32;
    for (; candidates; candidates &= candidates - 1) {
      int at = position + __builtin_ctzll(candidates);
      if (IsMethodAt(bytes + at)) return at;
    }
  }
  return FindPlain(bytes, position, end);
}

int FindSse2(const unsigned char *bytes, int from, int end) {
  const __m128i first = _mm_set1_epi8(kMethod[0]), last = _mm_set1_epi8(kMethod[kMethodBytes - 1]);
  auto marks = [&](int at) {
    __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + at));
    __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + at + kMethodBytes - 1));
    return static_cast<uint64_t>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
  };
  int position = from;
  for (; position + 64 + kMethodBytes - 1 <= end; position += 64) {
    uint64_t candidates =
        marks(position) | marks(position + 16) << 16 | marks(position + 32) << 32 | marks(position + 48) << 48;
    for (; candidates; candidates &= candidates - 1) {
      int at = position + __builtin_ctzll(candidates);
      if (IsMethodAt(bytes + at)) return at;
    }
  }
  return FindPlain(bytes, position, end);
}

struct Matches {
  long count = 0, placeSum = 0;
  bool operator==(const Matches &) const = default;
};

// Copies the input into the window a window at a time and finds every
// match there; `find` null only copies.
Matches ScanInWindows(const std::string &input, Finder find, unsigned char *window) {
  Matches m;
  for (size_t from = 0; from < input.size(); from += kWindowBytes) {
    int filled = static_cast<int>(std::min<size_t>(kWindowBytes, input.size() - from));
    std::memcpy(window, input.data() + from, filled);
    benchmark::ClobberMemory();
    if (!find) continue;
    for (int at = find(window, 0, filled); at >= 0; at = find(window, at + 1, filled)) {
      m.count++;
      m.placeSum += at;
    }
  }
  return m;
}

struct Archive {
  std::string name, bytes;
};

// 10,000 files of 1 KB of Shift-JIS text, each from another place of the
// text, packed by jlha with level-0 headers and lh5; empty without jlha.
std::string MembersArchive(const std::string &text) {
  TempDir dir;
  fs::create_directory(dir / "m");
  for (int i = 0; i < 10000; i++)
    dir.Write("m/f" + std::to_string(1000000 + i) + ".txt", text.substr((i * 4099) % (text.size() - 1024), 1024));
  std::string command = "cd '" + dir.path() + "/m' && jlha c0q ../members.lzh f*.txt >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return "";
  return ReadFile(dir / "members.lzh");
}

// Every archive of the corpus, one after another.
std::string CorpusArchives() {
  const std::string corpus = PERAMIRU_CORPUS "/lzh";
  std::string all;
  if (!fs::is_directory(corpus)) return all;
  std::vector<fs::path> paths;
  for (const auto &entry : fs::recursive_directory_iterator(corpus))
    if (entry.path().extension() == ".lzh") paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  for (const fs::path &path : paths) all += ReadFile(path.string());
  return all;
}

struct NamedFinder {
  const char *name;
  Finder find;
};
const NamedFinder kFinders[] = {{"Plain", FindPlain}, {"Memchr", FindMemchr}, {"Memmem", FindMemmem},
                                {"Sse2", FindSse2},   {"Avx2", FindAvx2},     {"CopyOnly", nullptr}};

void BM_Find(benchmark::State &state, const Archive *archive, Finder find) {
  static unsigned char window[kWindowBytes];
  Matches m;
  for (auto _ : state) {
    m = ScanInWindows(archive->bytes, find, window);
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * archive->bytes.size()));
  if (find && !(m == ScanInWindows(archive->bytes, FindPlain, window))) {
    Fail("a search for lh5- over " + archive->name + " found other places than the plain loop");
    state.SkipWithError("other matches than the plain loop");
  }
}

// --- The byte cleaner --------------------------------------------------------

using cp932::IsLeadByte, cp932::IsTrailByte, cp932::kCR, cp932::kLF;

// The walk one byte at a time, one branch a rule in the table's order.
void CleanPlain(unsigned char *buf, int n, bool headLine) {
  for (int p = 0; p <= n - 2;) {
    unsigned char b = buf[p], next = buf[p + 1];
    if (b == kCR && next == kLF) {  // 1
      if (headLine) buf[p] = buf[p + 1] = '/';
      p += 2;
    } else if (b == kLF && next == kCR) {  // 2
      if (headLine) buf[p] = buf[p + 1] = '/';
      p += 2;
    } else if (b <= 0x1F) {  // 3
      buf[p++] = '.';
    } else if (b <= 0x7F) {  // 4
      p++;
    } else if (b == 0x80) {  // 5
      buf[p++] = '.';
    } else if (IsLeadByte(b) && IsTrailByte(next)) {  // 6
      p += 2;
    } else if (IsLeadByte(b)) {  // 7
      buf[p++] = '.';
    } else if (b == 0xA0) {  // 8
      if (!headLine) buf[p] = '.';
      p++;
    } else if (b <= 0xDF) {  // 9
      p++;
    } else {  // 10: FD to FF
      buf[p++] = '.';
    }
  }
  buf[n - 1] = '.';
  buf[n] = '*';
}

// The walk on bit masks, a bit a position and 64 positions a word, so that
// its branches do not depend on the bytes: which positions form a pair
// (a lead byte before a trail byte, CR LF, LF CR), which of them the walk
// stands on (every other one within a run of pairs, from the run's first),
// and which of those it writes "." or "/" at. It reads whole words, one
// past the window.
struct ByteRange {
  unsigned char low, high;
};
constexpr ByteRange kAscii{0x20, 0x7F}, kKana{0xA1, 0xDF}, kLeadLow{0x81, 0x9F}, kLeadHigh{0xE0, 0xFC},
    kTrail{0x40, 0xFC};

struct Classes {
  uint64_t kept = 0, lead = 0, trail = 0, cr = 0, lf = 0;
};

__m128i InRange(__m128i x, ByteRange range) {
  __m128i above = _mm_sub_epi8(x, _mm_set1_epi8(static_cast<char>(range.low)));
  __m128i over = _mm_subs_epu8(above, _mm_set1_epi8(static_cast<char>(range.high - range.low)));
  return _mm_cmpeq_epi8(over, _mm_setzero_si128());
}
uint64_t Bits(__m128i marks, int at) { return uint64_t{static_cast<unsigned>(_mm_movemask_epi8(marks))} << at; }

Classes Classify(const unsigned char *bytes, bool headLine) {
  Classes c;
  const __m128i a0 = _mm_set1_epi8(static_cast<char>(headLine ? 0xA0 : kAscii.low));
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

constexpr uint64_t kEvenPositions = 0x5555555555555555u;

uint64_t SecondBytes(uint64_t two) {
  uint64_t firsts = two & ~(two << 1);
  uint64_t evenRuns = two & ~(two + (firsts & kEvenPositions));
  uint64_t oddRuns = two & ~evenRuns;
  return ((evenRuns << 1) & ~kEvenPositions) | ((oddRuns << 1) & kEvenPositions);
}

constexpr int RoomFor(int n) { return ((n + 63) / 64 + 1) * 64; }

void CleanBitMask(unsigned char *buf, int n, bool headLine) {
  const int words = (n + 63) / 64;
  Classes here = Classify(buf, headLine);
  uint64_t reachedAsSecond = 0, slashCarried = 0;
  for (int word = 0; word < words; word++) {
    const Classes next = Classify(buf + 64 * (word + 1), headLine);
    const int base = 64 * word, last = n - 2 - base;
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

// The system's own preview cleaning, as the single-file view calls it.
void CleanPreviewOfTheViewer(unsigned char *buf, int n, bool) {
  CleanPreviewBlock(*reinterpret_cast<unsigned char(*)[kPreviewBufferBytes]>(buf));
  (void)n;
}

using Cleaner = void (*)(unsigned char *buf, int n, bool headLine);

// Windows of one input, each at another place of it, as files' first bytes.
struct Windows {
  std::string name;
  int bytes;  // 200: head-line rules; 2000: preview rules
  std::vector<std::string> windows;
};

constexpr int kWindowsPerInput = 1024;

Windows WindowsOf(const std::string &name, const std::string &input, int bytes) {
  Windows w{name, bytes, {}};
  const size_t places = input.size() - bytes;
  for (int i = 0; i < kWindowsPerInput; i++) w.windows.push_back(input.substr((i * 7919ul) % places, bytes));
  return w;
}

// Cleans every window in a zeroed buffer of the preview's size; returns
// the cleaned windows one after another.
std::string CleanAll(const Windows &w, Cleaner clean, bool keep) {
  static unsigned char buffer[kPreviewBufferBytes];
  std::string out;
  for (const std::string &window : w.windows) {
    std::memset(buffer, 0, RoomFor(kPreviewBytes));
    std::memcpy(buffer, window.data(), w.bytes);
    clean(buffer, w.bytes, w.bytes == kHeadLineBytes);
    benchmark::DoNotOptimize(buffer);
    if (keep) out.append(reinterpret_cast<const char *>(buffer), w.bytes + 1);
  }
  return out;
}

void BM_Clean(benchmark::State &state, const Windows *w, Cleaner clean) {
  for (auto _ : state) CleanAll(*w, clean, false);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * w->windows.size()));
  if (CleanAll(*w, clean, true) != CleanAll(*w, CleanPlain, true)) {
    Fail("a cleaning of " + w->name + " gave other bytes than the plain walk");
    state.SkipWithError("other bytes than the plain walk");
  }
}

// Shift-JIS text: the corpus's Shift-JIS texts, or else the benchmarks' own
// sample in code page 932 with CR LF line ends, repeated.
std::string ShiftJisText() {
  std::string text;
  const std::string corpus = PERAMIRU_CORPUS "/sjis";
  for (const char *name : {"chardet_SHIFT_JIS__ude_1_rashomon_CR.txt", "chardet_SHIFT_JIS__ude_2_appwizard_readme_LF.txt",
                           "chardet_SHIFT_JIS__ude_4_catechism_LF.txt", "chardet_CP932_www2.chuo-u.ac.jp-suishin.html.txt"})
    if (fs::exists(corpus + "/" + name)) text += ReadFile(corpus + "/" + name);
  if (text.size() >= 64 << 10) return text;
  std::string sample, lines;
  if (!platform::Utf8ToCp932Exact(ReadFile(PERAMIRU_FIXTURES "/bench/japanese.txt"), sample)) std::abort();
  for (char c : sample) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  while (text.size() < 64 << 10) text += lines;
  return text;
}

// ASCII text: a licence text every Debian system has.
std::string AsciiText() {
  std::string text = ReadFile("/usr/share/common-licenses/GPL-3");
  if (text.size() < 4000) std::abort();
  return text;
}

}  // namespace

int main(int argc, char **argv) {
  static std::vector<Archive> archives;
  const std::string sjis = ShiftJisText();
  archives.push_back({"random", RandomBytes(64u << 20, 64)});
  std::string members = MembersArchive(sjis);
  if (members.empty()) Fail("jlha could not make the archive of 10,000 members: run scripts/install-deps.sh --bench");
  else archives.push_back({"members", members});
  std::string corpus = CorpusArchives();
  if (!corpus.empty()) archives.push_back({"corpus", corpus});
  for (const Archive &archive : archives) {
    unsigned char *window = new unsigned char[kWindowBytes];
    std::printf("%s: %.1f MiB, %ld places of lh5-\n", archive.name.c_str(), archive.bytes.size() / 1048576.0,
                ScanInWindows(archive.bytes, FindPlain, window).count);
    delete[] window;
  }

  static std::vector<Windows> inputs;
  const std::string program = ReadFile("/proc/self/exe"), random = RandomBytes(1 << 20, 2000);
  for (int bytes : {kHeadLineBytes, kPreviewBytes}) {
    inputs.push_back(WindowsOf("sjis", sjis, bytes));
    inputs.push_back(WindowsOf("ascii", AsciiText(), bytes));
    inputs.push_back(WindowsOf("program", program, bytes));
    inputs.push_back(WindowsOf("random", random, bytes));
  }

  std::vector<bench::Pair> pairs;
  for (const Archive &archive : archives) {
    for (const NamedFinder &f : kFinders)
      benchmark::RegisterBenchmark(("Find" + std::string(f.name) + "_" + archive.name).c_str(), BM_Find, &archive, f.find)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.5);
  }
  for (const Windows &w : inputs) {
    std::string suffix = "_" + w.name + "_" + std::to_string(w.bytes);
    benchmark::RegisterBenchmark(("CleanPlain" + suffix).c_str(), BM_Clean, &w, CleanPlain)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("CleanBitMask" + suffix).c_str(), BM_Clean, &w, CleanBitMask)
        ->Unit(benchmark::kMicrosecond);
    if (w.bytes == kPreviewBytes)
      benchmark::RegisterBenchmark(("CleanPreviewBlock" + suffix).c_str(), BM_Clean, &w, CleanPreviewOfTheViewer)
          ->Unit(benchmark::kMicrosecond);
    pairs.push_back({"CleanPlain" + suffix, "CleanBitMask" + suffix, 100});
  }
  for (const Archive &archive : archives)
    for (const char *name : {"Plain", "Memchr", "Memmem", "Sse2"})
      pairs.push_back({"Find" + std::string(name) + "_" + archive.name, "FindAvx2_" + archive.name, 100});
  int status = bench::RunAndReport(argc, argv, pairs);
  return status | (checkFailed ? 1 : 0);
}
