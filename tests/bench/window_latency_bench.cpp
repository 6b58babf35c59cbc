// From the user's choice in the window to the new text painted in its pane,
// under Qt's offscreen platform: a row chosen in the file list's own Qt list
// widget, or the one-line listing's menu command triggered, until the text
// box's viewport has been painted with what the view wrote. Each against
// Qt's own QPlainTextEdit given the same text by one setPlainText and
// repainted; the listing against what a program without the viewer's work
// would do for it: a plain loop that opens each file of the folder, reads
// 200 bytes and closes it, then that setPlainText. The views: a Japanese
// text file, a Word document of the D0 CF kind, an LZH archive of 1,000
// members, and the listing of the folder of 1,000 files that holds them.
//
// Each iteration samples the view and then its baseline. Every sample is
// kept: printed are the median and the 95th percentile of each, the 95th
// percentile of the single views against 5 ms and the ratio of each view's
// median to its baseline's against 1.3, the listing's against 1.0.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QListView>
#include <QPlainTextEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/window_texts.h"
#include "platform/qt/form_window.h"
#include "platform/text/encoding.h"
#include "tests/bench/window_probes.h"
#include "tests/support/headless_window.h"

using namespace testing_support;
using bench::Cp932, bench::PaintCounter, bench::Percentile, bench::WaitForPaint;

namespace {

constexpr int kFolderFiles = 1000;
constexpr int kArchiveMembers = 1000;
constexpr double kSingleViewP95 = 5e-3;  // seconds
constexpr double kBaselineRatio = 1.3;
constexpr int kPaintWaitMs = 5000;

bool checkFailed = false;

// The shipped Japanese sample (UTF-8, LF line ends).
std::string SampleUtf8() { return ReadFile(PERAMIRU_SOURCE_DIR "/tests/fixtures/bench/japanese.txt"); }

// The sample in code page 932 with CR LF line ends, repeated to `bytes`.
std::string TextFile(size_t bytes) {
  std::string line, text, sample = Cp932(SampleUtf8());
  for (char c : sample) line += c == '\n' ? std::string("\r\n") : std::string(1, c);
  while (text.size() < bytes) text += line;
  return text.substr(0, bytes);
}

// A Word document of the D0 CF kind that takes the Unicode road: a control
// byte at 1280, from 1536 the sample as 1,000 UTF-16LE code units.
std::string WordFile() {
  std::string file(4000, '\0');
  file[0] = '\xD0', file[1] = '\xCF';
  file[1280] = '\x05';
  std::u16string units, sample = QString::fromStdString(SampleUtf8()).toStdU16String();
  while (units.size() < 1000)
    for (char16_t unit : sample) units += unit == u'\n' ? u'\r' : unit;
  for (size_t i = 0; i < 1000; i++) {
    file[1536 + 2 * i] = static_cast<char>(units[i] & 0xFF);
    file[1536 + 2 * i + 1] = static_cast<char>(units[i] >> 8);
  }
  return file;
}

// An archive of level-0 lh5 member headers, each followed by its packed
// bytes: header size, checksum of the header from its method id on, method,
// packed and original sizes, time, attribute, level, name, CRC.
std::string LzhFile(int members) {
  std::string archive;
  for (int i = 0; i < members; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "MEMBER%04d.TXT", i);
    std::string packed(40 + i % 23, static_cast<char>(0x5A + i % 7));
    auto le32 = [](uint32_t v) {
      return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                         static_cast<char>(v >> 24)};
    };
    std::string header = "-lh5-" + le32(static_cast<uint32_t>(packed.size())) + le32(1000 + i) + le32(0x5A21B2C3);
    header += '\x20';
    header += '\0';
    header += static_cast<char>(std::strlen(name));
    header += name;
    header += std::string("\x34\x12", 2);
    unsigned sum = 0;
    for (unsigned char c : header) sum += c;
    archive += static_cast<char>(header.size());
    archive += static_cast<char>(sum & 0xFF);
    archive += header + packed;
  }
  return archive;
}

QString Decode(const std::string &cp932) { return QString::fromStdString(platform::Cp932ToUtf8(cp932)); }

// The folder, the main window over it, shown offscreen, and Qt's own box in
// a window of its own, alike in every setting.
struct Setup : bench::ShownWindow {
  Setup() {
    dir.Write("0.txt", "zero\r\n");
    dir.Write("1.txt", "one\r\n");
    dir.Write("a.txt", TextFile(3000));
    dir.Write("b.doc", WordFile());
    dir.Write("c.lzh", LzhFile(kArchiveMembers));
    std::string filler = TextFile(1024);
    for (int i = 5; i < kFolderFiles; i++) dir.Write("f" + std::to_string(1000000 + i) + ".txt", filler);

    Show(dir.path());
    listing = window->findChild<QAction *>("KL1");
    if (!listing) std::abort();
    QApplication::processEvents();
  }
  ~Setup() { Close(); }

  int Row(const char *name) const {
    auto found = files->model()->match(files->model()->index(0, 0), Qt::DisplayRole, QString::fromLatin1(name), -1,
                                       Qt::MatchExactly);
    if (found.size() != 1) std::abort();
    return found.front().row();
  }

  void SetCurrentRow(int row) { files->setCurrentIndex(files->model()->index(row, 0)); }

  // Shows a small file, so that the next view replaces the pane's text.
  void ShowOther() {
    int row = Row("0.txt");
    if (files->currentIndex().row() == row) row = Row("1.txt");
    int before = memoPaints->paints;
    SetCurrentRow(row);
    if (!WaitForPaint(memoPaints, before, kPaintWaitMs)) checkFailed = true;
  }

  TempDir dir;
  ScopedDrives drives{"C=" + dir.path()};
  QAction *listing;
};

// Made on first use, ended by main while the application still runs.
std::unique_ptr<Setup> setup;
Setup &Get() {
  if (!setup) setup = std::make_unique<Setup>();
  return *setup;
}

// The samples of each benchmark's last run, in seconds.
std::map<std::string, std::vector<double>> samples;

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// What the text box must hold for the pane's lines: each line and a break.
QString PaneText(const std::vector<std::string> &lines) {
  QString text;
  for (const std::string &line : lines) text += Decode(line) + u'\n';
  return text;
}

struct Case {
  const char *view, *baseline;
  const char *file;  // a single-file view, held to the 5 ms 95th percentile; null for the listing
  double target;     // the ratio of the view's median to its baseline's, at most
};
const Case kCases[] = {
    {"TextView", "TextSetPlainText", "a.txt", kBaselineRatio},
    {"WordView", "WordSetPlainText", "b.doc", kBaselineRatio},
    {"LzhView", "LzhSetPlainText", "c.lzh", kBaselineRatio},
    // No slower than a program that reads the heads and shows them plainly.
    {"ListingView", "ListingPlainLoopAndSetPlainText", nullptr, 1.0},
};

// Chooses the view in the window: the file's row in the list (found
// beforehand: the search is the benchmark's, not the viewer's), or the
// listing's menu command.
void Choose(Setup &s, const Case &c, int row) {
  if (c.file)
    s.SetCurrentRow(row);
  else
    s.listing->trigger();
}

// Whether the pane's lines are the view's: a file's path and more lines, or
// the listing's header and a line a file.
bool Shows(const Case &c, const std::vector<std::string> &lines) {
  if (c.file) return lines.size() > 2 && lines[0] == std::string("C:\\") + c.file;
  return lines.size() == kFolderFiles + 1;
}

// One sample of the view: from the choice to the pane painted, after a
// small file was shown; negative when the pane was not painted.
double ViewSample(Setup &s, const Case &c) {
  s.ShowOther();
  const int row = c.file ? s.Row(c.file) : -1;
  int before = s.memoPaints->paints;
  Clock::time_point start = Clock::now();
  Choose(s, c, row);
  bool painted = WaitForPaint(s.memoPaints, before, kPaintWaitMs);
  return painted ? Since(start) : -1;
}

// The folder's files in name order, for the plain loop.
std::vector<std::string> FolderPaths(const std::string &folder) {
  std::vector<std::string> paths;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The plain loop under the listing: each file opened by its path, 200 bytes
// read, closed; seconds.
double PlainLoop(const std::vector<std::string> &paths) {
  char head[200];
  Clock::time_point start = Clock::now();
  for (const std::string &path : paths) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) continue;
    if (read(fd, head, sizeof head) < 0) checkFailed = true;
    close(fd);
  }
  return Since(start);
}

// One sample of Qt's box: setPlainText of the text and its repaint, after a
// short text; negative when the box was not painted.
// Each iteration takes a sample of the view and one of its baseline, one
// after the other, so that both meet the machine in the same state; the
// iteration's time is the view's.
void ViewAndBaseline(benchmark::State &state, const Case &c) {
  Setup &s = Get();
  std::vector<double> &ours = samples[c.view], &theirs = samples[c.baseline];
  ours.clear();
  theirs.clear();
  // The text the view paints, for the baseline to paint the same.
  ViewSample(s, c);
  const std::vector<std::string> &lines = s.headless->form()->Memo1->Lines;
  QString text = s.memo->toPlainText();
  if (!Shows(c, lines) || text != PaneText(lines)) {
    checkFailed = true;
    state.SkipWithError("the pane does not show the view");
    return;
  }
  const std::vector<std::string> paths = c.file ? std::vector<std::string>{} : FolderPaths(s.dir.path());
  for (auto _ : state) {
    double view = ViewSample(s, c), loop = c.file ? 0 : PlainLoop(paths);
    double baseline = s.baseline->Sample(text, kPaintWaitMs);
    if (view < 0 || baseline < 0) {
      checkFailed = true;
      state.SkipWithError("the pane or the box was not painted");
      break;
    }
    state.SetIterationTime(view);
    ours.push_back(view);
    theirs.push_back(loop + baseline);
  }
  if (s.memo->toPlainText() != text) {
    checkFailed = true;
    state.SkipWithError("the pane changed its text between samples");
  }
  state.counters["median_ms"] = Percentile(ours, 0.5) * 1e3;
  state.counters["p95_ms"] = Percentile(ours, 0.95) * 1e3;
  state.counters["baseline_median_ms"] = Percentile(theirs, 0.5) * 1e3;
  state.counters["baseline_p95_ms"] = Percentile(theirs, 0.95) * 1e3;
}

void Register() {
  for (const Case &c : kCases)
    benchmark::RegisterBenchmark(c.view, ViewAndBaseline, c)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1);
}

}  // namespace

int main(int argc, char **argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int qtArgc = 1;
  static char name[] = "window_latency_bench";
  static char *qtArgv[] = {name, nullptr};
  QApplication app(qtArgc, qtArgv);

  benchmark::Initialize(&argc, argv);
  Register();
  benchmark::RunSpecifiedBenchmarks();

  int status = checkFailed ? 1 : 0;
  for (const Case &c : kCases) {
    const auto &ours = samples[c.view], &theirs = samples[c.baseline];
    if (ours.empty() || theirs.empty()) continue;
    double oursMedian = Percentile(ours, 0.5), oursP95 = Percentile(ours, 0.95);
    double theirsMedian = Percentile(theirs, 0.5), theirsP95 = Percentile(theirs, 0.95);
    std::printf("%s: median %.3f ms, p95 %.3f ms (%zu samples); %s: median %.3f ms, p95 %.3f ms (%zu samples)\n",
                c.view, oursMedian * 1e3, oursP95 * 1e3, ours.size(), c.baseline, theirsMedian * 1e3, theirsP95 * 1e3,
                theirs.size());
    if (c.file) {
      bool ok = oursP95 <= kSingleViewP95;
      std::printf("p95 %s = %.3f ms (target <= %.2f ms) %s\n", c.view, oursP95 * 1e3, kSingleViewP95 * 1e3,
                  ok ? "ok" : "OVER");
      if (!ok) status = 1;
    }
    double ratio = oursMedian / theirsMedian;
    bool ok = ratio <= c.target;
    std::printf("ratio %s / %s = %.2f (target <= %.2f) %s\n", c.view, c.baseline, ratio, c.target, ok ? "ok" : "OVER");
    if (!ok) status = 1;
  }
  if (checkFailed) std::printf("a view or its baseline did not paint what it must: see the errors above\n");
  setup.reset();
  benchmark::Shutdown();
  return status;
}
