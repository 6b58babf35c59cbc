// The application object's windowing half: the Qt application, the message
// box of the exception guard, and the message loop of the main form.
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QSemaphore>
#include <QThreadPool>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/components/form.h"
#include "platform/host/threads.h"
#include "platform/host/warning.h"
#include "platform/qt/form_window.h"
#include "platform/qt/program_fonts.h"
#include "platform/qt/row_font.h"
#include "platform/qt/startup_benchmark_end.h"
#include "platform/win/sound.h"

namespace {

// Paints every window now, with what the models hold at this moment.
void PaintNow() {
  if (Application->SyncViews) Application->SyncViews();
  for (QWidget *window : QApplication::topLevelWidgets())
    if (window->isVisible()) window->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The connection through which the X server was found answering, kept
// until Qt has made its own: an X server resets itself when its last client
// leaves, and a connection made meanwhile waits for the reset (some 40 ms)
// or fails.
struct XProbe {
  void *connection = nullptr;
  void (*disconnect)(void *connection) = nullptr;
  void Release() {
    if (connection) disconnect(connection);
    connection = nullptr;
  }
};
XProbe xProbe;

// Whether the X server that DISPLAY names takes a connection. Asked of
// libxcb, which Qt's xcb plugin loads anyway: opened here, not linked, and
// left loaded for the plugin.
bool XServerAnswers() {
  const char *display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  void *xcb = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
  if (!xcb) return false;
  using Connect = void *(*)(const char *display, int *screen);
  using HasError = int (*)(void *connection);
  auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
  auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
  auto disconnect = reinterpret_cast<void (*)(void *)>(dlsym(xcb, "xcb_disconnect"));
  if (!connect || !hasError || !disconnect) return false;
  xProbe.Release();
  // A connection that failed is an object of its own, given back as well.
  void *connection = connect(display, nullptr);
  if (hasError(connection) != 0) return disconnect(connection), false;
  xProbe = {connection, disconnect};
  return true;
}

// Whether the Wayland compositor that WAYLAND_DISPLAY names takes a
// connection on its socket: the name's path, or the name in
// XDG_RUNTIME_DIR.
bool WaylandAnswers() {
  const char *name = std::getenv("WAYLAND_DISPLAY");
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!name || !*name || (name[0] != '/' && (!runtime || !*runtime))) return false;
  std::string path = name[0] == '/' ? name : std::string(runtime) + "/" + name;
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, path.size());
  int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return false;
  bool answers = ::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
  close(socket);
  return answers;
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

}  // namespace

void TApplication::Initialize() {
  // The program takes no command line: Qt gets the program's name only.
  static int argc = 1;
  static char name[] = "peramiru";
  static char *argv[] = {name, nullptr};
  static QApplication *app = nullptr;
  // The menu bar is the window's own: a global menu bar would be reached
  // over the session bus, from the thread Qt starts for its buses.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  if (!QApplication::instance()) {
    platform::qt::UseProgramFonts();
    app = new QApplication(argc, argv);
  }
  (void)app;
  xProbe.Release();
  KeepOneFillThread();
  StartTheBusThread();
  MessageBox = [this](const std::string &message) {
    // The event's changes are drawn before the box opens over them: a view
    // that switched to the picture pane and then failed to load the picture
    // shows that pane under the box, not the text it showed before.
    PaintNow();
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
  // The threads fitting the lists' fonts end before the process does.
  platform::qt::ExitOnFirstPaintWhenAsked(&window, platform::qt::EndFittingAhead);
  window.ShowAtFormPlace();
  if (AfterShow) Dispatch(AfterShow);
  if (MainForm->Closed) return;
  QApplication::exec();
}

// Measured on X11 (with a session bus and without) and offscreen, the
// window holds at most 11 descriptors beside the standard streams while it
// starts and views a picture, a sound or an archive; the rest is room for
// the accessibility bus, an input method, the sound device, the font files
// being read and the views' own.
unsigned TApplication::DescriptorsNeeded() { return 24; }

bool TApplication::CanShowWindows() {
  const char *chosen = std::getenv("QT_QPA_PLATFORM");
  if (!chosen || !*chosen) return XServerAnswers() || WaylandAnswers();
  // A list "wayland;xcb" is tried in its order: one that can start will.
  std::string_view list = chosen;
  for (size_t at = 0; at <= list.size();) {
    size_t end = std::min(list.find(';', at), list.size());
    std::string_view name = list.substr(at, end - at);
    if (name.starts_with("xcb") ? XServerAnswers() : name.starts_with("wayland") ? WaylandAnswers() : !name.empty())
      return true;
    at = end + 1;
  }
  return false;
}
