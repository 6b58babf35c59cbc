// The one-line listing of a folder of 10,000 files of 1 KB, headless,
// against a plain loop that opens, reads 200 bytes from and closes each.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/bench/ratio.h"
#include "tests/test_support.h"
#include "viewer/views.h"

using namespace testing_support;

namespace {

constexpr int kFiles = 10000;

struct Folder {
  Folder() {
    std::string content(1024, 'x');
    for (int i = 0; i < kFiles; i++) dir.Write("f" + std::to_string(100000 + i) + ".txt", content);
  }
  TempDir dir;
};

Folder &TheFolder() {
  static Folder folder;
  return folder;
}

void BM_OneLineListing(benchmark::State &state) {
  Folder &folder = TheFolder();
  ScopedDrives drives("C=" + folder.dir.path());
  HeadlessWindow window(folder.dir.path());
  for (auto _ : state) {
    ShowFolderLines();
    benchmark::DoNotOptimize(window.Lines().size());
  }
}

void BM_PlainLoop(benchmark::State &state) {
  Folder &folder = TheFolder();
  char buffer[200];
  for (auto _ : state) {
    for (int i = 0; i < kFiles; i++) {
      std::string path = folder.dir.path() + "/f" + std::to_string(100000 + i) + ".txt";
      FILE *f = std::fopen(path.c_str(), "rb");
      benchmark::DoNotOptimize(std::fread(buffer, 1, sizeof buffer, f));
      std::fclose(f);
    }
  }
}

BENCHMARK(BM_OneLineListing)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char **argv) {
  return bench::RunAndReport(argc, argv, {{"BM_OneLineListing", "BM_PlainLoop", 1.5}});
}
