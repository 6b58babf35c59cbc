// What the Qt view suites share: the one application and the window's font.
#pragma once

#include <QApplication>
#include <QFont>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/qt/program_fonts.h"

namespace qt_views {

// The suite's one application, whichever test makes it, with the window's
// fonts and DejaVu Sans beside them, a face that kerns and joins letters.
inline QApplication &App() {
  static int argc = 1;
  static char name[] = "peramiru_qt_views_tests";
  static char *argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) {
    std::vector<std::string> fonts = platform::qt::ProgramFontFiles();
    const std::string &mono = fonts.back();
    fonts.push_back(mono.substr(0, mono.rfind('/') + 1) + "DejaVuSans.ttf");
    if (!platform::qt::UseProgramFonts(fonts)) std::abort();
    new QApplication(argc, argv);
  }
  return *static_cast<QApplication *>(QCoreApplication::instance());
}

// The window's font: IPAGothic, then DejaVu Sans Mono for what it lacks.
inline QFont JapaneseFont(int pixels) {
  QFont font;
  font.setFamilies({"IPAGothic", "DejaVu Sans Mono"});
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  font.setPixelSize(pixels);
  return font;
}

}  // namespace qt_views
