#include "platform/qt/list_views.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <memory>

#include "platform/cp932.h"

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

// The rows of a list box, read from the control's model as the view asks
// for them: no item object per row, and a name is decoded the first time it
// is shown or searched. Reset whenever the model's rows are rebuilt.
class RowsModel : public QAbstractListModel {
 public:
  RowsModel(std::function<int()> count, std::function<const std::string &(int row)> name, QObject *parent)
      : QAbstractListModel(parent), count_(std::move(count)), name_(std::move(name)) {}

  // The level (kept in Qt::UserRole) and icon of a row, for the tree.
  std::function<int(int row)> Level;
  std::function<const QIcon &(int row)> Icon;
  // All the rows' names at once, for a control that keeps them so (the
  // file list): type-ahead then runs over them without a call per row.
  std::function<const std::vector<std::string> &()> Names;

  // Takes the model's rows as they are now.
  void Reset() {
    beginResetModel();
    rows_ = count_();
    decoded_.clear();
    decoded_.resize((static_cast<size_t>(rows_) + kDecodedRun - 1) / kDecodedRun);
    endResetModel();
  }

  int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : rows_; }

  // The list view asks for the index of every row as it lays them out:
  // made here without asking back for the row and column counts.
  QModelIndex index(int row, int column = 0, const QModelIndex &parent = QModelIndex()) const override {
    return row >= 0 && row < rows_ && column == 0 && !parent.isValid() ? createIndex(row, 0) : QModelIndex();
  }

  QVariant data(const QModelIndex &index, int role) const override {
    int row = index.row();
    // The control's rows can change before the view takes them again: a
    // message box shown inside an event paints the list meanwhile.
    if (!index.isValid() || row >= rows_ || row >= count_()) return {};
    switch (role) {
      case Qt::DisplayRole: return Text(row);
      case Qt::UserRole: return Level ? Level(row) : 0;
      case Qt::DecorationRole: return Icon ? QVariant(Icon(row)) : QVariant();
      default: return {};
    }
  }

  // Type-ahead: the first row from `start` on, wrapping round, whose text
  // begins with the typed text, case ignored, as the item views search.
  QModelIndexList match(const QModelIndex &start, int role, const QVariant &value, int hits,
                        Qt::MatchFlags flags) const override {
    if (role != Qt::DisplayRole || hits != 1 || rows_ == 0 || rows_ > count_() ||
        (flags & ~Qt::MatchWrap) != Qt::MatchStartsWith)
      return QAbstractListModel::match(start, role, value, hits, flags);
    QString typed = value.toString();
    int first = std::clamp(start.row(), 0, rows_ - 1);
    // Typed ASCII is matched against the names' own bytes: an ASCII
    // character on the screen is that byte in the name, and no other
    // character of code page 932 folds to an ASCII one.
    std::string ascii;
    bool byBytes = !typed.isEmpty();
    for (QChar c : typed) {
      if (c.unicode() >= 0x80) {
        byBytes = false;
        break;
      }
      ascii += cp932::AsciiLower(static_cast<char>(c.unicode()));
    }
    const std::vector<std::string> *names = Names ? &Names() : nullptr;
    auto matches = [&](int row) {
      if (!byBytes) return Text(row).startsWith(typed, Qt::CaseInsensitive);
      return BeginsWithAscii(names ? (*names)[static_cast<size_t>(row)] : name_(row), ascii);
    };
    for (int row = first; row < rows_; row++)
      if (matches(row)) return {index(row)};
    if (flags & Qt::MatchWrap)
      for (int row = 0; row < first; row++)
        if (matches(row)) return {index(row)};
    return {};
  }

 private:
  // Whether a name begins with a lowercase ASCII text, its letters folded.
  static bool BeginsWithAscii(const std::string &name, const std::string &lower) {
    if (name.size() < lower.size()) return false;
    for (size_t i = 0; i < lower.size(); i++) {
      char c = name[i];
      if (static_cast<unsigned char>(c) >= 0x80 || cp932::AsciiLower(c) != lower[i]) return false;
    }
    return true;
  }

  const QString &Text(int row) const {
    auto &run = decoded_[static_cast<size_t>(row) / kDecodedRun];
    if (!run) run = std::make_unique<QString[]>(kDecodedRun);
    QString &text = run[static_cast<size_t>(row) % kDecodedRun];
    if (text.isNull()) text = Decode(name_(row));
    return text;
  }

  std::function<int()> count_;
  std::function<const std::string &(int row)> name_;
  int rows_ = 0;
  // The names decoded so far, in runs of rows made as a row of theirs is
  // first decoded; a null text is one not decoded yet.
  static constexpr size_t kDecodedRun = 256;
  mutable std::vector<std::unique_ptr<QString[]>> decoded_;
};

}  // namespace

// A list box whose user actions come out as "a row was selected" (a press
// or a key that moves the selection, or a click on the row already
// selected: exactly one per action) and "a row was opened" (Enter).
class ListBox : public QListView {
 public:
  ListBox(RowsModel *rows, QWidget *parent) : QListView(parent), rows_(rows) {
    rows->setParent(this);
    setModel(rows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideNone);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
      if (syncing || !current.isValid()) return;
      selectedByPress_ = true;
      if (OnSelect) OnSelect(current.row());
    });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
      bool already = selectedByPress_;
      selectedByPress_ = false;
      if (!already && OnSelect) OnSelect(index.row());
    });
  }

  // Takes the model's rows again, raising nothing.
  void Refill() {
    syncing = true;
    rows_->Reset();
    syncing = false;
  }

  // Shows the model's selection without raising anything.
  void ShowRow(int row) {
    if (row >= rows_->rowCount(QModelIndex())) row = -1;
    if (currentIndex().row() == row) return;
    syncing = true;
    if (row < 0) {
      selectionModel()->clear();
    } else {
      setCurrentIndex(rows_->index(row));
    }
    syncing = false;
  }

  std::function<void(int row)> OnSelect, OnOpen;
  bool syncing = false;

 protected:
  void mousePressEvent(QMouseEvent *event) override {
    // Only the left button selects, as in a list box of the platform.
    if (event->button() != Qt::LeftButton) return;
    selectedByPress_ = false;
    QListView::mousePressEvent(event);
  }

  void keyPressEvent(QKeyEvent *event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && OnOpen) {
      if (currentIndex().isValid()) OnOpen(currentIndex().row());
      return;
    }
    QListView::keyPressEvent(event);
  }

 private:
  RowsModel *rows_;
  bool selectedByPress_ = false;
};

FileListView::FileListView(TFileListBox *list, QWidget *parent)
    : list_(list),
      widget_(new ListBox(new RowsModel([list] { return list->Count(); },
                                        [list](int row) -> const std::string & { return list->Items()[row]; }, nullptr),
                          parent)) {
  PlaceWidget(widget_, list);
  static_cast<RowsModel *>(widget_->model())->Names = [list]() -> const std::vector<std::string> & {
    return list->Items();
  };
  widget_->setItemDelegate(new RowDelegate(list->ItemHeight, 0, widget_));
  widget_->OnSelect = [this](int row) { Guard([this, row] { list_->UserSelect(row); }); };
}

QWidget *FileListView::Widget() const { return widget_; }

// Rows still being read at the start are taken once the window is shown:
// it is built and shown meanwhile.
void FileListView::Sync() {
  if (list_->RowsPending() && !widget_->window()->isVisible()) return SyncVisible(widget_, list_);
  if (!filled_ || list_->ItemsRevision != itemsRevision_) {
    filled_ = true;
    itemsRevision_ = list_->ItemsRevision;
    widget_->Refill();
  }
  widget_->ShowRow(list_->ItemIndex);
  SyncVisible(widget_, list_);
}

DirectoryListView::DirectoryListView(TDirectoryListBox *tree, QWidget *parent)
    : tree_(tree),
      widget_(new ListBox(new RowsModel([tree] { return static_cast<int>(tree->Rows().size()); },
                                        [tree](int row) -> const std::string & { return tree->Rows()[row].Name; },
                                        nullptr),
                          parent)),
      openIcon_(FolderIcon(true)),
      closedIcon_(FolderIcon(false)) {
  PlaceWidget(widget_, tree);
  auto *rows = static_cast<RowsModel *>(widget_->model());
  rows->Level = [tree](int row) { return tree->Rows()[row].Level; };
  rows->Icon = [this](int row) -> const QIcon & { return tree_->Rows()[row].Open ? openIcon_ : closedIcon_; };
  widget_->setItemDelegate(new RowDelegate(tree->ItemHeight, 8, widget_));
  widget_->setIconSize(QSize(16, std::min(16, tree->ItemHeight)));
  widget_->OnSelect = [this](int row) { Guard([this, row] { tree_->UserClick(row); }); };
  widget_->OnOpen = [this](int row) { Guard([this, row] { tree_->UserOpen(row, false); }); };
  QObject::connect(widget_, &QAbstractItemView::doubleClicked, widget_, [this](const QModelIndex &index) {
    int row = index.row();
    Guard([this, row] { tree_->UserOpen(row, true); });
  });
}

QWidget *DirectoryListView::Widget() const { return widget_; }

void DirectoryListView::Sync() {
  if (tree_->RowsPending() && !widget_->window()->isVisible()) return SyncVisible(widget_, tree_);
  if (!filled_ || tree_->RowsRevision != rowsRevision_) {
    filled_ = true;
    rowsRevision_ = tree_->RowsRevision;
    widget_->Refill();
  }
  widget_->ShowRow(tree_->ItemIndex);
  SyncVisible(widget_, tree_);
}

}  // namespace platform::qt
