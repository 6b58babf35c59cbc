// What the window benchmarks share: counting a widget's paints and waiting
// for the next one, the main window shown over a folder, percentiles of
// samples, the sample texts in code page 932, and the process's memory
// figures.
#pragma once

#include <iconv.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QListView>
#include <QObject>
#include <QPlainTextEdit>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/form_window.h"
#include "tests/support/headless_window.h"

namespace bench {

// Counts the paint events of a widget.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget *widget) : QObject(widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Paint) paints++;
    return false;
  }
  int paints = 0;
};

// Runs the event loop until the counter has seen a paint since `before`
// and that paint has run to its end; false after `waitMs`.
inline bool WaitForPaint(const PaintCounter *counter, int before, int waitMs) {
  QElapsedTimer waited;
  waited.start();
  while (counter->paints == before) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (waited.elapsed() > waitMs) return false;
  }
  return true;
}

// Qt's own box, in a window of its own alike in font and size to the main
// window, alike in geometry, wrap mode and scroll bars to the pane, and
// given the font the pane lays its text out in: the baseline a view of the
// pane is held to.
class QtBox {
 public:
  QtBox(const QFont &font, const QWidget *mainWindow, const QPlainTextEdit *pane) : window_(new QWidget), pane_(pane) {
    window_->setFont(font);
    window_->resize(mainWindow->size());
    box_ = new QPlainTextEdit(window_);
    box_->setGeometry(pane->geometry());
    box_->setLineWrapMode(pane->lineWrapMode());
    box_->setVerticalScrollBarPolicy(pane->verticalScrollBarPolicy());
    box_->setHorizontalScrollBarPolicy(pane->horizontalScrollBarPolicy());
    paints_ = new PaintCounter(box_->viewport());
    window_->show();
  }
  ~QtBox() { delete window_; }
  QtBox(const QtBox &) = delete;
  QtBox &operator=(const QtBox &) = delete;

  // setPlainText of the text until the box has been painted with it, after
  // a short text; seconds, or negative when the box was not painted within
  // `waitMs`.
  double Sample(const QString &text, int waitMs) {
    if (box_->font() != pane_->font()) box_->setFont(pane_->font());
    int before = paints_->paints;
    box_->setPlainText(QStringLiteral("zero\n"));
    if (!WaitForPaint(paints_, before, waitMs)) return -1;
    before = paints_->paints;
    auto start = std::chrono::steady_clock::now();
    box_->setPlainText(text);
    if (!WaitForPaint(paints_, before, waitMs)) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

 private:
  QWidget *window_;
  const QPlainTextEdit *pane_;
  QPlainTextEdit *box_;
  PaintCounter *paints_;
};

// The main window shown over a folder, the widgets the benchmarks drive,
// and Qt's own box beside it as the baseline. Show once the folder holds
// its files; Close before the folder goes: the windows go before the form
// they show, the form before its folder.
class ShownWindow {
 public:
  void Show(const std::string &folder) {
    headless = std::make_unique<testing_support::HeadlessWindow>(folder);
    window = new platform::qt::FormWindow(headless->form());
    window->ShowAtFormPlace();
    tree = window->ClientArea()->findChild<QListView *>("DirectoryListBox1");
    files = window->ClientArea()->findChild<QListView *>("FileListBox1");
    memo = window->ClientArea()->findChild<QPlainTextEdit *>("Memo1");
    if (!tree || !files || !memo) std::abort();
    memoPaints = new PaintCounter(memo->viewport());
    baseline = std::make_unique<QtBox>(platform::qt::FormFont(headless->form()->Font), window, memo);
  }
  void Close() {
    baseline.reset();
    delete window;
    window = nullptr;
    headless.reset();
  }

  std::unique_ptr<testing_support::HeadlessWindow> headless;
  platform::qt::FormWindow *window = nullptr;
  QListView *tree = nullptr, *files = nullptr;
  QPlainTextEdit *memo = nullptr;
  PaintCounter *memoPaints = nullptr;
  std::unique_ptr<QtBox> baseline;
};

// The sample at `fraction` of the sorted samples (0.5 the median); 0 for
// none.
inline double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t at = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

// A UTF-8 text in code page 932; the program ends when it does not convert.
inline std::string Cp932(const std::string &utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) std::abort();
  std::string out(utf8.size() * 2 + 16, '\0');
  char *in = const_cast<char *>(utf8.data()), *to = out.data();
  size_t inLeft = utf8.size(), outLeft = out.size();
  if (iconv(cd, &in, &inLeft, &to, &outLeft) == static_cast<size_t>(-1)) std::abort();
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// A "kB" figure of /proc/self/status, in bytes; -1 when it is missing.
inline double StatusBytes(const char *field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) * 1024.0;
  return -1;
}

}  // namespace bench
