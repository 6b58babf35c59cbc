/*
 * Helpers that the control views share: Decode turns model text into Qt's, Guard hands user
 * actions to Application->Dispatch, and the widget helpers carry a model's name, rectangle and
 * visibility to its widget, never back.
 */
#include "platform/qt/control_view.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/components/form.h"
#include "platform/text/encoding.h"

namespace platform::qt {

QString Decode(const std::string &cp932) {
  // Room for two UTF-16 units a byte, 6 for 3 bytes; the text is then cut at the end the
  // conversion returns.
  QString text(static_cast<qsizetype>(2 * cp932.size()), Qt::Uninitialized);
  auto *start = reinterpret_cast<char16_t *>(text.data());
  text.truncate(static_cast<qsizetype>(Cp932ToUtf16(cp932, start) - start));
  return text;
}

void Guard(const std::function<void()> &action) { Application->Dispatch(action); }

void UseJapaneseQtTexts() {
  static bool tried = false;
  if (tried) return;
  // Set before loading, so a failed load is not tried again.
  tried = true;
  static QTranslator texts;
  if (texts.load(QLocale(QLocale::Japanese), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&texts);
}

void PlaceWidget(QWidget *widget, const TControl *control) {
  widget->setObjectName(QString::fromStdString(control->Name));
  widget->setGeometry(control->Left, control->Top, control->Width, control->Height);
}

void DrawFocusRing(QPainter &painter, const QRect &rect, const QPalette &palette) {
  constexpr int kWidth = 2;
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette.color(QPalette::Active, QPalette::Highlight));
  const QRect inner = rect.adjusted(kWidth, kWidth, -kWidth, -kWidth);
  // Clipped to the band, the fill spares what the control drew inside: of 100 by 20 pixels, the
  // inner 96 by 16.
  painter.setClipRegion(QRegion(rect).subtracted(QRegion(inner)));
  painter.drawRect(rect);
  painter.restore();
}

void SyncVisible(QWidget *widget, const TControl *control) {
  // isHidden holds the widget's own state even before its window shows; equal to Visible, the two
  // disagree.
  if (widget->isHidden() == control->Visible) widget->setVisible(control->Visible);
}

}  // namespace platform::qt
