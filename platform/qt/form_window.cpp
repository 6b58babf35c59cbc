// The window of a form and the views of its controls.
#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "platform/encoding.h"
#include "platform/image.h"
#include "platform/memo.h"
#include "platform/navigation.h"
#include "platform/qt/views.h"

namespace platform::qt {
namespace {

// Every live window; Application->SyncViews brings them all up to date.
std::vector<FormWindow *> liveWindows;

QString Decode(const std::string &cp932) {
  std::string utf8 = Cp932ToUtf8(cp932);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Code page 932 to UTF-16 for the text box, fast enough for listings of
// many thousand lines. Each byte, and each pair of bytes the text holds, is
// decoded by iconv (through Cp932ToUtf8) the first time it occurs and
// remembered; the result is what Cp932ToUtf8 gives for the whole text: a
// byte that starts no valid character (or one cut short) becomes U+FFFD and
// decoding goes on with the next byte.
class Cp932Decoder {
 public:
  Cp932Decoder() : pairs_(65536, kUnknown) {
    for (int b = 0; b < 256; b++) single_[b] = Ask(std::string(1, static_cast<char>(b)));
  }

  // Writes the text at out, which has room for two units a byte; a lone CR
  // or LF becomes a line break. Returns the end of what it wrote.
  char16_t *Decode(std::string_view bytes, char16_t *out) {
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
      int32_t c = single_[p[i]];
      if (c >= 0) {
        i++;
      } else if (i + 1 < n && (c = Pair(p[i], p[i + 1])) >= 0) {
        i += 2;
      } else {
        c = 0xFFFD;
        i++;
      }
      if (c == u'\r') c = u'\n';
      if (c < 0x10000) {
        *out++ = static_cast<char16_t>(c);
      } else {
        *out++ = QChar::highSurrogate(static_cast<char32_t>(c));
        *out++ = QChar::lowSurrogate(static_cast<char32_t>(c));
      }
    }
    return out;
  }

 private:
  static constexpr int32_t kUnknown = -2, kInvalid = -1;

  // The one character iconv makes of these bytes, or kInvalid.
  static int32_t Ask(const std::string &bytes) {
    std::string utf8 = Cp932ToUtf8(bytes);
    QList<uint> chars = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUcs4();
    if (chars.size() != 1 || chars[0] == 0xFFFD) return kInvalid;
    return static_cast<int32_t>(chars[0]);
  }

  int32_t Pair(unsigned char lead, unsigned char trail) {
    int32_t &known = pairs_[lead << 8 | trail];
    if (known == kUnknown) known = Ask(std::string{static_cast<char>(lead), static_cast<char>(trail)});
    return known;
  }

  int32_t single_[256];
  std::vector<int32_t> pairs_;
};

// Lines from `first` on, each followed by a line break.
QString DecodeLines(const std::vector<std::string> &lines, size_t first) {
  static Cp932Decoder decoder;
  size_t units = 0;
  for (size_t i = first; i < lines.size(); i++) units += 2 * lines[i].size() + 1;
  QString text(static_cast<qsizetype>(units), Qt::Uninitialized);
  char16_t *start = reinterpret_cast<char16_t *>(text.data()), *out = start;
  for (size_t i = first; i < lines.size(); i++) {
    out = decoder.Decode(lines[i], out);
    *out++ = u'\n';
  }
  text.truncate(static_cast<qsizetype>(out - start));
  return text;
}

void Guard(const std::function<void()> &event) { Application->Dispatch(event); }

void PlaceWidget(QWidget *widget, const TControl *control) {
  widget->setObjectName(QString::fromStdString(control->Name));
  widget->setGeometry(control->Left, control->Top, control->Width, control->Height);
}

void SyncVisible(QWidget *widget, const TControl *control) {
  if (widget->isHidden() == control->Visible) widget->setVisible(control->Visible);
}

// --- Text pane ---------------------------------------------------------

class MemoView : public ControlView {
 public:
  MemoView(TMemo *memo, QWidget *parent) : memo_(memo), edit_(new QPlainTextEdit(parent)) {
    PlaceWidget(edit_, memo);
    edit_->setLineWrapMode(memo->WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    auto policy = memo->ScrollBars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    edit_->setVerticalScrollBarPolicy(policy);
    edit_->setHorizontalScrollBarPolicy(policy);
    edit_->setTabChangesFocus(true);
    edit_->setContextMenuPolicy(Qt::DefaultContextMenu);
  }

  QWidget *Widget() const override { return edit_; }

  void Sync() override {
    if (memo_->ClearCount != clearCount_ || !filled_) {
      // Replaced: one new text for the whole box.
      edit_->setPlainText(DecodeLines(memo_->Lines, 0));
      clearCount_ = memo_->ClearCount;
      shown_ = memo_->Lines.size();
      filled_ = true;
    } else if (memo_->Lines.size() > shown_) {
      // Appended: one edit at the end, kept out of the undo history.
      QTextDocument *document = edit_->document();
      document->setUndoRedoEnabled(false);
      QTextCursor cursor(document);
      cursor.movePosition(QTextCursor::End);
      cursor.insertText(DecodeLines(memo_->Lines, shown_));
      document->setUndoRedoEnabled(true);
      shown_ = memo_->Lines.size();
    } else if (memo_->Lines.size() < shown_) {
      edit_->setPlainText(DecodeLines(memo_->Lines, 0));
      shown_ = memo_->Lines.size();
    }
    SyncVisible(edit_, memo_);
  }

 private:
  TMemo *memo_;
  QPlainTextEdit *edit_;
  unsigned clearCount_ = 0;
  size_t shown_ = 0;
  bool filled_ = false;
};

// --- Picture pane ------------------------------------------------------

class PictureWidget : public QWidget {
 public:
  using QWidget::QWidget;
  QImage picture;

 protected:
  // From the top-left corner, at its own size; the widget clips it.
  void paintEvent(QPaintEvent *) override {
    if (picture.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, picture);
  }
};

class ImageView : public ControlView {
 public:
  ImageView(TImage *image, QWidget *parent) : image_(image), widget_(new PictureWidget(parent)) {
    PlaceWidget(widget_, image);
    widget_->setFocusPolicy(Qt::NoFocus);
  }

  QWidget *Widget() const override { return widget_; }

  void Sync() override {
    if (image_->Revision != revision_ || !filled_) {
      revision_ = image_->Revision;
      filled_ = true;
      const TPicture &picture = image_->Picture;
      if (picture.Empty() ||
          picture.Pixels.size() < static_cast<size_t>(picture.Width) * picture.Height) {
        widget_->picture = QImage();
      } else {
        QImage converted(picture.Width, picture.Height, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < picture.Height; y++)
          std::memcpy(converted.scanLine(y), picture.Pixels.data() + static_cast<size_t>(y) * picture.Width,
                      static_cast<size_t>(picture.Width) * 4);
        widget_->picture = converted;
      }
      widget_->update();
    }
    SyncVisible(widget_, image_);
  }

 private:
  TImage *image_;
  PictureWidget *widget_;
  unsigned revision_ = 0;
  bool filled_ = false;
};

// --- List boxes --------------------------------------------------------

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

class FileListView : public ControlView {
 public:
  FileListView(TFileListBox *list, QWidget *parent) : list_(list), widget_(new ListBox(parent)) {
    PlaceWidget(widget_, list);
    widget_->setItemDelegate(new RowDelegate(list->ItemHeight, 0, widget_));
    widget_->OnSelect = [this](int row) { Guard([this, row] { list_->UserSelect(row); }); };
  }

  QWidget *Widget() const override { return widget_; }

  void Sync() override {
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

 private:
  TFileListBox *list_;
  ListBox *widget_;
  unsigned itemsRevision_ = 0;
  bool filled_ = false;
};

class DirectoryListView : public ControlView {
 public:
  DirectoryListView(TDirectoryListBox *tree, QWidget *parent) : tree_(tree), widget_(new ListBox(parent)) {
    PlaceWidget(widget_, tree);
    widget_->setItemDelegate(new RowDelegate(tree->ItemHeight, 8, widget_));
    widget_->setIconSize(QSize(16, std::min(16, tree->ItemHeight)));
    openIcon_ = widget_->style()->standardIcon(QStyle::SP_DirOpenIcon);
    closedIcon_ = widget_->style()->standardIcon(QStyle::SP_DirClosedIcon);
    widget_->OnSelect = [this](int row) { Guard([this, row] { tree_->UserClick(row); }); };
    widget_->OnOpen = [this](int row) { Guard([this, row] { tree_->UserOpen(row, false); }); };
    QObject::connect(widget_, &QListWidget::doubleClicked, widget_, [this](const QModelIndex &index) {
      int row = index.row();
      Guard([this, row] { tree_->UserOpen(row, true); });
    });
  }

  QWidget *Widget() const override { return widget_; }

  void Sync() override {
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

 private:
  TDirectoryListBox *tree_;
  ListBox *widget_;
  QIcon openIcon_, closedIcon_;
  unsigned rowsRevision_ = 0;
  bool filled_ = false;
};

// --- Drive chooser -----------------------------------------------------

// A combo box that tells before its list opens.
class DriveCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> BeforePopup;

 protected:
  void showPopup() override {
    if (BeforePopup) BeforePopup();
    QComboBox::showPopup();
  }
};

class DriveComboView : public ControlView {
 public:
  DriveComboView(TDriveComboBox *chooser, QWidget *parent) : chooser_(chooser), combo_(new DriveCombo(parent)) {
    PlaceWidget(combo_, chooser);
    // The drive list is read again each time the list opens.
    combo_->BeforePopup = [this] { Guard([this] { chooser_->Refresh(); }); };
    QObject::connect(combo_, &QComboBox::activated, combo_, [this](int index) {
      if (syncing_ || index < 0 || index >= static_cast<int>(letters_.size())) return;
      char letter = letters_[index];
      Guard([this, letter] { chooser_->SetDrive(letter); });
    });
  }

  QWidget *Widget() const override { return combo_; }

  void Sync() override {
    syncing_ = true;
    if (chooser_->Revision != revision_ || !filled_) {
      revision_ = chooser_->Revision;
      std::vector<char> letters;
      QStringList texts;
      for (const auto &drive : chooser_->Items) {
        char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(drive.Letter)));
        letters.push_back(letter);
        texts.append(QString(QChar(letter)) + QStringLiteral(": ") + QString::fromStdString(drive.HostRoot));
      }
      if (!filled_ || letters != letters_ || texts != texts_) {
        filled_ = true;
        letters_ = std::move(letters);
        texts_ = texts;
        combo_->clear();
        combo_->addItems(texts);
      }
    }
    // Always the model's drive: a chooser that went back shows it.
    char shown = static_cast<char>(std::tolower(static_cast<unsigned char>(chooser_->Drive())));
    auto found = std::find(letters_.begin(), letters_.end(), shown);
    int index = shown && found != letters_.end() ? static_cast<int>(found - letters_.begin()) : -1;
    if (combo_->currentIndex() != index) combo_->setCurrentIndex(index);
    syncing_ = false;
    SyncVisible(combo_, chooser_);
  }

 private:
  TDriveComboBox *chooser_;
  DriveCombo *combo_;
  std::vector<char> letters_;
  QStringList texts_;
  unsigned revision_ = 0;
  bool filled_ = false;
  bool syncing_ = false;
};

std::unique_ptr<ControlView> CreateView(TComponent *component, QWidget *parent) {
  if (auto *memo = dynamic_cast<TMemo *>(component)) return std::make_unique<MemoView>(memo, parent);
  if (auto *image = dynamic_cast<TImage *>(component)) return std::make_unique<ImageView>(image, parent);
  if (auto *files = dynamic_cast<TFileListBox *>(component)) return std::make_unique<FileListView>(files, parent);
  if (auto *tree = dynamic_cast<TDirectoryListBox *>(component))
    return std::make_unique<DirectoryListView>(tree, parent);
  if (auto *drives = dynamic_cast<TDriveComboBox *>(component))
    return std::make_unique<DriveComboView>(drives, parent);
  return nullptr;
}

}  // namespace

QFont FormFont(const TFont &font) {
  QStringList families{Decode(font.Name)};
  for (const std::string &name : font.Substitutes) families.append(QString::fromStdString(name));
  QFont qfont;
  qfont.setFamilies(families);
  qfont.setStyleHint(QFont::Monospace, QFont::PreferDefault);
  qfont.setFixedPitch(true);
  qfont.setPixelSize(font.PixelHeight > 0 ? font.PixelHeight : 12);
  qfont.setBold(font.Bold);
  return qfont;
}

FormWindow::FormWindow(TForm *form) : form_(form), client_(new QWidget(this)) {
  setWindowTitle(Decode(form->Caption));
  if (!form->IconResource.empty()) setWindowIcon(QIcon(QString::fromStdString(form->IconResource)));
  setFont(FormFont(form->Font));
  QPalette palette = this->palette();
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(role, Qt::black);
  setPalette(palette);

  menuBar()->setNativeMenuBar(false);
  if (form->Menu) {
    for (TMenuItem *item : form->Menu->Items) {
      QAction *action = menuBar()->addAction(Decode(item->Caption));
      action->setObjectName(QString::fromStdString(item->Name));
      connect(action, &QAction::triggered, this, [item] { Guard([item] { item->Click(); }); });
    }
  } else {
    menuBar()->hide();
  }
  setCentralWidget(client_);

  // Creation order is stacking order: a later control lies above.
  std::vector<std::pair<int, QWidget *>> tabStops;
  for (const auto &owned : form->Components) {
    auto view = CreateView(owned.get(), client_);
    if (!view) continue;
    auto *control = static_cast<TControl *>(owned.get());
    if (control->TabOrder >= 0)
      tabStops.emplace_back(control->TabOrder, view->Widget());
    else
      view->Widget()->setFocusPolicy(Qt::NoFocus);
    views_.push_back(std::move(view));
  }
  std::stable_sort(tabStops.begin(), tabStops.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  for (size_t i = 0; i + 1 < tabStops.size(); i++) setTabOrder(tabStops[i].second, tabStops[i + 1].second);
  for (auto &stop : tabStops) stop.second->setFocusPolicy(Qt::FocusPolicy(stop.second->focusPolicy() | Qt::TabFocus));
  if (!tabStops.empty()) tabStops.front().second->setFocus();

  form->OnCloseRequest = [this] { close(); };
  liveWindows.push_back(this);
  Application->SyncViews = [] {
    for (FormWindow *window : liveWindows) window->Sync();
  };
  Sync();

  // The platform fills a drive chooser's list when its window is created,
  // and the fill raises the chooser's change event.
  for (const auto &owned : form->Components)
    if (auto *chooser = dynamic_cast<TDriveComboBox *>(owned.get())) Guard([chooser] { chooser->FillList(); });
  Sync();
}

FormWindow::~FormWindow() {
  form_->OnCloseRequest = nullptr;
  liveWindows.erase(std::remove(liveWindows.begin(), liveWindows.end(), this), liveWindows.end());
  if (liveWindows.empty()) Application->SyncViews = nullptr;
}

void FormWindow::Sync() {
  for (auto &view : views_) view->Sync();
}

void FormWindow::ShowAtFormPlace() {
  move(form_->Left, form_->Top);
  resize(form_->Width, form_->Height);
  show();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  FitOuterSize();
  // A window manager may put its frame round the window only later.
  QTimer::singleShot(250, this, [this] { FitOuterSize(); });
}

// The form's size is the outer frame's: take off what the frame adds.
void FormWindow::FitOuterSize() {
  QRect frame = frameGeometry(), inner = geometry();
  QSize wanted(form_->Width - (frame.width() - inner.width()), form_->Height - (frame.height() - inner.height()));
  if (wanted != size() && !fitted_) resize(wanted);
  if (frame.size() != inner.size()) fitted_ = true;
}

void FormWindow::closeEvent(QCloseEvent *event) {
  form_->Closed = true;
  event->accept();
}

}  // namespace platform::qt
