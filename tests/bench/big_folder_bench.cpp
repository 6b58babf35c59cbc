// Big folders in the window, under Qt's offscreen platform.
//
// Entering a folder from the folder tree (Enter on its row) until the file
// list has been painted with its rows: a folder of 100,000 files against
// its entries read by one readdir walk, what any program that lists the
// folder does, and one of 10,000 subfolders, which the tree shows in order,
// against the same walk that keeps the names and sorts them; sampled in
// turn with entering an empty folder, printed beside them. Then,
// in the list of 100,000 rows, End, Page Down and a typed letter: from the
// key until the list has been painted with its new selection (one frame,
// 16 ms), and from the selection the key made (the list's click event) until
// the pane has been painted with the newly selected file's view (5 ms), as
// a selection in the window's latency benchmark.
//
// Each pane sample is followed by one of Qt's own QPlainTextEdit given the
// same text by one setPlainText and repainted. Beside Page Down, printed
// only, one in Qt's own QTreeView of as many rows, alike in size, until it
// is painted: that list shows nothing of the row it selects, where the
// window's answer holds the pane's view of the new row.
//
// Prints the medians and 95th percentiles, each ratio against its target
// and each 95th percentile against its frame. Exits 1 when one is over.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QPlainTextEdit>
#include <QStringList>
#include <QStringListModel>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/form_window.h"
#include "tests/bench/window_probes.h"
#include "tests/support/headless_window.h"

using namespace testing_support;
using bench::PaintCounter, bench::Percentile, bench::WaitForPaint;

namespace {

// PERAMIRU_BENCH_FILES=N: a quick look with N files and one round of
// entering; the figures then stand for nothing.
const char *const kFilesAsked = std::getenv("PERAMIRU_BENCH_FILES");
const int kFiles = kFilesAsked ? std::atoi(kFilesAsked) : 100000;
constexpr int kSubfolders = 10000;
const int kEnterSamples = kFilesAsked ? 1 : 15;
constexpr int kKeySamples = 30;
constexpr double kFilesRatio = 1.0, kSubfoldersRatio = 1.0;
constexpr double kFrameMs = 16, kPaneMs = 5, kPaneRatio = 1.1;
constexpr int kPaintWaitMs = 10000;

using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Writes `count` files of the same bytes, named f1000000.txt on.
void WriteFiles(const std::string &folder, int count, const std::string &bytes) {
  for (int i = 0; i < count; i++) {
    std::string path = folder + "/f" + std::to_string(1000000 + i) + ".txt";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    close(fd);
  }
}

// The folder's entries read alone by one readdir walk, the floor under a
// listing that reads them so; with `sorted`, their names kept and put in
// byte order, as a program that shows them in order does at the least.
double ReadFolderAloneMs(const std::string &folder, bool sorted = false) {
  Clock::time_point start = Clock::now();
  DIR *dir = opendir(folder.c_str());
  if (!dir) std::abort();
  size_t entries = 0;
  std::vector<std::string> names;
  for (const dirent *entry; (entry = readdir(dir)); entries++)
    if (sorted) names.emplace_back(entry->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());
  double ms = MsSince(start);
  if (entries < 2) std::abort();
  return ms;
}

bool failed = false;

void Check(bool ok, const char *what) {
  if (ok) return;
  std::printf("not measured: %s\n", what);
  failed = true;
}

struct Setup : bench::ShownWindow {
  Setup() {
    root.MakeDir("empty");
    root.MakeDir("files");
    root.MakeDir("folders");
    // About 1 KB of text, so that each view reads a whole first block.
    std::string text;
    while (text.size() < 1000) text += "The quick brown fox jumps over the lazy dog.\r\n";
    WriteFiles(root / "files", kFiles, text);
    root.Write("files/zz.txt", "the last row\r\n");
    for (int i = 0; i < kSubfolders; i++) root.MakeDir("folders/d" + std::to_string(100000 + i));

    Show(root.path());
    filePaints = new PaintCounter(files->viewport());

    // Qt's own list of the same names, in a window of its own alike in
    // font and size.
    QStringList names;
    for (int i = 0; i < kFiles; i++) names.append(QStringLiteral("f%1.txt").arg(1000000 + i));
    names.append(QStringLiteral("zz.txt"));
    qtNames.setStringList(names);
    qtWindow.setFont(window->font());
    qtWindow.resize(window->size());
    qtList = new QTreeView(&qtWindow);
    qtList->setGeometry(files->geometry());
    qtList->setHeaderHidden(true);
    qtList->setRootIsDecorated(false);
    qtList->setUniformRowHeights(true);
    qtList->setModel(&qtNames);
    qtPaints = new PaintCounter(qtList->viewport());
    qtWindow.show();
    QApplication::processEvents();
  }
  ~Setup() { Close(); }

  int TreeRow(const QString &name) const {
    auto found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
    return found.isEmpty() ? -1 : found.front().row();
  }

  void Key(QWidget *target, int key, const QString &text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
  }

  // Enter on a tree row, until the file list has been painted.
  double Enter(int row) {
    tree->setCurrentIndex(tree->model()->index(row, 0));
    QApplication::processEvents();
    int before = filePaints->paints;
    Clock::time_point start = Clock::now();
    Key(tree, Qt::Key_Return);
    bool painted = WaitForPaint(filePaints, before, kPaintWaitMs);
    return painted ? MsSince(start) : -1;
  }

  // Back to the drive's root, the tree's first row.
  void Leave() {
    Enter(0);
    QApplication::processEvents();
  }

  // Page Down in Qt's list from its first row, until it is painted; -1
  // when it is not.
  double QtPageDown() {
    qtList->setCurrentIndex(qtNames.index(0, 0));
    QApplication::processEvents();
    int before = qtPaints->paints;
    Clock::time_point start = Clock::now();
    Key(qtList, Qt::Key_PageDown);
    return WaitForPaint(qtPaints, before, kPaintWaitMs) ? MsSince(start) : -1;
  }

  TempDir root;
  ScopedDrives drives{"C=" + root.path()};
  PaintCounter *filePaints;
  QStringListModel qtNames;
  QWidget qtWindow;
  QTreeView *qtList;
  PaintCounter *qtPaints;
};

struct Figures {
  const char *name;
  std::vector<double> ms;
};

void Print(const Figures &figures) {
  std::printf("%s: median %.2f ms, p95 %.2f ms (%zu samples)\n", figures.name, Percentile(figures.ms, 0.5),
              Percentile(figures.ms, 0.95), figures.ms.size());
}

void Ratio(const Figures &a, const Figures &b, double target) {
  double ratio = Percentile(a.ms, 0.5) / Percentile(b.ms, 0.5);
  bool ok = ratio <= target;
  std::printf("ratio %s / %s = %.2f (target <= %.2f) %s\n", a.name, b.name, ratio, target, ok ? "ok" : "OVER");
  if (!ok) failed = true;
}

void P95(const Figures &figures, double targetMs) {
  double p95 = Percentile(figures.ms, 0.95);
  bool ok = p95 <= targetMs;
  std::printf("p95 %s = %.2f ms (target <= %.2f ms) %s\n", figures.name, p95, targetMs, ok ? "ok" : "OVER");
  if (!ok) failed = true;
}

void MeasureEntering(Setup &s) {
  Figures empty{"EnterEmpty", {}}, files{"EnterFiles100000", {}}, folders{"EnterSubfolders10000", {}};
  Figures walkFiles{"ReaddirWalkFiles100000", {}}, walkFolders{"ReaddirWalkAndSortSubfolders10000", {}};
  for (int i = 0; i < kEnterSamples + 1; i++) {
    for (Figures *figures : {&empty, &files, &folders}) {
      const char *folder = figures == &empty ? "empty" : figures == &files ? "files" : "folders";
      int row = s.TreeRow(QString::fromLatin1(folder));
      Check(row > 0, "the folder's row in the tree");
      if (row <= 0) return;
      double ms = s.Enter(row);
      Check(ms >= 0, "the file list was not painted");
      Check(s.files->model()->rowCount() == (figures == &files ? kFiles + 1 : 0), "the file list's rows");
      if (i > 0) figures->ms.push_back(ms);  // the first round warms the caches
      s.Leave();
      if (figures == &empty) continue;
      double walk = ReadFolderAloneMs(s.root / folder, figures == &folders);
      if (i > 0) (figures == &files ? walkFiles : walkFolders).ms.push_back(walk);
    }
  }
  for (const Figures *figures : {&empty, &files, &walkFiles, &folders, &walkFolders}) Print(*figures);
  Ratio(files, walkFiles, kFilesRatio);
  Ratio(folders, walkFolders, kSubfoldersRatio);
}

// One key in the big list: the list's answer and the pane's view of the
// newly selected row, both from the key.
// Then Qt's box given the pane's new text by one setPlainText.
void KeySample(Setup &s, int key, const QString &text, Figures &answer, Figures &pane, Figures &baseline,
               const std::function<bool(int row)> &expected) {
  s.files->setFocus();
  // The moment the list raises its click event for the key's selection.
  TFileListBox *list = s.headless->form()->FileListBox1;
  TNotifyEvent click = list->OnClick;
  std::optional<Clock::time_point> selected;
  list->OnClick = [&](TObject *sender) {
    if (!selected) selected = Clock::now();
    click(sender);
  };
  int listBefore = s.filePaints->paints, memoBefore = s.memoPaints->paints;
  Clock::time_point start = Clock::now();
  s.Key(s.files, key, text);
  bool listed = WaitForPaint(s.filePaints, listBefore, kPaintWaitMs);
  double answered = MsSince(start);
  bool viewed = WaitForPaint(s.memoPaints, memoBefore, kPaintWaitMs);
  double shown = selected ? MsSince(*selected) : -1;
  list->OnClick = click;
  Check(listed && viewed, "the list or the pane was not painted");
  Check(selected.has_value(), "the key raised no click event");
  Check(expected(s.files->currentIndex().row()), "the row the key selects");
  if (!listed || !viewed) std::printf("  after %s: row %d\n", answer.name, s.files->currentIndex().row());
  answer.ms.push_back(answered);
  pane.ms.push_back(shown);
  double qt = s.baseline->Sample(s.memo->toPlainText(), kPaintWaitMs) * 1e3;
  Check(qt >= 0, "Qt's box was not painted");
  baseline.ms.push_back(qt);
}

void MeasureKeys(Setup &s) {
  int row = s.TreeRow(QStringLiteral("files"));
  if (row <= 0 || s.Enter(row) < 0) return Check(false, "entering the big folder");
  Figures endAnswer{"End", {}}, endPane{"End, pane", {}};
  Figures pageAnswer{"PageDown", {}}, pagePane{"PageDown, pane", {}};
  Figures letterAnswer{"TypedLetter", {}}, letterPane{"TypedLetter, pane", {}};
  Figures endQt{"End, setPlainText", {}}, pageQt{"PageDown, setPlainText", {}},
      letterQt{"TypedLetter, setPlainText", {}};
  Figures pageTree{"PageDown, QTreeView", {}};
  int rows = s.files->model()->rowCount();
  for (int i = 0; i < kKeySamples; i++) {
    // From the first row each time, the selection made as a click makes it.
    auto home = [&s] {
      s.files->setCurrentIndex(s.files->model()->index(0, 0));
      QApplication::processEvents();
    };
    auto last = [rows](int row) { return row == rows - 1; };
    home();
    KeySample(s, Qt::Key_End, {}, endAnswer, endPane, endQt, last);
    home();
    KeySample(s, Qt::Key_PageDown, {}, pageAnswer, pagePane, pageQt, [](int row) { return row > 1; });
    double tree = s.QtPageDown();
    Check(tree >= 0, "Qt's list was not painted");
    pageTree.ms.push_back(tree);
    home();
    // "z": the search runs from the top over every row to the last one.
    KeySample(s, Qt::Key_Z, QStringLiteral("z"), letterAnswer, letterPane, letterQt, last);
  }
  for (const Figures *figures : {&endAnswer, &endPane, &endQt, &pageAnswer, &pageTree, &pagePane, &pageQt,
                                 &letterAnswer, &letterPane, &letterQt})
    Print(*figures);
  P95(endAnswer, kFrameMs);
  P95(pageAnswer, kFrameMs);
  P95(letterAnswer, kFrameMs);
  P95(endPane, kPaneMs);
  P95(pagePane, kPaneMs);
  P95(letterPane, kPaneMs);
  Ratio(endPane, endQt, kPaneRatio);
  Ratio(pagePane, pageQt, kPaneRatio);
  Ratio(letterPane, letterQt, kPaneRatio);
}

}  // namespace

int main() {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "big_folder_bench";
  static char *argv[] = {name, nullptr};
  QApplication app(argc, argv);
  // Each typed letter starts a search of its own, as after a pause (the
  // samples lie milliseconds apart).
  QApplication::setKeyboardInputInterval(0);
  {
    Setup setup;
    MeasureEntering(setup);
    MeasureKeys(setup);
  }
  return failed ? 1 : 0;
}
