// What the Qt view suites share: the one application and the window's font.
#pragma once

#include <QApplication>
#include <QFont>

namespace qt_views {

// The suite's one application, whichever test makes it.
inline QApplication &App() {
  static int argc = 1;
  static char name[] = "peramiru_qt_views_tests";
  static char *argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
  return *static_cast<QApplication *>(QCoreApplication::instance());
}

// The window's font as this machine gives it: IPAGothic, the one of the
// form's families that is installed.
inline QFont JapaneseFont(int pixels) {
  QFont font;
  font.setFamilies({"IPAGothic"});
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  font.setPixelSize(pixels);
  return font;
}

}  // namespace qt_views
