// The one-line listing of a folder of 100,000 files of 1 KB of Japanese
// text in the window, under Qt's offscreen platform: from the menu command
// triggered to the pane painted and the window idle again. Against its
// floor: the plain C loop that opens, reads 200 bytes from and closes each
// of the files (tests/bench/floor/listing_loop.c), plus Qt's own
// QPlainTextEdit, alike in font, geometry, wrap mode and scroll bars, given
// the pane's text by one setPlainText until it is painted and idle.
//
// Every sample runs in a process of its own, so that each side's peak
// resident size is its own: this program starts itself once for each
// window listing and each setPlainText, and the C loop as it is. The rounds
// take the three samples one after the other. Printed are the medians of
// CPU time (user and system) and of wall time, their ratios against 1.3,
// and the window's peak resident size against three times the pane's text
// plus 50 MiB.
//
//   listing_window_bench [ROUNDS]
//   listing_window_bench --listing FOLDER TEXT_OUT     (one sample)
//   listing_window_bench --set-text TEXT_IN            (one sample)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/form_window.h"
#include "platform/qt/unshaped_text.h"
#include "platform/text/encoding.h"
#include "tests/bench/window_probes.h"
#include "tests/support/headless_window.h"

using namespace testing_support;
using bench::Cp932, bench::PaintCounter, bench::StatusBytes;

namespace {

constexpr int kFiles = 100000;
constexpr size_t kFileBytes = 1024;
constexpr int kDefaultRounds = 3;
constexpr double kTarget = 1.3;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr int kPaintWaitMs = 60000;

// --- Measuring ----------------------------------------------------------

using Clock = std::chrono::steady_clock;

double Seconds(const timeval &t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

double CpuSeconds(const rusage &usage) { return Seconds(usage.ru_utime) + Seconds(usage.ru_stime); }

double OwnCpuSeconds() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return CpuSeconds(usage);
}

// What one sample reports on its standard output, one line of numbers.
struct Sample {
  double cpu = 0, wall = 0;
  // Resident bytes: once Qt has started, before the window or the box was
  // built; the peak before the timed part; the peak at its end.
  double qtStart = 0, peakBefore = 0, peak = 0;
  double textBytes = 0;  // the pane's text (listing samples)
  bool ok = false;
};

void PrintSample(const Sample &s) {
  std::printf("%.6f %.6f %.0f %.0f %.0f %.0f\n", s.cpu, s.wall, s.qtStart, s.peakBefore, s.peak, s.textBytes);
  std::fflush(stdout);
}

// Runs the event loop until nothing is left to do right now.
void RunUntilIdle() {
  QEventLoop loop;
  for (int i = 0; i < 10000 && loop.processEvents(QEventLoop::AllEvents); i++) {
  }
}

// Runs the event loop until the widget has been painted since `before`,
// then until the window is idle; false when it was not painted in time.
bool PaintedAndIdle(PaintCounter *counter, int before) {
  QElapsedTimer waited;
  waited.start();
  while (counter->paints == before) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (waited.elapsed() > kPaintWaitMs) return false;
  }
  RunUntilIdle();
  return true;
}

// Lets the window settle after it was shown: its first paints and the
// frame fit that follows a quarter of a second later.
void Settle() {
  QEventLoop loop;
  QTimer::singleShot(400, &loop, &QEventLoop::quit);
  loop.exec();
  RunUntilIdle();
}

std::unique_ptr<QApplication> StartQt() {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "listing_window_bench";
  static char *argv[] = {name, nullptr};
  return std::make_unique<QApplication>(argc, argv);
}

// What the text box must hold for the pane's lines: each line and a break.
QString PaneText(const std::vector<std::string> &lines) {
  QString text;
  for (const std::string &line : lines) text += QString::fromStdString(platform::Cp932ToUtf8(line)) + u'\n';
  return text;
}

// --- The samples, each in its own process -------------------------------

// The window over the folder, its listing command triggered; then the
// pane's text written to `textOut` as UTF-16 for the setPlainText sample.
int ListingSample(const std::string &folder, const std::string &textOut) {
  auto app = StartQt();
  Sample s;
  s.qtStart = StatusBytes("VmRSS:");
  {
    ScopedDrives drives("C=" + folder);
    HeadlessWindow headless(folder);
    auto *window = new platform::qt::FormWindow(headless.form());
    window->ShowAtFormPlace();
    auto *memo = window->ClientArea()->findChild<QPlainTextEdit *>("Memo1");
    auto *listing = window->findChild<QAction *>("KL1");
    if (!memo || !listing) return 1;
    auto *paints = new PaintCounter(memo->viewport());
    Settle();

    s.peakBefore = StatusBytes("VmHWM:");
    int before = paints->paints;
    double cpu = OwnCpuSeconds();
    Clock::time_point start = Clock::now();
    listing->trigger();
    bool painted = PaintedAndIdle(paints, before);
    s.wall = std::chrono::duration<double>(Clock::now() - start).count();
    s.cpu = OwnCpuSeconds() - cpu;
    s.peak = StatusBytes("VmHWM:");

    const std::vector<std::string> &lines = headless.form()->Memo1->Lines;
    s.textBytes = static_cast<double>(headless.form()->Memo1->Text().size());
    QString text = memo->toPlainText();
    s.ok = painted && lines.size() == kFiles + 1 && text == PaneText(lines);
    if (!s.ok) std::fprintf(stderr, "the pane does not show the listing of the folder\n");
    std::ofstream out(textOut, std::ios::binary);
    out.write(reinterpret_cast<const char *>(text.utf16()), static_cast<std::streamsize>(text.size() * 2));
    if (!out) s.ok = false;
    delete window;
  }
  PrintSample(s);
  return s.ok ? 0 : 1;
}

// Qt's own box, alike in font, geometry, wrap mode and scroll bars, in a
// window of the main window's size, given the text by one setPlainText.
int SetTextSample(const std::string &textIn) {
  auto app = StartQt();
  Sample s;
  s.qtStart = StatusBytes("VmRSS:");
  QWidget *box;
  QPlainTextEdit *edit;
  QFont font;
  {
    TempDir empty;
    ScopedDrives drives("C=" + empty.path());
    HeadlessWindow headless(empty.path());
    platform::qt::FormWindow form(headless.form());
    auto *memo = form.ClientArea()->findChild<QPlainTextEdit *>("Memo1");
    if (!memo) return 1;
    box = new QWidget;
    font = platform::qt::FormFont(headless.form()->Font);
    box->resize(headless.form()->Width, headless.form()->Height);
    edit = new QPlainTextEdit(box);
    edit->setGeometry(memo->geometry());
    edit->setLineWrapMode(memo->lineWrapMode());
    edit->setVerticalScrollBarPolicy(memo->verticalScrollBarPolicy());
    edit->setHorizontalScrollBarPolicy(memo->horizontalScrollBarPolicy());
  }
  QString text;
  {
    std::ifstream in(textIn, std::ios::binary | std::ios::ate);
    std::streamsize bytes = in.tellg();
    in.seekg(0);
    text.resize(static_cast<qsizetype>(bytes / 2));
    in.read(reinterpret_cast<char *>(text.data()), bytes);
    if (!in) return 1;
  }
  // Laid out as the pane lays it out, unshaped where that draws the same.
  if (platform::qt::UnshapedText(font).Fits(text)) font.setStyleStrategy(QFont::PreferNoShaping);
  box->setFont(font);
  auto *paints = new PaintCounter(edit->viewport());
  box->show();
  Settle();

  s.peakBefore = StatusBytes("VmHWM:");
  int before = paints->paints;
  double cpu = OwnCpuSeconds();
  Clock::time_point start = Clock::now();
  edit->setPlainText(text);
  bool painted = PaintedAndIdle(paints, before);
  s.wall = std::chrono::duration<double>(Clock::now() - start).count();
  s.cpu = OwnCpuSeconds() - cpu;
  s.peak = StatusBytes("VmHWM:");
  s.ok = painted && !text.isEmpty();
  delete box;
  PrintSample(s);
  return s.ok ? 0 : 1;
}

// --- The run ------------------------------------------------------------

std::string Self() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) std::abort();
  return std::string(path, static_cast<size_t>(n));
}

// Runs a program with its standard output to `outPath` (or /dev/null);
// the sample its CPU and wall time, false when it failed.
bool RunProgram(const std::vector<std::string> &args, const std::string &outPath, Sample &s) {
  Clock::time_point start = Clock::now();
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    int out = open(outPath.empty() ? "/dev/null" : outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(127);
    std::vector<char *> argv;
    for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  s.wall = std::chrono::duration<double>(Clock::now() - start).count();
  s.cpu = CpuSeconds(usage);
  s.peak = static_cast<double>(usage.ru_maxrss) * 1024.0;
  s.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return s.ok;
}

// A sample of this program in one of its sample modes, as it reported it.
bool RunSample(const std::vector<std::string> &args, const std::string &reportPath, Sample &s) {
  Sample process;
  if (!RunProgram(args, reportPath, process)) return false;
  std::ifstream report(reportPath);
  if (!(report >> s.cpu >> s.wall >> s.qtStart >> s.peakBefore >> s.peak >> s.textBytes)) return false;
  s.ok = true;
  return true;
}

// The shipped Japanese sample in code page 932 with CR LF line ends,
// repeated to 1 KB.
std::string FileContent() {
  std::string line, text, sample = Cp932(ReadFile(PERAMIRU_SOURCE_DIR "/tests/fixtures/bench/japanese.txt"));
  for (char c : sample) line += c == '\n' ? std::string("\r\n") : std::string(1, c);
  while (text.size() < kFileBytes) text += line;
  return text.substr(0, kFileBytes);
}

void MakeFolder(const std::string &folder) {
  std::string content = FileContent();
  char name[64];
  for (int i = 0; i < kFiles; i++) {
    std::snprintf(name, sizeof name, "/f%07d.txt", 1000000 + i);
    int fd = open((folder + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) std::abort();
    close(fd);
  }
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool PrintRatio(const char *what, double ours, double theirs) {
  double ratio = ours / theirs;
  bool ok = ratio <= kTarget;
  std::printf("ratio %s = %.2f (target <= %.2f) %s\n", what, ratio, kTarget, ok ? "ok" : "OVER");
  return ok;
}

int Run(int rounds) {
  TempDir work;
  std::string folder = work.MakeDir("folder");
  MakeFolder(folder);
  // The new files are written out before the samples start, so that no
  // write-back runs beside them.
  int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (folderFd < 0 || syncfs(folderFd) != 0) std::abort();
  close(folderFd);
  std::string self = Self(), text = work / "text.utf16", report = work / "report";
  std::string loop = PERAMIRU_BINARY_DIR "/tests/bench/floor/floor_listing_loop";

  // One read of every file first, not counted: the first read after a
  // file's last change also writes its access time, which no later read
  // does.
  Sample warmUp;
  if (!RunProgram({loop, folder}, "", warmUp)) {
    std::printf("the plain loop failed: %s\n", loop.c_str());
    return 1;
  }

  std::vector<Sample> listings, loops, setTexts;
  for (int round = 0; round < rounds; round++) {
    Sample listing, plain, setText;
    if (!RunSample({self, "--listing", folder, text}, report, listing)) {
      std::printf("the window listing failed\n");
      return 1;
    }
    if (!RunProgram({loop, folder}, "", plain)) {
      std::printf("the plain loop failed: %s\n", loop.c_str());
      return 1;
    }
    if (!RunSample({self, "--set-text", text}, report, setText)) {
      std::printf("the setPlainText sample failed\n");
      return 1;
    }
    std::printf(
        "round %d: window listing %.3f s CPU, %.3f s wall, peak %.1f MiB; plain loop %.3f s CPU, %.3f s "
        "wall; setPlainText %.3f s CPU, %.3f s wall, peak %.1f MiB\n",
        round + 1, listing.cpu, listing.wall, listing.peak / kMiB, plain.cpu, plain.wall, setText.cpu, setText.wall,
        setText.peak / kMiB);
    std::fflush(stdout);
    listings.push_back(listing), loops.push_back(plain), setTexts.push_back(setText);
  }

  auto median = [](const std::vector<Sample> &samples, double Sample::*field) {
    std::vector<double> values;
    for (const Sample &s : samples) values.push_back(s.*field);
    return Median(values);
  };
  double listingCpu = median(listings, &Sample::cpu), listingWall = median(listings, &Sample::wall);
  double loopCpu = median(loops, &Sample::cpu), loopWall = median(loops, &Sample::wall);
  double setCpu = median(setTexts, &Sample::cpu), setWall = median(setTexts, &Sample::wall);
  double peak = median(listings, &Sample::peak), qtStart = median(listings, &Sample::qtStart);
  double peakBefore = median(listings, &Sample::peakBefore);
  double textBytes = listings.front().textBytes;
  double limit = 3 * textBytes + 50 * kMiB;

  std::printf(
      "medians of %d rounds: window listing %.3f s CPU, %.3f s wall; plain loop %.3f s CPU, %.3f s wall; "
      "setPlainText %.3f s CPU, %.3f s wall\n",
      rounds, listingCpu, listingWall, loopCpu, loopWall, setCpu, setWall);
  bool ok = PrintRatio("ListingWindowCpu / LoopAndSetPlainTextCpu", listingCpu, loopCpu + setCpu);
  ok &= PrintRatio("ListingWindowWall / LoopAndSetPlainTextWall", listingWall, loopWall + setWall);
  // The whole process at its peak, Qt's own start and the file list of the
  // big folder included.
  double own = peak;
  bool peakOk = own <= limit;
  std::printf(
      "peak memory of the window listing of %d files: %.1f MiB, of which %.1f MiB at Qt's start and %.1f "
      "MiB before the command; pane text %.1f MiB; setPlainText alone: %.1f MiB, %.1f MiB at Qt's start\n",
      kFiles, peak / kMiB, qtStart / kMiB, peakBefore / kMiB, textBytes / kMiB, median(setTexts, &Sample::peak) / kMiB,
      median(setTexts, &Sample::qtStart) / kMiB);
  std::printf("ratio ListingWindowPeak / (3 x PaneText + 50 MiB) = %.2f (%.1f / %.1f MiB, target <= 1.00) %s\n",
              own / limit, own / kMiB, limit / kMiB, peakOk ? "ok" : "OVER");
  return ok && peakOk ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 4 && !std::strcmp(argv[1], "--listing")) return ListingSample(argv[2], argv[3]);
  if (argc == 3 && !std::strcmp(argv[1], "--set-text")) return SetTextSample(argv[2]);
  int rounds = argc == 2 ? std::atoi(argv[1]) : kDefaultRounds;
  if (argc > 2 || rounds < 1) {
    std::fprintf(stderr, "usage: listing_window_bench [ROUNDS]\n");
    return 2;
  }
  return Run(rounds);
}
