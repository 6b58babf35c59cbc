// What the window suites share: the one application, the window's fonts
// and its view bound as in peramiru, and a key pressed and let go.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

#include "platform/qt/application_view.h"
#include "platform/qt/program_fonts.h"

namespace window_test {

inline QApplication &App() {
  static int argc = 1;
  static char name[] = "peramiru_window_tests";
  static char *argv[] = {name, nullptr};
  static QApplication *app = (platform::qt::UseProgramFonts(), new QApplication(argc, argv));
  // Application->Initialize() does on the screen what it does in peramiru.
  platform::qt::BindApplicationView();
  return *app;
}

inline void SendKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    const QString &text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target, &release);
}

}  // namespace window_test
