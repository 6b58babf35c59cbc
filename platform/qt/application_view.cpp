#include "platform/qt/application_view.h"

#include <QAccessible>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QSemaphore>
#include <QThreadPool>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "platform/components/form.h"
#include "platform/files/sound.h"
#include "platform/host/threads.h"
#include "platform/host/warning.h"
#include "platform/qt/display_probes.h"
#include "platform/qt/form_window.h"
#include "platform/qt/program_fonts.h"
#include "platform/qt/row_font.h"
#include "platform/qt/startup_benchmark_end.h"

namespace platform::qt {
namespace {

// Paints every window now, with what the models hold at this moment.
void PaintNow() {
  if (Application->SyncViews) Application->SyncViews();
  for (QWidget *window : QApplication::topLevelWidgets())
    if (window->isVisible()) window->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

[[noreturn]] void RefusedTheFillThread() {
  platform::Warn("the system refuses the window the thread it draws with (a process or pids limit reached)");
  std::exit(1);
}

// Qt splits large fills over its global thread pool and waits for them;
// a pool that has to start a thread where the system refuses one (a pids
// limit reached) waits forever, and every thread of the pool holds an
// event descriptor. The pool keeps one thread, started now and never let
// go, so that no fill needs a new thread later.
// Where even that thread is refused, the window cannot draw: it says so
// and ends, asking first so that Qt's pool is not left with a thread it
// did not get.
void KeepOneFillThread() {
  if (int why = 0; !platform::CanStartAThread(why)) RefusedTheFillThread();
  QThreadPool *pool = QThreadPool::globalInstance();
  pool->setMaxThreadCount(1);
  pool->setExpiryTimeout(-1);
  QSemaphore started;
  pool->start([&started] { started.release(); });
  if (!started.tryAcquire(1, 5000)) RefusedTheFillThread();
}

// On X11 and Wayland, Qt's accessibility bridge connects to the session
// bus the first time a widget asks whether accessibility is on, through a
// thread Qt starts for its buses and then waits for: a thread the system
// refuses would be waited for forever. Asked now, that thread starts
// before any of the layer's could take the last one the system allows;
// where no thread can start, the window says so and ends.
void StartTheBusThread() {
  const QString platformName = QGuiApplication::platformName();
  if (!platformName.startsWith(u"xcb") && !platformName.startsWith(u"wayland")) return;
  if (int why = 0; !platform::CanStartAThread(why)) {
    platform::Warn(
        "the system refuses the window the thread it reaches the session bus with (a process or pids "
        "limit reached)");
    std::exit(1);
  }
  QAccessible::isActive();
}

void InitializeView() {
  // The program takes no command line: Qt gets the program's name only.
  static int argc = 1;
  static char name[] = "peramiru";
  static char *argv[] = {name, nullptr};
  static QApplication *app = nullptr;
  // The menu bar is the window's own: a global menu bar would be reached
  // over the session bus, from the thread Qt starts for its buses.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  if (!QApplication::instance()) {
    UseProgramFonts();
    app = new QApplication(argc, argv);
  }
  (void)app;
  ReleaseDisplayProbe();
  KeepOneFillThread();
  StartTheBusThread();
  Application->MessageBox = [](const std::string &message) {
    // The event's changes are drawn before the box opens over them: a view
    // that switched to the picture pane and then failed to load the picture
    // shows that pane under the box, not the text it showed before.
    PaintNow();
    UseJapaneseQtTexts();
    const TForm *mainForm = Application->MainForm;
    QString title = mainForm ? Decode(mainForm->Caption) : QStringLiteral("peramiru");
    QMessageBox box(QMessageBox::Critical, title, Decode(message), QMessageBox::Ok, QApplication::activeWindow());
    // In the window's font, as every component: a path reads the same in
    // the box as in the panes.
    if (mainForm) box.setFont(FormFont(mainForm->Font));
    box.exec();
  };
  platform::BeforeBlocking = PaintNow;
}

void RunView() {
  TForm *mainForm = Application->MainForm;
  if (!mainForm) return;
  FormWindow window(mainForm);
  if (mainForm->Closed) return;
  // The threads fitting the lists' fonts end before the process does.
  ExitOnFirstPaintWhenAsked(&window, EndFittingAhead);
  window.ShowAtFormPlace();
  if (Application->AfterShow) Application->Dispatch(Application->AfterShow);
  if (mainForm->Closed) return;
  QApplication::exec();
}

}  // namespace

void BindApplicationView() {
  Application->InitializeView = InitializeView;
  Application->RunView = RunView;
}

// Measured on X11 (with a session bus and without) and offscreen, the
// window holds at most 11 descriptors beside the standard streams while it
// starts and views a picture, a sound or an archive; the rest is room for
// the accessibility bus, an input method, the sound device, the font files
// being read and the views' own.
unsigned DescriptorsNeeded() { return 24; }

}  // namespace platform::qt
