// The application object's windowing half: the Qt application, the message
// box of the exception guard, and the message loop of the main form.
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QWidget>
#include <cstdlib>

#include "platform/form.h"
#include "platform/qt/exit_on_first_paint.h"
#include "platform/qt/form_window.h"
#include "platform/sound.h"

namespace {

// Paints every window now, with what the models hold at this moment.
void PaintNow() {
  if (Application->SyncViews) Application->SyncViews();
  for (QWidget *window : QApplication::topLevelWidgets())
    if (window->isVisible()) window->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

void TApplication::Initialize() {
  // The program takes no command line: Qt gets the program's name only.
  static int argc = 1;
  static char name[] = "peramiru";
  static char *argv[] = {name, nullptr};
  static QApplication *app = nullptr;
  if (!QApplication::instance()) app = new QApplication(argc, argv);
  (void)app;
  MessageBox = [this](const std::string &message) {
    platform::qt::UseJapaneseQtTexts();
    QString title = MainForm ? platform::qt::Decode(MainForm->Caption) : QStringLiteral("peramiru");
    QMessageBox box(QMessageBox::Critical, title, platform::qt::Decode(message), QMessageBox::Ok,
                    QApplication::activeWindow());
    // In the window's font, as every component: a path reads the same in
    // the box as in the panes.
    if (MainForm) box.setFont(platform::qt::FormFont(MainForm->Font));
    box.exec();
  };
  platform::BeforeBlocking = PaintNow;
}

void TApplication::Run() {
  if (!MainForm) return;
  platform::qt::FormWindow window(MainForm);
  if (MainForm->Closed) return;
  platform::qt::ExitOnFirstPaintWhenAsked(&window);
  window.ShowAtFormPlace();
  if (AfterShow) Dispatch(AfterShow);
  if (MainForm->Closed) return;
  QApplication::exec();
}

bool TApplication::CanShowWindows() {
  for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
    if (const char *value = std::getenv(name); value && *value) return true;
  return false;
}
