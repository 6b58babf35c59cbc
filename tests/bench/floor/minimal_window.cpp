// The floor of the window's start-up: a Qt Widgets program that shows a
// main window holding one plain text box, of the viewer's window size.
// With PERAMIRU_EXIT_ON_FIRST_PAINT=1 it ends right after the window's
// first paint, as peramiru does.
#include <QApplication>
#include <QMainWindow>
#include <QPlainTextEdit>

#include "platform/qt/startup_benchmark_end.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("minimal window"));
  auto *edit = new QPlainTextEdit(&window);
  edit->setPlainText(QStringLiteral("A plain text box.\n"));
  window.setCentralWidget(edit);
  window.resize(793, 433);
  platform::qt::ExitOnFirstPaintWhenAsked(&window);
  window.show();
  return app.exec();
}
