#include <QApplication>
#include <QPainter>
#include <QStyle>

#include "list_view_internals.h"
#include "platform/qt/program_fonts.h"

namespace platform::qt {

RowDelegate::RowDelegate(int height, int indent, QObject *parent)
    : QStyledItemDelegate(parent), height_(height), indent_(indent) {}

RowDelegate::~RowDelegate() { EndFittingAhead(); }

void RowDelegate::FitAhead(const QFont &font) const { FitToRowAhead(InRowFace(font), height_); }

QSize RowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  return QSize(size.width() + Indent(index), height_);
}

void RowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
  QStyleOptionViewItem row(option);
  initStyleOption(&row, index);
  row.rect.adjust(Indent(index), 0, 0, 0);
  const QWidget *widget = option.widget;
  QStyle *style = widget ? widget->style() : QApplication::style();
  QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &row, widget);
  int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  textRect.adjust(margin, 0, -margin, 0);
  // The pane's face draws the byte 5C as the yen sign, as Japanese faces
  // do; the rows' face draws a backslash: drawn as the yen sign here too,
  // so that a path reads the same in the tree as in the pane.
  QString text = row.text;
  text.replace(QLatin1Char('\\'), QChar(0x00A5));
  row.text.clear();
  style->drawControl(QStyle::CE_ItemViewItem, &row, painter, widget);  // background, focus, icon

  const RowFont &fitted = Fitted(row.font);
  painter->save();
  painter->setClipRect(textRect);
  painter->setFont(fitted.font);
  bool selected = row.state & QStyle::State_Selected;
  painter->setPen(row.palette.color(QPalette::Normal, selected ? QPalette::HighlightedText : QPalette::Text));
  painter->drawText(textRect.left(), row.rect.top() + fitted.baseline, text);
  painter->restore();
}

int RowDelegate::Indent(const QModelIndex &index) const { return indent_ * index.data(Qt::UserRole).toInt(); }

const RowFont &RowDelegate::Fitted(const QFont &font) const {
  QString key = font.key();
  if (key != fittedKey_) {
    fittedKey_ = key;
    fitted_ = FitToRow(InRowFace(font), height_);
    EndFittingAhead();
  }
  return fitted_;
}

}  // namespace platform::qt
