// What the views of the controls share: the view base, code page 932 text
// on the screen, placing a widget at its model's rectangle, and running a
// user action through the application's exception guard.
#pragma once

#include <QPainter>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "platform/components/component.h"

namespace platform::qt {

// Mirrors one control: Sync() shows what changed in the model since the
// last call.
class ControlView {
 public:
  virtual ~ControlView() = default;
  virtual QWidget *Widget() const = 0;
  virtual void Sync() = 0;
};

// A code page 932 text as the screen shows it.
QString Decode(const std::string &cp932);

// Runs a user action inside the application's exception guard.
void Guard(const std::function<void()> &action);

// Qt's own texts of the boxes (the text pane's context menu, the message
// box's button) in Japanese, like the rest of the window. Loaded the first
// time a box needs them, not at start.
void UseJapaneseQtTexts();

// Names the widget after its model and puts it at the model's rectangle.
void PlaceWidget(QWidget *widget, const TControl *control);

// The mark of the control that has the keyboard focus: a band two pixels
// wide in the palette's highlight colour, just inside `rect`.
void DrawFocusRing(QPainter &painter, const QRect &rect, const QPalette &palette);

// Shows or hides the widget as its model is.
void SyncVisible(QWidget *widget, const TControl *control);

}  // namespace platform::qt
