// Showing a long one-line listing in the window's text box: the memo model
// filled line by line and brought to the screen by one view update, against
// Qt's own QPlainTextEdit::setPlainText of the same text already in UTF-16.
// Prints the ratio of the two (ours / Qt's).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/window_texts.h"
#include "platform/components/form.h"
#include "platform/components/memo.h"
#include "platform/qt/form_window.h"
#include "platform/text/encoding.h"

namespace {

constexpr int kFiles = 10000;

// A listing as the one-line view writes it: a header line, then per file a
// number, the name and a 200-byte head line of code page 932 text.
std::vector<std::string> ListingLines() {
  // "カレントディレクトリー = C:\DATA"
  std::vector<std::string> lines{
      "\x83\x4a\x83\x8c\x83\x93\x83\x67\x83\x66\x83\x42\x83\x8c\x83\x4e\x83\x67\x83\x8a\x81\x5b = C:\\DATA"};
  // "日本語のテキスト、" and some ASCII, with the listing's "//" breaks.
  const std::string japanese = "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67\x81\x41";
  const std::string ascii = "int main() { return 0; }//";
  for (int i = 1; i <= kFiles; i++) {
    char head[40];
    std::snprintf(head, sizeof head, "%5d  FILE%05d.TXT  ", i, i);
    std::string text;
    while (text.size() < 200) text += (text.size() / 18) % 2 ? ascii : japanese;
    text.resize(200);
    if (static_cast<unsigned char>(text.back()) >= 0x81) text.back() = ' ';  // no lead byte cut off
    lines.push_back(head + text);
  }
  return lines;
}

struct Setup {
  Setup() : form(nullptr) {
    form.Font.Name = kFontName;
    form.Font.Substitutes = {"MS Gothic", "IPAGothic", "Noto Sans Mono CJK JP"};
    form.Width = 793, form.Height = 433;
    memo = form.Create<TMemo>("Memo1");
    memo->SetBounds(216, 8, 561, 369);
    window = new platform::qt::FormWindow(&form);
    window->ShowAtFormPlace();

    // Qt's own box, alike in every setting, in a window of its own.
    baselineWindow = new QWidget;
    baselineWindow->setFont(platform::qt::FormFont(form.Font));
    baselineWindow->resize(793, 433);
    baseline = new QPlainTextEdit(baselineWindow);
    baseline->setGeometry(216, 8, 561, 369);
    baseline->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The pane's scroll bars: a bar that came with the text would lay the
    // box's text out a second time.
    auto *pane = window->ClientArea()->findChild<QPlainTextEdit *>("Memo1");
    baseline->setVerticalScrollBarPolicy(pane->verticalScrollBarPolicy());
    baseline->setHorizontalScrollBarPolicy(pane->horizontalScrollBarPolicy());
    baselineWindow->show();

    lines = ListingLines();
    for (const std::string &line : lines) {
      std::string utf8 = platform::Cp932ToUtf8(line);
      text += QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
      text += u'\n';
    }
    // Qt's box lays the text out as the pane does, shaped or not: the pane
    // chooses once it has the text.
    for (const std::string &line : lines) memo->Add(line);
    Application->SyncViews();
    baseline->setFont(pane->font());
    QApplication::processEvents();
  }

  TForm form;
  TMemo *memo;
  platform::qt::FormWindow *window;
  QWidget *baselineWindow;
  QPlainTextEdit *baseline;
  std::vector<std::string> lines;
  QString text;
};

Setup &Get() {
  static Setup *setup = new Setup;
  return *setup;
}

// Both sides finish the same way: the box painted with its new text.
void Finish(QPlainTextEdit *edit) {
  edit->viewport()->repaint();
  QApplication::processEvents();
}

void BM_SetPlainText(benchmark::State &state) {
  Setup &s = Get();
  for (auto _ : state) {
    s.baseline->setPlainText(s.text);
    Finish(s.baseline);
  }
  state.counters["lines"] = static_cast<double>(s.lines.size());
}
BENCHMARK(BM_SetPlainText)->Unit(benchmark::kMillisecond);

void BM_MemoView(benchmark::State &state) {
  Setup &s = Get();
  auto *edit = s.window->ClientArea()->findChild<QPlainTextEdit *>("Memo1");
  for (auto _ : state) {
    s.memo->Clear();
    for (const std::string &line : s.lines) s.memo->Add(line);
    Application->SyncViews();
    Finish(edit);
  }
  if (edit->toPlainText() != s.text) state.SkipWithError("the box does not show the listing");
  state.counters["lines"] = static_cast<double>(s.lines.size());
}
BENCHMARK(BM_MemoView)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char **argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int qtArgc = 1;
  static char name[] = "memo_view_bench";
  static char *qtArgv[] = {name, nullptr};
  QApplication app(qtArgc, qtArgv);

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ours = reporter.seconds.find("BM_MemoView"), theirs = reporter.seconds.find("BM_SetPlainText");
  if (ours != reporter.seconds.end() && theirs != reporter.seconds.end() && theirs->second > 0)
    std::printf("memo view / setPlainText: %.2f (target at most 2)\n", ours->second / theirs->second);
  benchmark::Shutdown();
  return 0;
}
