#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "list_view_internals.h"
#include "platform/qt/control_view.h"

namespace platform::qt {
namespace {

bool MovesTheFocus(int key) {
  return key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

}  // namespace

ListBox::ListBox(RowsModel *rows, QWidget *parent) : QListView(parent), rows_(rows) {
  rows->setParent(this);
  setModel(rows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTextElideMode(Qt::ElideNone);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this](const QItemSelection &selected) {
    if (syncing || selected.isEmpty()) return;
    selectedByPress_ = true;
    if (OnSelect) OnSelect(selected.first().top());
  });
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
    bool already = selectedByPress_;
    selectedByPress_ = false;
    if (!already && OnSelect) OnSelect(index.row());
  });
}

void ListBox::Refill() {
  syncing = true;
  rows_->Reset();
  syncing = false;
}

void ListBox::ShowRow(int row) {
  if (row >= rows_->rowCount(QModelIndex())) row = -1;
  QItemSelectionModel *selection = selectionModel();
  if (row < 0 ? !selection->hasSelection() : currentIndex().row() == row && selection->isRowSelected(row)) return;
  syncing = true;
  if (row < 0) {
    selection->clearSelection();
  } else {
    selection->setCurrentIndex(rows_->index(row), QItemSelectionModel::ClearAndSelect);
  }
  syncing = false;
}

// The list with the focus is marked round its rows.
void ListBox::paintEvent(QPaintEvent *event) {
  QListView::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(viewport());
  DrawFocusRing(painter, viewport()->rect(), palette());
}

// Scrolled, the ring would move with the rows: drawn afresh.
void ListBox::scrollContentsBy(int dx, int dy) {
  QListView::scrollContentsBy(dx, dy);
  if (hasFocus()) viewport()->update();
}

void ListBox::focusInEvent(QFocusEvent *event) {
  QListView::focusInEvent(event);
  viewport()->update();
}

void ListBox::focusOutEvent(QFocusEvent *event) {
  QListView::focusOutEvent(event);
  viewport()->update();
}

void ListBox::mousePressEvent(QMouseEvent *event) {
  // Only the left button selects, as in a list box of the platform.
  if (event->button() != Qt::LeftButton) return;
  selectedByPress_ = false;
  QListView::mousePressEvent(event);
}

void ListBox::keyPressEvent(QKeyEvent *event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && OnOpen) {
    if (currentIndex().isValid()) OnOpen(currentIndex().row());
    return;
  }
  // With no row selected, an arrow key selects the row the focus frame
  // stands on, and a key that would not move it (Home there) does too.
  bool none = !selectionModel()->hasSelection() && currentIndex().isValid();
  bool arrow = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
  if (!none || !arrow) QListView::keyPressEvent(event);
  if (none && !selectionModel()->hasSelection() && (arrow || MovesTheFocus(event->key())))
    selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
}

// A press or a key selects the row it reaches, Ctrl held or not: the one
// selected row cannot be taken away, only moved.
QItemSelectionModel::SelectionFlags ListBox::selectionCommand(const QModelIndex &index, const QEvent *event) const {
  if (index.isValid() && event && (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress))
    return QItemSelectionModel::ClearAndSelect;
  return QListView::selectionCommand(index, event);
}

}  // namespace platform::qt
