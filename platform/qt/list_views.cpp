#include "platform/qt/list_views.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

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
  painter.drawPolygon(QPolygon({QPoint(1, 3), QPoint(6, 3), QPoint(7, 4), QPoint(14, 4), QPoint(14, 13), QPoint(1, 13)}));
  if (open) {
    painter.setBrush(QColor(255, 232, 150));
    painter.drawPolygon(QPolygon({QPoint(4, 7), QPoint(15, 7), QPoint(13, 13), QPoint(1, 13)}));
  }
  return QIcon(pixmap);
}

// Rows of a fixed height, indented by the level kept in Qt::UserRole.
class RowDelegate : public QStyledItemDelegate {
 public:
  RowDelegate(int height, int indent, QObject *parent)
      : QStyledItemDelegate(parent), height_(height), indent_(indent) {}

  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    return QSize(size.width() + Indent(index), height_);
  }

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    QStyleOptionViewItem row(option);
    initStyleOption(&row, index);
    row.rect.adjust(Indent(index), 0, 0, 0);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &row, widget);
    int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    textRect.adjust(margin, 0, -margin, 0);
    QString text = row.text;
    row.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &row, painter, widget);  // background, focus, icon

    // The text, centred, but never so low that what hangs below the
    // baseline (an underscore) falls out of a row lower than the font's line.
    QFontMetrics metrics(row.font);
    int baseline = std::min(row.rect.top() + (row.rect.height() + metrics.ascent() - metrics.descent()) / 2,
                            row.rect.bottom() + 1 - metrics.descent());
    painter->save();
    painter->setClipRect(textRect);
    painter->setFont(row.font);
    bool selected = row.state & QStyle::State_Selected;
    painter->setPen(row.palette.color(QPalette::Normal, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(textRect.left(), baseline, text);
    painter->restore();
  }

 private:
  int Indent(const QModelIndex &index) const { return indent_ * index.data(Qt::UserRole).toInt(); }
  int height_, indent_;
};

}  // namespace

// A list box whose user actions come out as "a row was selected" (a press
// or a key that moves the selection, or a click on the row already
// selected: exactly one per action) and "a row was opened" (Enter).
class ListBox : public QListWidget {
 public:
  explicit ListBox(QWidget *parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideNone);
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
      if (syncing || row < 0) return;
      selectedByPress_ = true;
      if (OnSelect) OnSelect(row);
    });
    connect(this, &QListWidget::clicked, this, [this](const QModelIndex &index) {
      bool already = selectedByPress_;
      selectedByPress_ = false;
      if (!already && OnSelect) OnSelect(index.row());
    });
  }

  // Shows the model's selection without raising anything.
  void ShowRow(int row) {
    if (row >= count()) row = -1;
    if (currentRow() == row) return;
    syncing = true;
    setCurrentRow(row);
    if (row < 0) clearSelection();
    syncing = false;
  }

  std::function<void(int row)> OnSelect, OnOpen;
  bool syncing = false;

 protected:
  void mousePressEvent(QMouseEvent *event) override {
    // Only the left button selects, as in a list box of the platform.
    if (event->button() != Qt::LeftButton) return;
    selectedByPress_ = false;
    QListWidget::mousePressEvent(event);
  }

  void keyPressEvent(QKeyEvent *event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && OnOpen) {
      if (currentRow() >= 0) OnOpen(currentRow());
      return;
    }
    QListWidget::keyPressEvent(event);
  }

 private:
  bool selectedByPress_ = false;
};

FileListView::FileListView(TFileListBox *list, QWidget *parent) : list_(list), widget_(new ListBox(parent)) {
  PlaceWidget(widget_, list);
  widget_->setItemDelegate(new RowDelegate(list->ItemHeight, 0, widget_));
  widget_->OnSelect = [this](int row) { Guard([this, row] { list_->UserSelect(row); }); };
}

QWidget *FileListView::Widget() const { return widget_; }

void FileListView::Sync() {
  if (!filled_ || list_->ItemsRevision != itemsRevision_) {
    filled_ = true;
    itemsRevision_ = list_->ItemsRevision;
    QStringList names;
    names.reserve(static_cast<qsizetype>(list_->Items.size()));
    for (const std::string &name : list_->Items) names.append(Decode(name));
    widget_->syncing = true;
    widget_->clear();
    widget_->addItems(names);
    widget_->syncing = false;
  }
  widget_->ShowRow(list_->ItemIndex);
  SyncVisible(widget_, list_);
}

DirectoryListView::DirectoryListView(TDirectoryListBox *tree, QWidget *parent)
    : tree_(tree), widget_(new ListBox(parent)) {
  PlaceWidget(widget_, tree);
  widget_->setItemDelegate(new RowDelegate(tree->ItemHeight, 8, widget_));
  widget_->setIconSize(QSize(16, std::min(16, tree->ItemHeight)));
  openIcon_ = FolderIcon(true);
  closedIcon_ = FolderIcon(false);
  widget_->OnSelect = [this](int row) { Guard([this, row] { tree_->UserClick(row); }); };
  widget_->OnOpen = [this](int row) { Guard([this, row] { tree_->UserOpen(row, false); }); };
  QObject::connect(widget_, &QListWidget::doubleClicked, widget_, [this](const QModelIndex &index) {
    int row = index.row();
    Guard([this, row] { tree_->UserOpen(row, true); });
  });
}

QWidget *DirectoryListView::Widget() const { return widget_; }

void DirectoryListView::Sync() {
  if (!filled_ || tree_->RowsRevision != rowsRevision_) {
    filled_ = true;
    rowsRevision_ = tree_->RowsRevision;
    widget_->syncing = true;
    widget_->clear();
    for (const auto &row : tree_->Rows) {
      auto *item = new QListWidgetItem(row.Open ? openIcon_ : closedIcon_, Decode(row.Name));
      item->setData(Qt::UserRole, row.Level);
      widget_->addItem(item);
    }
    widget_->syncing = false;
  }
  widget_->ShowRow(tree_->ItemIndex);
  SyncVisible(widget_, tree_);
}

}  // namespace platform::qt
