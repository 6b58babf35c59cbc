// The LZH listing's search for "lh5-" (AVX2 where the processor has it)
// against glibc's memchr for the "l" then a compare of the four bytes,
// glibc's memmem and a plain byte loop, over 64 MiB of random bytes, an
// archive of 10,000 small lh5 members made by jlha, and the corpus's
// archives. Each input is copied into a window of 128 KiB at a time, as
// the listing reads it, and every match in the window is found, one call a
// match; the finding alone is timed, the window in the cache. Every
// candidate must find what the plain loop finds; a difference fails the
// run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/text/byte_search.h"
#include "platform/text/encoding.h"
#include "readers/lzh_listing.h"
#include "state/panes.h"
#include "state/viewer_state.h"
#include "tests/bench/ratio.h"
#include "tests/support/headless_window.h"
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

struct Matches {
  long count = 0, placeSum = 0;
  bool operator==(const Matches &) const = default;
};

// Copies the input into the window a window at a time, as the listing reads
// it, and finds every match there; returns the seconds the finding took.
double ScanInWindows(const std::string &input, Finder find, unsigned char *window, Matches &m) {
  using Clock = std::chrono::steady_clock;
  Clock::duration searching{};
  m = {};
  for (size_t from = 0; from < input.size(); from += kWindowBytes) {
    int filled = static_cast<int>(std::min<size_t>(kWindowBytes, input.size() - from));
    std::memcpy(window, input.data() + from, filled);
    benchmark::ClobberMemory();
    Clock::time_point start = Clock::now();
    for (int at = find(window, 0, filled); at >= 0; at = find(window, at + 1, filled)) {
      m.count++;
      m.placeSum += at;
    }
    searching += Clock::now() - start;
  }
  return std::chrono::duration<double>(searching).count();
}

Matches MatchesOf(const std::string &input, Finder find) {
  static unsigned char window[kWindowBytes];
  Matches m;
  ScanInWindows(input, find, window, m);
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
  for (const char *name :
       {"chardet_SHIFT_JIS__ude_1_rashomon_CR.txt", "chardet_SHIFT_JIS__ude_2_appwizard_readme_LF.txt",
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
// text, packed by jlha with level-0 headers and lh5; empty without jlha,
// or where the listing does not show the 10,000 members.
std::string MembersArchive(const std::string &text) {
  constexpr int kMembers = 10000;
  TempDir dir;
  fs::create_directory(dir / "m");
  for (int i = 0; i < kMembers; i++)
    dir.Write("m/f" + std::to_string(1000000 + i) + ".txt", text.substr((i * 4099) % (text.size() - 1024), 1024));
  std::string command = "cd '" + dir.path() + "/m' && jlha c0q ../members.lzh f*.txt >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return "";
  ScopedDrives drives("C=" + dir.path());
  HeadlessWindow window(dir.path());
  FilePath = "C:\\members.lzh";
  ClearTextPane();
  ListLzhMembers();
  long listed = std::count_if(window.Lines().begin(), window.Lines().end(),
                              [](const std::string &line) { return line.starts_with("    f"); });
  if (listed != kMembers) return "";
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

// The listing's own search.
int FindListing(const unsigned char *bytes, int from, int end) {
  return platform::FindFourBytes(bytes, from, end, "lh5-");
}

struct NamedFinder {
  const char *name;
  Finder find;
};
const NamedFinder kFinders[] = {
    {"Listing", FindListing}, {"Memchr", FindMemchr}, {"Memmem", FindMemmem}, {"Plain", FindPlain}};

// Times the finding alone, not the copies into the window.
void BM_Find(benchmark::State &state, const Archive *archive, Finder find) {
  static unsigned char window[kWindowBytes];
  Matches m;
  for (auto _ : state) state.SetIterationTime(ScanInWindows(archive->bytes, find, window, m));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * archive->bytes.size()));
  if (!(m == MatchesOf(archive->bytes, FindPlain))) {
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
  if (members.empty())
    Fail("no archive of 10,000 members listed: jlha missing (scripts/install-deps.sh --bench) or the listing short");
  else
    archives.push_back({"members", members});
  std::string corpus = CorpusArchives();
  if (!corpus.empty()) archives.push_back({"corpus", corpus});
  for (const Archive &archive : archives)
    std::printf("%s: %.1f MiB, %ld places of lh5-\n", archive.name.c_str(), archive.bytes.size() / 1048576.0,
                MatchesOf(archive.bytes, FindPlain).count);

  for (const Archive &archive : archives)
    for (const NamedFinder &f : kFinders)
      benchmark::RegisterBenchmark(("Find" + std::string(f.name) + "_" + archive.name).c_str(), BM_Find, &archive,
                                   f.find)
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime()
          ->MinTime(0.5);
  benchmark::Initialize(&argc, argv);
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto seconds = [&](const std::string &name) { return reporter.seconds.count(name) ? reporter.seconds[name] : 0.0; };

  // The listing's search against each of the others; where the processor
  // has no AVX2 the listing's search is memchr's, not set beside itself.
#if defined(__x86_64__)
  const bool avx2 = __builtin_cpu_supports("avx2");
#else
  const bool avx2 = false;
#endif
  if (!avx2) std::printf("no AVX2 here: the listing searches with memchr, not compared with itself\n");
  int status = checkFailed ? 1 : 0;
  for (const Archive &archive : archives) {
    const std::string &input = archive.name;
    double listing = seconds("FindListing_" + input);
    if (listing <= 0) continue;
    // Packed data and random bytes have an "l" every 256 bytes; the
    // corpus's archives hold much text, where AVX2 only has to keep up.
    const double againstMemchr = input == "corpus" ? 1.2 : 0.5;
    const std::pair<std::string, double> others[] = {{"Memchr", againstMemchr}, {"Memmem", 0.7}, {"Plain", 0.7}};
    for (const auto &[other, target] : others) {
      double theirs = seconds("Find" + other + "_" + input);
      if (theirs <= 0 || (other == "Memchr" && !avx2)) continue;
      double ratio = listing / theirs;
      bool ok = ratio <= target;
      std::printf("ratio FindListing_%s / Find%s_%s = %.2f (target <= %.2f) %s\n", input.c_str(), other.c_str(),
                  input.c_str(), ratio, target, ok ? "ok" : "OVER");
      if (!ok) status = 1;
    }
  }
  benchmark::Shutdown();
  return status;
}
