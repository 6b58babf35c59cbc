// The start-up benchmark's end point: with PERAMIRU_EXIT_ON_FIRST_PAINT=1 the
// process ends once the paint that a window's first paint event starts has
// run to its end (the call is queued behind it). The minimal Qt window the
// start-up is timed against ends the same way.
#pragma once

#include <unistd.h>

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::qt {

class ExitOnFirstPaint : public QObject {
 public:
  ExitOnFirstPaint(QObject *parent, void (*beforeExit)()) : QObject(parent), beforeExit_(beforeExit) {}
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Paint)
      QMetaObject::invokeMethod(
          this,
          [this] {
            if (beforeExit_) beforeExit_();
            std::fflush(nullptr);
            _exit(0);
          },
          Qt::QueuedConnection);
    return false;
  }

 private:
  void (*beforeExit_)();
};

// Makes a window end the process after its first paint when the
// environment asks for it, `beforeExit` run first. Install it before the
// window is shown: showing it may paint it already.
inline void ExitOnFirstPaintWhenAsked(QWidget *window, void (*beforeExit)() = nullptr) {
  const char *asked = std::getenv("PERAMIRU_EXIT_ON_FIRST_PAINT");
  if (asked && std::strcmp(asked, "1") == 0) window->installEventFilter(new ExitOnFirstPaint(window, beforeExit));
}

}  // namespace platform::qt
