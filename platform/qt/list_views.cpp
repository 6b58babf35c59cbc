#include "platform/qt/list_views.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QFontInfo>
#include <QHash>
#include <QImage>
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
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/host/threads.h"
#include "platform/qt/program_fonts.h"
#include "platform/text/cp932.h"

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

// What stands highest and lowest among the characters a name can hold:
// "_＿gjpqyｇｊｐｑｙЁÅ¨´｀＾￣ﾞﾟ|｜()[]{}（）［］「」『』【】鬱龠", the low lines,
// descenders, the diaeresis of Ё, the ring of Å, the marks, bars, brackets
// and dense kanji.
const char16_t kInkProbe[] =
    u"_\uFF3Fgjpqy\uFF47\uFF4A\uFF50\uFF51\uFF59\u0401\u212B\u00A8\u00B4\uFF40\uFF3E\uFFE3\uFF9E\uFF9F"
    u"|\uFF5C()[]{}\uFF08\uFF09\uFF3B\uFF3D\u300C\u300D\u300E\u300F\u3010\u3011\u9B31\u9FA0";

// The threads fitting row fonts ahead of the first paint.
std::mutex fittingMutex;
std::vector<std::thread> fittingAhead;

// The ink lines of a font, worked out once for each font: drawing the
// probe fully hinted costs some million instructions a size, and the file
// list and the folder tree share their sizes. Any thread may ask: the first
// to ask for a font draws it, and the others wait for its lines.
std::pair<int, int> InkLines(const QFont &font) {
  static std::mutex mutex;
  static QHash<QString, std::shared_future<std::pair<int, int>>> known;
  const QString key = font.key();
  std::promise<std::pair<int, int>> drawing;
  std::shared_future<std::pair<int, int>> lines;
  bool mine = false;
  {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = known.find(key);
    if (found == known.end()) {
      found = known.insert(key, drawing.get_future().share());
      mine = true;
    }
    lines = *found;
  }
  if (mine) drawing.set_value(DrawInkLines(font));
  return lines.get();
}

// Rows of a fixed height, indented by the level kept in Qt::UserRole, their
// text in the view's font fitted to the row.
class RowDelegate : public QStyledItemDelegate {
 public:
  RowDelegate(int height, int indent, QObject *parent)
      : QStyledItemDelegate(parent), height_(height), indent_(indent) {}
  ~RowDelegate() override { EndFittingAhead(); }

  // Starts fitting `font` to the rows on a thread of its own, so that the
  // probe is drawn while the window is still being made and shown; the
  // first paint takes the fit from there, waiting for what is being drawn.
  // Where no thread may run beside the window's, or none starts, that paint
  // fits the font itself.
  void FitAhead(const QFont &font) const {
    if (platform::ThreadsBeside() == 0) return;
    // A font of its own: copies of a QFont share what they look up, and the
    // thread looks up the font's engines.
    const QFont row = InRowFace(font);
    QFont own;
    own.fromString(row.toString());
    own.setFamilies(row.families());
    if (own.key() != row.key()) return;
    std::thread thread;
    if (!platform::StartThread(thread, [own = std::move(own), height = height_] { FitToRow(own, height); })) return;
    std::lock_guard<std::mutex> lock(fittingMutex);
    fittingAhead.push_back(std::move(thread));
  }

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

 private:
  int Indent(const QModelIndex &index) const { return indent_ * index.data(Qt::UserRole).toInt(); }

  // The row font for the view's font, worked out once for each font.
  const RowFont &Fitted(const QFont &font) const {
    QString key = font.key();
    if (key != fittedKey_) {
      fittedKey_ = key;
      fitted_ = FitToRow(InRowFace(font), height_);
      EndFittingAhead();
    }
    return fitted_;
  }

  int height_, indent_;
  mutable QString fittedKey_;
  mutable RowFont fitted_;
};

}  // namespace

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

void EndFittingAhead() {
  std::lock_guard<std::mutex> lock(fittingMutex);
  for (std::thread &thread : fittingAhead) thread.join();
  fittingAhead.clear();
}

std::pair<int, int> DrawInkLines(const QFont &font) {
  constexpr int kBaseline = 64;
  QImage image(640, 2 * kBaseline, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(8, kBaseline, QString::fromUtf16(kInkProbe));
  painter.end();
  int top = 0, bottom = -1;
  for (int y = 0; y < image.height(); y++) {
    auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    if (std::any_of(line, line + image.width(), [](QRgb pixel) { return pixel != 0xffffffffu; })) {
      if (bottom < top) top = y - kBaseline;
      bottom = y - kBaseline;
    }
  }
  return {top, bottom};
}

// Drawn without antialiasing, a stroke thinner than a pixel still takes a
// whole one: IPAGothic's low line is 0.3 pixels thick at 12 pixels, a faint
// grey line antialiased, and none at all under full hinting. Fully hinted,
// the characters of a fixed-pitch font stand at even steps of whole pixels.
// Below 6 pixels nothing is legible: a row lower than that gets the 6
// pixels, centred.
RowFont FitToRow(const QFont &font, int height) {
  RowFont fitted{font, 0};
  fitted.font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoAntialias));
  fitted.font.setHintingPreference(QFont::PreferFullHinting);
  int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
  constexpr int kSmallest = 6;
  std::pair<int, int> ink;
  for (;; pixels--) {
    fitted.font.setPixelSize(pixels);
    ink = InkLines(fitted.font);
    if (ink.second - ink.first + 1 <= height || pixels <= kSmallest) break;
  }
  int spare = height - (ink.second - ink.first + 1);
  fitted.baseline = spare / 2 - ink.first;
  return fitted;
}

// A list box whose user actions come out as "a row was selected" (a press
// or a key that selects a row, or a click on the row already selected:
// exactly one per action) and "a row was opened" (Enter). What it draws
// selected is the control's selected row at every moment: a row is shown
// only once it is selected, and getting the focus with no row selected
// selects none (the focus frame stands on the first row).
class ListBox : public QListView {
 public:
  ListBox(RowsModel *rows, QWidget *parent) : QListView(parent), rows_(rows) {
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

  // Takes the model's rows again, raising nothing.
  void Refill() {
    syncing = true;
    rows_->Reset();
    syncing = false;
  }

  // Shows the model's selection, and the focus frame on it, without raising
  // anything. With no row selected the focus frame stays where it is.
  void ShowRow(int row) {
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

  std::function<void(int row)> OnSelect, OnOpen;
  bool syncing = false;

 protected:
  // The list with the focus is marked round its rows.
  void paintEvent(QPaintEvent *event) override {
    QListView::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(viewport());
    DrawFocusRing(painter, viewport()->rect(), palette());
  }
  // Scrolled, the ring would move with the rows: drawn afresh.
  void scrollContentsBy(int dx, int dy) override {
    QListView::scrollContentsBy(dx, dy);
    if (hasFocus()) viewport()->update();
  }
  void focusInEvent(QFocusEvent *event) override {
    QListView::focusInEvent(event);
    viewport()->update();
  }
  void focusOutEvent(QFocusEvent *event) override {
    QListView::focusOutEvent(event);
    viewport()->update();
  }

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
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index, const QEvent *event) const override {
    if (index.isValid() && event && (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress))
      return QItemSelectionModel::ClearAndSelect;
    return QListView::selectionCommand(index, event);
  }

 private:
  static bool MovesTheFocus(int key) {
    return key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
  }

  RowsModel *rows_;
  bool selectedByPress_ = false;
};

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
