// The application object's windowing half: the Qt application, the message
// box of the exception guard, and the message loop of the main form.
#include <QApplication>
#include <QEventLoop>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>
#include <QWidget>

#include "platform/form.h"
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
  // The boxes' own texts (the text pane's context menu, the message box's
  // button) in Japanese, like the rest of the window.
  static QTranslator qtTexts;
  if (qtTexts.load(QLocale(QLocale::Japanese), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTexts);

  MessageBox = [this](const std::string &message) {
    QString title = MainForm ? platform::qt::Decode(MainForm->Caption) : QStringLiteral("peramiru");
    QMessageBox::critical(QApplication::activeWindow(), title, platform::qt::Decode(message));
  };
  platform::BeforeBlocking = PaintNow;
}

void TApplication::Run() {
  if (!MainForm) return;
  platform::qt::FormWindow window(MainForm);
  if (MainForm->Closed) return;
  window.ShowAtFormPlace();
  QApplication::exec();
}
