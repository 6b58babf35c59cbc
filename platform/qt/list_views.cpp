#include "platform/qt/list_views.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <algorithm>

#include "list_view_internals.h"

namespace platform::qt {
namespace {

// A folder, 16 x 16, closed or open: drawn here rather than looked up in
// the desktop's icon theme, whose search of its folders would cost the
// window's start more than all of its own work.
QIcon FolderIcon(bool open) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(QColor(128, 96, 0));
  painter.setBrush(QColor(240, 200, 80));
  painter.drawPolygon(
      QPolygon({QPoint(1, 3), QPoint(6, 3), QPoint(7, 4), QPoint(14, 4), QPoint(14, 13), QPoint(1, 13)}));
  if (open) {
    painter.setBrush(QColor(255, 232, 150));
    painter.drawPolygon(QPolygon({QPoint(4, 7), QPoint(15, 7), QPoint(13, 13), QPoint(1, 13)}));
  }
  return QIcon(pixmap);
}

}  // namespace

// The rows of either list, each read from its model.
ListView::ListView(TControl *control, RowsModel *rows, int rowHeight, int indent, QWidget *parent)
    : control_(control), widget_(new ListBox(rows, parent)) {
  PlaceWidget(widget_, control);
  auto *delegate = new RowDelegate(rowHeight, indent, widget_);
  widget_->setItemDelegate(delegate);
  delegate->FitAhead(widget_->font());
}

ListView::ListView(TFileListBox *list, QWidget *parent)
    : ListView(list,
               new RowsModel([list] { return list->Count(); },
                             [list](int row) -> const std::string & { return list->Items()[row]; }, nullptr),
               list->ItemHeight, 0, parent) {
  RowsModel *rows = Rows();
  rows->Names = [list]() -> const std::vector<std::string> & { return list->Items(); };
  pending_ = [list] { return list->RowsPending(); };
  revision_ = [list] { return list->ItemsRevision; };
  selected_ = [list] { return list->ItemIndex; };
  widget_->OnSelect = [this, list](int row) { Guard([list, row] { list->UserSelect(row); }); };
}

ListView::ListView(TDirectoryListBox *tree, QWidget *parent)
    : ListView(tree,
               new RowsModel([tree] { return static_cast<int>(tree->Rows().size()); },
                             [tree](int row) -> const std::string & { return tree->Rows()[row].Name; }, nullptr),
               tree->ItemHeight, 8, parent) {
  openIcon_ = FolderIcon(true), closedIcon_ = FolderIcon(false);
  RowsModel *rows = Rows();
  rows->Level = [tree](int row) { return tree->Rows()[row].Level; };
  rows->Icon = [this, tree](int row) -> const QIcon & { return tree->Rows()[row].Open ? openIcon_ : closedIcon_; };
  widget_->setIconSize(QSize(16, std::min(16, tree->ItemHeight)));
  pending_ = [tree] { return tree->RowsPending(); };
  revision_ = [tree] { return tree->RowsRevision; };
  selected_ = [tree] { return tree->ItemIndex; };
  widget_->OnSelect = [this, tree](int row) { Guard([tree, row] { tree->UserClick(row); }); };
  widget_->OnOpen = [this, tree](int row) { Guard([tree, row] { tree->UserOpen(row, false); }); };
  QObject::connect(widget_, &QAbstractItemView::doubleClicked, widget_, [this, tree](const QModelIndex &index) {
    int row = index.row();
    Guard([tree, row] { tree->UserOpen(row, true); });
  });
}

RowsModel *ListView::Rows() const { return static_cast<RowsModel *>(widget_->model()); }

QWidget *ListView::Widget() const { return widget_; }

// Rows still being read at the start are taken once the window is shown:
// it is built and shown meanwhile.
void ListView::Sync() {
  if (pending_() && !widget_->window()->isVisible()) return SyncVisible(widget_, control_);
  if (!filled_ || revision_() != revisionShown_) {
    filled_ = true;
    revisionShown_ = revision_();
    widget_->Refill();
  }
  widget_->ShowRow(selected_());
  SyncVisible(widget_, control_);
}

}  // namespace platform::qt
