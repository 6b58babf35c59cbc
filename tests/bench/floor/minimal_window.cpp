// The floor of the window's start-up: a Qt Widgets program that shows a
// main window holding one plain text box, of the viewer's window size.
// With PERAMIRU_EXIT_ON_FIRST_PAINT=1 it ends right after the window's
// first paint, as peramiru does.
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Ends the process once the paint that the filtered window's first paint
// event starts has run to its end (the call is queued behind it).
class ExitOnFirstPaint : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Paint)
      QMetaObject::invokeMethod(this, [] { std::fflush(nullptr); _exit(0); }, Qt::QueuedConnection);
    return false;
  }
};

}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("minimal window"));
  auto *edit = new QPlainTextEdit(&window);
  edit->setPlainText(QStringLiteral("A plain text box.\n"));
  window.setCentralWidget(edit);
  window.resize(793, 433);
  const char *exitOnPaint = std::getenv("PERAMIRU_EXIT_ON_FIRST_PAINT");
  if (exitOnPaint && std::strcmp(exitOnPaint, "1") == 0) window.installEventFilter(new ExitOnFirstPaint(&window));
  window.show();
  return app.exec();
}
