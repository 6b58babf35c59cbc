// The format readers against their plain counterparts, side by side:
//  - the Word reader's Unicode text (1000 code units, all in the shipped
//    table) through the code-unit index, against the row-by-row search of
//    the table; both must give the same text;
//  - the LZH listing of a 64 MiB file in the page cache: its throughput,
//    and against a loop that reads the same file in 4000-byte blocks and
//    touches each block.
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "readers/code_table.h"
#include "readers/lzh_listing.h"
#include "readers/word_reader.h"
#include "state/panes.h"
#include "state/viewer_state.h"
#include "tests/bench/ratio.h"
#include "tests/support/headless_window.h"

using namespace testing_support;

namespace {

constexpr int kUnits = 1000;
constexpr size_t kArchiveBytes = 64u << 20;
constexpr int kBlockBytes = 4000;

bool checkFailed = false;  // a benchmark's output was not what it must be

// A window built in an empty folder: it loads the shipped table.
struct Window {
  TempDir dir;
  ScopedDrives drives{"C=" + dir.path()};
  HeadlessWindow window{dir.path()};
};
Window &TheWindow() {
  static Window window;
  return window;
}

// DocBuffer holds 1000 code units taken evenly from the whole table.
void FillUnitsFromTable() {
  int rows = 0;
  while (rows < kCodeTableRows && !UnicodeCodes[rows].empty()) rows++;
  for (int i = 0; i < kUnits; i++) {
    unsigned unit =
        std::stoul(std::string(UnicodeCodes[static_cast<long>(i) * (rows - 1) / (kUnits - 1)]), nullptr, 16);
    DocBuffer[2 * i] = unit & 0xFF;
    DocBuffer[2 * i + 1] = unit >> 8;
  }
}

// The code-unit conversion with the table searched row by row.
void ConvertCodeUnitLinear() {
  HexCode.clear();
  for (unsigned char nibble : {CodeHigh / 16, CodeHigh % 16, CodeLow / 16, CodeLow % 16}) {
    Nibble = nibble;
    NibbleToHexDigit();
    HexCode += HexDigit;
  }
  for (TableIndex = 0; TableIndex <= kLastSearchedRow; TableIndex++)
    if (UnicodeCodes[TableIndex] == HexCode) break;
  if (TableIndex > kLastSearchedRow) return;
  HexCode = SjisCodes[TableIndex];
  unsigned char bytes[2];
  for (int half = 0; half < 2; half++) {
    HexDigit = HexCode.substr(2 * half, 1);
    HexDigitToNibble();
    unsigned char held = Nibble * 16;
    HexDigit = HexCode.substr(2 * half + 1, 1);
    HexDigitToNibble();
    bytes[half] = held + Nibble;
  }
  CodeHigh = bytes[0];
  CodeLow = bytes[1];
}

// The Unicode road's text with the row-by-row search (units 0x20 to 0x7F
// and CR without high byte as the reader has them; none occur here).
std::string WordUnicodeLinear() {
  std::string output;
  for (int position = 0; position < 2 * kUnits; position += 2) {
    unsigned char low = DocBuffer[position], high = DocBuffer[position + 1];
    if (low == 0 && high == 0) break;
    if (high == 0) {
      if (low == 0x0D)
        output += "\r\n";
      else if (low >= 0x20 && low < 0x80)
        output += static_cast<char>(low);
      continue;
    }
    CodeLow = low;
    CodeHigh = high;
    ConvertCodeUnitLinear();
    output += static_cast<char>(CodeHigh);
    output += static_cast<char>(CodeLow);
  }
  return output.substr(0, output.find('\0'));
}

void BM_WordUnicodeIndexed(benchmark::State &state) {
  TheWindow();
  FillUnitsFromTable();
  std::string expected = WordUnicodeLinear();
  for (auto _ : state) {
    ClearTextPane();
    ShowWordUnicode();
    benchmark::DoNotOptimize(WorkText.data());
  }
  if (WorkText != expected || WorkText.size() != 2 * kUnits) {
    checkFailed = true;
    state.SkipWithError("the indexed and the row-by-row texts differ");
  }
}

void BM_WordUnicodeLinear(benchmark::State &state) {
  TheWindow();
  FillUnitsFromTable();
  for (auto _ : state) {
    ClearTextPane();
    WorkText = WordUnicodeLinear();
    AddToTextPane(WorkText);
    benchmark::DoNotOptimize(WorkText.data());
  }
}

// 64 MiB of random bytes with a member header every 64 KiB, read once so
// that it stands in the page cache.
struct Archive {
  Archive() {
    std::string bytes(kArchiveBytes, '\0');
    std::mt19937_64 random(64);
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
      uint64_t word = random();
      std::memcpy(&bytes[i], &word, 8);
    }
    for (size_t at = 1000; at + 40 < bytes.size(); at += 65536) {
      std::memcpy(&bytes[at], "-lh5-", 5);
      bytes[at + 19] = 8;
      std::memcpy(&bytes[at + 20], "FILE.TXT", 8);
    }
    path = TheWindow().dir.Write("big.lzh", bytes);
    ReadFile(path);
  }
  std::string path;
};
Archive &TheArchive() {
  static Archive archive;
  return archive;
}

void BM_ListLzhMembers(benchmark::State &state) {
  TheArchive();
  for (auto _ : state) {
    FilePath = "C:\\big.lzh";
    ClearTextPane();
    ListLzhMembers();
    benchmark::DoNotOptimize(TheWindow().window.Lines().size());
  }
  if (TheWindow().window.Lines().size() != 3 + kArchiveBytes / 65536 + 1) {
    checkFailed = true;
    state.SkipWithError("members missing from the listing");
  }
}

void BM_ReadBlocksLoop(benchmark::State &state) {
  const std::string &path = TheArchive().path;
  unsigned char block[kBlockBytes];
  for (auto _ : state) {
    FILE *file = std::fopen(path.c_str(), "rb");
    unsigned sum = 0;
    while (size_t got = std::fread(block, 1, sizeof block, file)) {
      benchmark::DoNotOptimize(block);
      sum += block[0] + block[got - 1];
    }
    std::fclose(file);
    benchmark::DoNotOptimize(sum);
  }
}

BENCHMARK(BM_WordUnicodeIndexed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WordUnicodeLinear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListLzhMembers)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_ReadBlocksLoop)->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace

// Prints each ratio measured in this run beside its target; 1 when one
// misses it.
int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto seconds = [&](const char *name) { return reporter.seconds.count(name) ? reporter.seconds[name] : 0.0; };
  int status = checkFailed ? 1 : 0;
  double indexed = seconds("BM_WordUnicodeIndexed"), linear = seconds("BM_WordUnicodeLinear");
  if (indexed > 0 && linear > 0) {
    double speedUp = linear / indexed;
    bool ok = speedUp >= 100;
    std::printf("ratio BM_WordUnicodeLinear / BM_WordUnicodeIndexed = %.1f (target >= 100, same text) %s\n", speedUp,
                ok ? "ok" : "UNDER");
    if (!ok) status = 1;
  }
  double listing = seconds("BM_ListLzhMembers"), loop = seconds("BM_ReadBlocksLoop");
  if (listing > 0 && loop > 0) {
    double ratio = listing / loop;
    bool ok = ratio <= 2;
    std::printf("ratio BM_ListLzhMembers / BM_ReadBlocksLoop = %.2f (target <= 2.00) %s\n", ratio, ok ? "ok" : "OVER");
    if (!ok) status = 1;
    double gigabytesPerSecond = kArchiveBytes / listing / 1e9;
    ok = gigabytesPerSecond >= 3;
    std::printf("throughput BM_ListLzhMembers = %.2f GB/s from the page cache (target >= 3.00) %s\n",
                gigabytesPerSecond, ok ? "ok" : "UNDER");
    if (!ok) status = 1;
  }
  benchmark::Shutdown();
  return status;
}
