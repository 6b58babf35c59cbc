// The LZH listing's search for "lh5-": the vector scans (AVX2, SSE2)
// against a plain byte loop, glibc's memmem, and glibc's memchr for the "l"
// then a compare of the four bytes; over 64 MiB of random bytes, an archive
// of 10,000 small lh5 members made by jlha, and the corpus's archives. Each
// input is copied into a window of 128 KiB at a time, as the listing reads
// it, and every match in the window is found, one call a match. Every
// candidate must find what the plain loop finds; a difference fails the
// run.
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

#include "platform/encoding.h"
#include "tests/bench/ratio.h"
#include "tests/support/test_support.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

bool checkFailed = false;  // a candidate found other places than the plain loop, or an input is missing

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

  std::vector<bench::Pair> pairs;
  for (const Archive &archive : archives) {
    for (const NamedFinder &f : kFinders)
      benchmark::RegisterBenchmark(("Find" + std::string(f.name) + "_" + archive.name).c_str(), BM_Find, &archive, f.find)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.5);
  }
  for (const Archive &archive : archives)
    for (const char *name : {"Plain", "Memchr", "Memmem", "Sse2"})
      pairs.push_back({"Find" + std::string(name) + "_" + archive.name, "FindAvx2_" + archive.name, 100});
  int status = bench::RunAndReport(argc, argv, pairs);
  return status | (checkFailed ? 1 : 0);
}
