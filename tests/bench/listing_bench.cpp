// The one-line listing, run by the menu command headless, against a plain
// loop that opens, reads 200 bytes from and closes each of the same files:
// a folder of 10,000 files of 1 KB and one of 100,000 files of 300 bytes.
// For the big folder, also the listing's peak memory against the pane's text.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "tests/bench/ratio.h"
#include "tests/bench/window_probes.h"
#include "tests/support/headless_window.h"

using namespace testing_support;
using bench::StatusBytes;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

std::string Name(int i) { return "f" + std::to_string(1000000 + i) + ".txt"; }

// A folder of `files` files of `bytes` bytes each, made once a run.
struct Folder {
  Folder(int files, int bytes) : files(files) {
    std::string content(bytes, 'x');
    for (int i = 0; i < files; i++) {
      int fd = open((dir / Name(i)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) std::abort();
      close(fd);
    }
  }
  int files;
  TempDir dir;
};

Folder &FolderOf(int files, int bytes) {
  static std::map<int, std::unique_ptr<Folder>> folders;
  auto &folder = folders[files];
  if (!folder) folder = std::make_unique<Folder>(files, bytes);
  return *folder;
}

void Listing(benchmark::State &state, Folder &folder) {
  ScopedDrives drives("C=" + folder.dir.path());
  HeadlessWindow window(folder.dir.path());
  for (auto _ : state) {
    window.form()->KL1->Click();
    benchmark::DoNotOptimize(window.Lines().size());
  }
  if (window.Lines().size() != static_cast<size_t>(folder.files) + 1) state.SkipWithError("the listing lacks lines");
}

void PlainLoop(benchmark::State &state, Folder &folder) {
  char buffer[200];
  for (auto _ : state) {
    for (int i = 0; i < folder.files; i++) {
      std::string path = folder.dir.path() + "/" + Name(i);
      FILE *f = std::fopen(path.c_str(), "rb");
      benchmark::DoNotOptimize(std::fread(buffer, 1, sizeof buffer, f));
      std::fclose(f);
    }
  }
}

// Lets the peak resident size start again from the present one.
bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

// The peak resident growth of building the window in the folder and
// listing it once, against three times the pane's text plus 50 MB.
int ReportPeakMemory(Folder &folder) {
  ScopedDrives drives("C=" + folder.dir.path());
  double before = StatusBytes("VmRSS:");
  if (!ResetPeak()) {
    std::printf("peak memory: cannot reset the peak resident size here, not measured\n");
    return 0;
  }
  double text, listingPeak, wholePeak;
  {
    HeadlessWindow window(folder.dir.path());
    double built = StatusBytes("VmRSS:");
    ResetPeak();
    window.form()->KL1->Click();
    listingPeak = StatusBytes("VmHWM:") - built;
    wholePeak = StatusBytes("VmHWM:") - before;
    text = static_cast<double>(window.form()->Memo1->Text().size());
  }
  double limit = 3 * text + 50 * kMiB;
  bool ok = wholePeak <= limit;
  std::printf(
      "peak memory of the listing of %d files: %.1f MiB (the list and the window: %.1f MiB more), "
      "pane text %.1f MiB, target <= %.1f MiB %s\n",
      folder.files, listingPeak / kMiB, (wholePeak - listingPeak) / kMiB, text / kMiB, limit / kMiB,
      ok ? "ok" : "OVER");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  Folder &small = FolderOf(10000, 1024), &big = FolderOf(100000, 300);
  int memory = ReportPeakMemory(big);
  benchmark::RegisterBenchmark("Listing10k", Listing, std::ref(small))->Unit(benchmark::kMillisecond)->MinTime(2);
  benchmark::RegisterBenchmark("PlainLoop10k", PlainLoop, std::ref(small))->Unit(benchmark::kMillisecond)->MinTime(2);
  benchmark::RegisterBenchmark("Listing100k", Listing, std::ref(big))->Unit(benchmark::kMillisecond)->MinTime(2);
  benchmark::RegisterBenchmark("PlainLoop100k", PlainLoop, std::ref(big))->Unit(benchmark::kMillisecond)->MinTime(2);
  int ratios =
      bench::RunAndReport(argc, argv, {{"Listing10k", "PlainLoop10k", 1.5}, {"Listing100k", "PlainLoop100k", 1.5}});
  return memory | ratios;
}
