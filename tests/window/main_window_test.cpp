// The real window over the main form, under Qt's offscreen platform: the
// widgets show what the models hold, sit where the form puts them, and turn
// the user's actions into exactly one model event each.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "app/window_texts.h"
#include "platform/components/memo.h"
#include "platform/files/folders.h"
#include "platform/files/sound.h"
#include "platform/qt/application_view.h"
#include "platform/qt/form_window.h"
#include "platform/qt/program_fonts.h"
#include "platform/text/encoding.h"
#include "platform/win/error.h"
#include "tests/support/headless_window.h"
#include "tests/window/window_test.h"

namespace {

using platform::qt::FormWindow;
using testing_support::HeadlessWindow;
using testing_support::ScopedDrives;
using testing_support::TempDir;
using window_test::App;
using window_test::SendKey;

QString Decode(const std::string &cp932) { return QString::fromStdString(platform::Cp932ToUtf8(cp932)); }

// What the text box must hold for the memo's lines: each line and a break.
QString ExpectedText(const std::vector<std::string> &lines) {
  QString text;
  for (const std::string &line : lines) text += Decode(line) + u'\n';
  return text;
}

void SendMouse(QWidget *target, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// A list box's rows as the view shows them.
int Count(const QListView *list) { return list->model()->rowCount(); }
QString Text(const QListView *list, int row) { return list->model()->index(row, 0).data().toString(); }
int CurrentRow(const QListView *list) { return list->currentIndex().row(); }
void SetCurrentRow(QListView *list, int row) { list->setCurrentIndex(list->model()->index(row, 0)); }

// A left click (or double click) on a list row, as the mouse gives it.
void ClickRow(QListView *list, int row, bool doubleClick = false) {
  QWidget *viewport = list->viewport();
  QPoint at = list->visualRect(list->model()->index(row, 0)).center();
  SendMouse(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton);
  SendMouse(viewport, QEvent::MouseButtonRelease, at, Qt::NoButton);
  if (!doubleClick) return;
  SendMouse(viewport, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
  SendMouse(viewport, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// Files in a folder that is drive C, the main form over it, its window
// shown offscreen. D is a drive whose folder holds nothing.
class WindowTest : public ::testing::Test {
 protected:
  void Open() {
    App();
    headless_ = std::make_unique<HeadlessWindow>(c_.path());
    window_ = std::make_unique<FormWindow>(form());
    window_->ShowAtFormPlace();
    window_->activateWindow();
    QApplication::processEvents();
  }

  TForm1 *form() const { return headless_->form(); }
  template <class W>
  W *Widget(const char *name) const {
    W *widget = window_->ClientArea()->findChild<W *>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QPlainTextEdit *Memo() const { return Widget<QPlainTextEdit>("Memo1"); }
  QListView *Files() const { return Widget<QListView>("FileListBox1"); }
  QListView *Tree() const { return Widget<QListView>("DirectoryListBox1"); }
  QComboBox *Drives() const { return Widget<QComboBox>("DriveComboBox1"); }

  TempDir c_, d_;
  ScopedDrives drives_{"C=" + c_.path() + ";D=" + d_.path()};
  std::unique_ptr<HeadlessWindow> headless_;
  std::unique_ptr<FormWindow> window_;
};

TEST_F(WindowTest, StartShowsTheFormAsDescribed) {
  c_.Write("a.txt", "a");
  Open();

  EXPECT_EQ(window_->windowTitle(), QString::fromUtf8("ペラミル"));
  EXPECT_EQ(window_->pos(), QPoint(7, 89));
  EXPECT_EQ(window_->frameGeometry().size(), QSize(793, 433));
  QFont font = window_->font();
  // The window draws with the program's own fonts: for the form's
  // "ＭＳ ゴシック", IPAGothic, and DejaVu Sans Mono for what it lacks.
  ASSERT_TRUE(platform::qt::UsingProgramFonts());
  EXPECT_EQ(font.families(), (QStringList{"IPAGothic", "DejaVu Sans Mono"}));
  EXPECT_EQ(QFontInfo(font).family(), "IPAGothic");
  EXPECT_EQ(font.pixelSize(), 12);
  // The text box has the window's font, laid out unshaped for its Japanese
  // help text (IPAGothic shapes none of it).
  QFont memoFont = Memo()->font();
  EXPECT_TRUE(memoFont.styleStrategy() & QFont::PreferNoShaping);
  memoFont.setStyleStrategy(font.styleStrategy());
  EXPECT_EQ(memoFont.toString(), font.toString());
  EXPECT_EQ(memoFont.families(), font.families());

  // The help text, all 19 lines, in the text box.
  ASSERT_EQ(form()->Memo1->Lines.size(), 19u);
  EXPECT_EQ(Memo()->toPlainText(), ExpectedText(form()->Memo1->Lines));
  EXPECT_EQ(Memo()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_FALSE(Memo()->isReadOnly());

  // Every control at its place, before and after the window is resized.
  struct Case {
    const char *name;
    QRect place;
  } cases[] = {
      {"Image1", {216, 8, 561, 369}},        {"DriveComboBox1", {16, 8, 185, 18}},      {"Memo1", {216, 8, 561, 369}},
      {"FileListBox1", {16, 200, 185, 177}}, {"DirectoryListBox1", {16, 32, 185, 161}},
  };
  for (QSize size : {window_->size(), QSize(500, 300), QSize(1000, 700)}) {
    window_->resize(size);
    QApplication::processEvents();
    for (const Case &c : cases) {
      QWidget *widget = Widget<QWidget>(c.name);
      ASSERT_NE(widget, nullptr);
      EXPECT_EQ(widget->geometry(), c.place) << c.name << " at window size " << size.width();
    }
  }

  // The picture pane lies under the text pane; the text pane shows.
  QObjectList stack = window_->ClientArea()->children();
  EXPECT_LT(stack.indexOf(Widget<QWidget>("Image1")), stack.indexOf(Memo()));
  EXPECT_TRUE(Memo()->isVisible());

  // The navigation starts on the current folder: drive c, its root, its file.
  EXPECT_EQ(Drives()->currentText(), "c: " + QString::fromStdString(c_.path()));
  ASSERT_EQ(Count(Files()), 1);
  EXPECT_EQ(Text(Files(), 0), "a.txt");
  ASSERT_GE(Count(Tree()), 1);
  EXPECT_EQ(CurrentRow(Tree()), 0);
}

TEST_F(WindowTest, MenuCommandsCarryTheirAltLetters) {
  c_.Write("a.txt", "first");
  Open();
  QList<QAction *> actions = window_->menuBar()->actions();
  ASSERT_EQ(actions.size(), 2);
  struct Case {
    const char *caption;
    int alt;
  } cases[] = {{"閉じる(&C)", Qt::Key_C}, {"一行表示(&L)", Qt::Key_L}};
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(actions[i]->text(), QString::fromUtf8(cases[i].caption));
    EXPECT_EQ(QKeySequence::mnemonic(actions[i]->text()), QKeySequence(Qt::ALT | cases[i].alt)) << cases[i].caption;
  }

  // The listing replaces the help text in the box.
  actions[1]->trigger();
  EXPECT_TRUE(Memo()->toPlainText().contains("a.txt"));
  EXPECT_EQ(Memo()->toPlainText(), ExpectedText(form()->Memo1->Lines));

  // Alt+C, as the keyboard gives it, picks the close command.
  SendKey(Memo(), Qt::Key_C, Qt::AltModifier, "c");
  EXPECT_TRUE(form()->Closed);
  EXPECT_FALSE(window_->isVisible());
}

// The box decodes as Cp932ToUtf8 does, line by line, whether the memo was
// replaced or added to, and shows a lone CR or LF as a line break.
TEST_F(WindowTest, TextBoxDecodesEachLineAsTheEncodingDoes) {
  Open();
  struct Case {
    const char *name;
    std::string line;
  } cases[] = {
      {"ascii and backslash", "C:\\DATA ~"},
      {"double-byte", "\x93\xfa\x96\x7b"},      // 日本
      {"half-width katakana", "\xb1\xb2\xb3"},  // ｱｲｳ
      {"lead byte cut off at the end", "ab\x82"},
      {"next line starts with a trail byte", "\x60x"},
      {"lead byte before a space", "\x82 z"},
      {"bytes outside the code page", "\x80\xa0\xfd\xfe\xff"},
      {"lone LF and CR", "a\nb\rc"},
      {"LF CR", "d\n\re"},
      {"empty", ""},
  };
  auto expected = [](const std::vector<std::string> &lines) {
    QString text;
    for (const std::string &line : lines) text += Decode(line).replace(u'\r', u'\n') + u'\n';
    return text;
  };
  TMemo *memo = form()->Memo1;
  memo->Clear();
  memo->Add(cases[0].line);
  Application->SyncViews();
  for (const Case &c : cases) {
    if (&c != &cases[0]) memo->Add(c.line);
    Application->SyncViews();
    EXPECT_EQ(Memo()->toPlainText(), expected(memo->Lines)) << "added: " << c.name;
  }
  std::vector<std::string> lines = memo->Lines;
  memo->Clear();
  for (const std::string &line : lines) memo->Add(line);
  Application->SyncViews();
  EXPECT_EQ(Memo()->toPlainText(), expected(memo->Lines)) << "replaced";
  EXPECT_EQ(Memo()->document()->blockCount(), 15);  // 10 lines, 4 breaks inside them, an empty last block
}

TEST_F(WindowTest, EachSelectionOfAFileViewsItOnce) {
  c_.Write("a.txt", "first file");
  c_.Write("b.txt", "second\r\nfile");
  c_.Write("m.txt", "middle");
  c_.Write("\xe6\x97\xa5.txt", "nichi");  // "日.txt", after the letters
  Open();
  int views = 0;
  // A typed letter after a pause starts a search of its own.
  int interval = QApplication::keyboardInputInterval();
  QApplication::setKeyboardInputInterval(10);
  auto type = [this](int key, const char *utf8) {
    QThread::msleep(20);
    SendKey(Files(), key, Qt::NoModifier, QString::fromUtf8(utf8));
  };
  form()->FileListBox1->OnClick = [this, &views](TObject *sender) {
    views++;
    form()->yomikomi(sender);
  };

  struct Step {
    const char *name;
    std::function<void()> act;
    int row;
    const char *shows;
  } steps[] = {
      {"click on a row", [this] { ClickRow(Files(), 0); }, 0, "first file"},
      {"click on the selected row", [this] { ClickRow(Files(), 0); }, 0, "first file"},
      {"arrow key down", [this] { SendKey(Files(), Qt::Key_Down); }, 1, "second\nfile"},
      {"click on another row", [this] { ClickRow(Files(), 0); }, 0, "first file"},
      {"End", [this] { SendKey(Files(), Qt::Key_End); }, 3, "nichi"},
      {"a typed letter, from the last row round", [&] { type(Qt::Key_B, "B"); }, 1, "second\nfile"},
      {"Home", [this] { SendKey(Files(), Qt::Key_Home); }, 0, "first file"},
      {"a typed Japanese character", [&] { type(0, "\xe6\x97\xa5"); }, 3, "nichi"},
  };
  int expectedViews = 0;
  for (const Step &step : steps) {
    step.act();
    expectedViews++;
    EXPECT_EQ(views, expectedViews) << step.name;
    EXPECT_EQ(CurrentRow(Files()), step.row) << step.name;
    EXPECT_EQ(form()->FileListBox1->ItemIndex, step.row) << step.name;
    EXPECT_TRUE(Memo()->toPlainText().contains(step.shows)) << step.name << ": " << Memo()->toPlainText().toStdString();
    EXPECT_EQ(Memo()->toPlainText(), ExpectedText(form()->Memo1->Lines)) << step.name;
  }
  QApplication::setKeyboardInputInterval(interval);
}

// The most dark pixels that one line of a band of lines holds.
int DarkestLine(const QImage &image, int top, int bottom) {
  int most = 0;
  for (int y = top; y < bottom; y++) {
    int dark = 0;
    for (int x = 0; x < image.width(); x++) dark += qGray(image.pixel(x, y)) < 128;
    most = std::max(most, dark);
  }
  return most;
}

// In the file list's rows of 12 pixels and the folder tree's of 16, a name
// of underscores is drawn as a dark line inside its own row, above a row
// that keeps its own text.
TEST_F(WindowTest, UnderscoresAreDrawnInsideTheirRow) {
  c_.Write("__________", "");
  c_.Write("\xe7\x8c\xab_sjis.txt", "");  // "猫_sjis.txt"
  c_.MakeDir("____________");
  c_.MakeDir("\xe7\x8c\xab_sjis");
  Open();
  struct Case {
    const char *list;
    QListView *view;
    int row, height;
    QString name;
  } cases[] = {{"file list", Files(), 0, 12, "__________"}, {"folder tree", Tree(), 1, 16, "____________"}};
  for (const Case &c : cases) {
    ASSERT_EQ(Text(c.view, c.row), c.name) << c.list;
    ASSERT_EQ(Count(c.view), c.row + 2) << c.list;
    QImage shown = c.view->viewport()->grab().toImage();
    QRect name = c.view->visualRect(c.view->model()->index(c.row, 0));
    QRect below = c.view->visualRect(c.view->model()->index(c.row + 1, 0));
    ASSERT_EQ(name.height(), c.height) << c.list;
    ASSERT_EQ(below.top(), name.bottom() + 1) << c.list;
    // Each underscore a dash of three pixels at least.
    EXPECT_GE(DarkestLine(shown, name.top(), name.bottom() + 1), 3 * c.name.size()) << c.list;
    EXPECT_GE(DarkestLine(shown, below.top(), below.bottom() + 1), 8) << c.list;
  }
}

// The control with the keyboard focus is marked by a ring in the highlight
// colour round its edge, and only that one: the drive chooser, the folder
// tree and the file list, as Tab moves the focus along them.
TEST_F(WindowTest, TheFocusedControlIsMarked) {
  c_.Write("a.txt", "a");
  c_.MakeDir("sub");
  Open();
  const QColor ring = window_->palette().color(QPalette::Active, QPalette::Highlight);
  // Whether the ring's colour runs all round the widget's drawing, a pixel
  // inside its edge (a list draws it round its rows).
  auto marked = [&](QWidget *widget) {
    QWidget *surface =
        qobject_cast<QAbstractScrollArea *>(widget) ? static_cast<QAbstractScrollArea *>(widget)->viewport() : widget;
    const QImage image = surface->grab().toImage();
    const int w = image.width(), h = image.height();
    for (QPoint at : {QPoint(1, h / 2), QPoint(w - 2, h / 2), QPoint(w / 2, 1), QPoint(w / 2, h - 2)})
      if (image.pixelColor(at) != ring) return false;
    return true;
  };
  QWidget *controls[] = {Drives(), Tree(), Files()};
  for (QWidget *focused : controls) {
    focused->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(focused->hasFocus()) << focused->objectName().toStdString();
    for (QWidget *control : controls)
      EXPECT_EQ(marked(control), control == focused)
          << control->objectName().toStdString() << " with the focus on " << focused->objectName().toStdString();
  }
}

// What the file list draws selected is what the pane shows, after every
// action of the mouse and the keyboard: the control's selected row is the
// one row drawn selected, and the pane holds that file's view. Getting the
// focus with no row selected selects none and leaves the pane as it was.
TEST_F(WindowTest, TheListDrawsSelectedWhatThePaneShows) {
  c_.Write("a.txt", "first file");
  c_.Write("b.txt", "second file");
  c_.Write("c.txt", "third file");
  Open();
  const QString help = Memo()->toPlainText();
  auto selectedRows = [this] {
    std::vector<int> rows;
    for (const QModelIndex &index : Files()->selectionModel()->selectedIndexes()) rows.push_back(index.row());
    return rows;
  };
  auto pressRow = [this](int row, Qt::KeyboardModifiers modifiers) {
    QPoint at = Files()->visualRect(Files()->model()->index(row, 0)).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, at, Files()->viewport()->mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, modifiers);
      QApplication::sendEvent(Files()->viewport(), &event);
    }
  };
  struct Step {
    const char *name;
    std::function<void()> act;
    int row;  // the control's selected row; -1: none, the help text stays
  } steps[] = {
      {"Tab from the text pane into the list",
       [this] {
         Memo()->setFocus();
         SendKey(Memo(), Qt::Key_Tab);
       },
       -1},
      {"arrow key down with no row selected", [this] { SendKey(Files(), Qt::Key_Down); }, 0},
      {"arrow key down", [this] { SendKey(Files(), Qt::Key_Down); }, 1},
      {"Tab out to the tree and back",
       [this] {
         SendKey(Files(), Qt::Key_Tab);
         SendKey(Tree(), Qt::Key_Backtab);
       },
       1},
      {"arrow key up", [this] { SendKey(Files(), Qt::Key_Up); }, 0},
      {"Ctrl and arrow key down", [this] { SendKey(Files(), Qt::Key_Down, Qt::ControlModifier); }, 1},
      {"click on a row", [&] { pressRow(2, Qt::NoModifier); }, 2},
      {"Ctrl and click on the selected row", [&] { pressRow(2, Qt::ControlModifier); }, 2},
      {"Ctrl and Space", [this] { SendKey(Files(), Qt::Key_Space, Qt::ControlModifier, " "); }, 2},
      {"Home", [this] { SendKey(Files(), Qt::Key_Home); }, 0},
      {"Page Down", [this] { SendKey(Files(), Qt::Key_PageDown); }, 2},
  };
  for (const Step &step : steps) {
    step.act();
    QApplication::processEvents();
    int row = step.row;
    EXPECT_EQ(form()->FileListBox1->ItemIndex, row) << step.name;
    EXPECT_EQ(selectedRows(), row < 0 ? std::vector<int>{} : std::vector<int>{row}) << step.name;
    if (row < 0) {
      EXPECT_EQ(Memo()->toPlainText().toStdString(), help.toStdString()) << step.name;
    } else {
      QString path = QString::fromStdString("C:\\" + form()->FileListBox1->Items()[row]);
      EXPECT_TRUE(Memo()->toPlainText().startsWith(path + u'\n'))
          << step.name << ": " << Memo()->toPlainText().toStdString();
    }
    EXPECT_EQ(window_->focusWidget(), Files()) << step.name;
  }
}

// The platform's error box is drawn in the window's font, as every
// component is: a backslash reads as the panes draw it.
TEST_F(WindowTest, ErrorBoxTakesTheWindowsFont) {
  Open();
  auto beforeBlocking = platform::BeforeBlocking;
  TForm *mainForm = Application->MainForm;
  Application->Initialize();
  Application->MainForm = form();
  QFont boxFont, labelFont;
  QString text;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box) return;
    boxFont = box->font();
    if (auto *label = box->findChild<QLabel *>("qt_msgbox_label")) {
      labelFont = label->font();
      text = label->text();
    }
    box->done(0);
  });
  poll.start(10);
  Application->Dispatch([] { throw EPlatformError("C:\\DATA"); });
  poll.stop();
  Application->MessageBox = nullptr;
  Application->MainForm = mainForm;
  platform::BeforeBlocking = beforeBlocking;

  EXPECT_EQ(text, "C:\\DATA");
  for (const QFont &font : {boxFont, labelFont}) {
    EXPECT_EQ(font.families(), window_->font().families());
    EXPECT_EQ(font.pixelSize(), 12);
    EXPECT_EQ(QFontInfo(font).family(), "IPAGothic");
  }
}

// An event can change the list's rows and then show a message box, whose
// own event loop paints the window before the views take the new rows: the
// list then shows nothing for rows that have gone, and reads nothing past
// the control's rows.
TEST_F(WindowTest, ListPaintedBeforeItTakesShorterRows) {
  for (const char *name : {"a.txt", "b.txt", "c.txt", "one/a.txt"}) c_.Write(name, name);
  Open();
  ASSERT_EQ(Count(Files()), 3);
  form()->FileListBox1->SetDirectory("C:\\one");
  ASSERT_EQ(form()->FileListBox1->Count(), 1);
  Files()->viewport()->repaint();
  EXPECT_EQ(Text(Files(), 0), "a.txt");
  EXPECT_EQ(Text(Files(), 2), "");
  EXPECT_FALSE(Files()
                   ->model()
                   ->match(Files()->model()->index(0, 0), Qt::DisplayRole, "c", 1, Qt::MatchStartsWith | Qt::MatchWrap)
                   .size());
}

// At the start the window is built and shown while the start folder is
// still being read: the lists take its rows as the window shows.
TEST_F(WindowTest, FolderReadAheadIsShownWithTheWindow) {
  for (int i = 0; i < 20000; i++) c_.Write("f" + std::to_string(10000 + i), "");
  c_.Write("sub/inner.txt", "i");
  App();
  platform::ListFolderAhead("C:\\");
  headless_ = std::make_unique<HeadlessWindow>(c_.path());
  window_ = std::make_unique<FormWindow>(form());
  EXPECT_TRUE(form()->FileListBox1->RowsPending());
  EXPECT_TRUE(form()->DirectoryListBox1->RowsPending());
  window_->ShowAtFormPlace();
  ASSERT_EQ(Count(Files()), 20000);
  EXPECT_EQ(Text(Files(), 0), "f10000");
  EXPECT_EQ(Text(Files(), 19999), "f29999");
  ASSERT_EQ(Count(Tree()), 2);
  EXPECT_EQ(Text(Tree(), 1), "sub");
  EXPECT_EQ(CurrentRow(Tree()), 0);
}

TEST_F(WindowTest, TabWalksChooserMemoFilesTree) {
  c_.Write("a.txt", "a");
  Open();
  Drives()->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(window_->focusWidget(), Drives());
  for (QWidget *next : std::vector<QWidget *>{Memo(), Files(), Tree(), Drives()}) {
    SendKey(window_->focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(window_->focusWidget(), next) << next->objectName().toStdString();
  }
  EXPECT_EQ(Widget<QWidget>("Image1")->focusPolicy(), Qt::NoFocus);
}

TEST_F(WindowTest, PictureIsPaintedFromTheTopLeftCorner) {
  QImage red(5, 3, QImage::Format_RGB32);
  red.fill(QColor(255, 0, 0));
  ASSERT_TRUE(red.save(QString::fromStdString(c_ / "p.bmp"), "BMP"));
  Open();
  ASSERT_EQ(Text(Files(), 0), "p.bmp");
  ClickRow(Files(), 0);

  QWidget *image = Widget<QWidget>("Image1");
  ASSERT_TRUE(image->isVisible());
  EXPECT_FALSE(Memo()->isVisible());
  QImage shown = image->grab().toImage();
  EXPECT_EQ(shown.size(), QSize(561, 369));
  EXPECT_EQ(shown.pixelColor(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(shown.pixelColor(4, 2), QColor(255, 0, 0));
  EXPECT_NE(shown.pixelColor(5, 0), QColor(255, 0, 0));
  EXPECT_NE(shown.pixelColor(0, 3), QColor(255, 0, 0));
}

// A picture that cannot be read brings the platform's error box, which
// stands over the picture pane the view switched to, with the picture shown
// before: never over the text pane that the file viewed before left.
TEST_F(WindowTest, TheErrorBoxOfAPictureStandsOverThePicturePane) {
  QImage red(5, 3, QImage::Format_RGB32);
  red.fill(QColor(255, 0, 0));
  ASSERT_TRUE(red.save(QString::fromStdString(c_ / "a.bmp"), "BMP"));
  c_.Write("b.txt", std::string(2000, 'W'));
  c_.Write("c.bmp", "BM not a picture");
  Open();
  auto beforeBlocking = platform::BeforeBlocking;
  TForm *mainForm = Application->MainForm;
  Application->Initialize();
  Application->MainForm = form();
  ClickRow(Files(), 0);
  ClickRow(Files(), 1);
  QApplication::processEvents();
  ASSERT_TRUE(Memo()->isVisible());

  QWidget *image = Widget<QWidget>("Image1");
  bool boxShown = false, memoVisible = true, imageVisible = false;
  QString message;
  QImage shown;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box) return;
    boxShown = true;
    memoVisible = Memo()->isVisible();
    imageVisible = image->isVisible();
    message = box->text();
    shown = window_->grab().toImage();
    box->done(0);
  });
  poll.start(10);
  ClickRow(Files(), 2);
  poll.stop();
  Application->MessageBox = nullptr;
  Application->MainForm = mainForm;
  platform::BeforeBlocking = beforeBlocking;

  ASSERT_TRUE(boxShown);
  EXPECT_TRUE(message.contains("C:\\c.bmp")) << message.toStdString();
  EXPECT_FALSE(memoVisible);
  EXPECT_TRUE(imageVisible);
  // The window as it stood under the box: the picture at the pane's corner.
  QPoint corner = image->mapTo(window_.get(), QPoint(0, 0));
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown.pixelColor(corner), QColor(255, 0, 0));
  EXPECT_EQ(shown.pixelColor(corner + QPoint(4, 2)), QColor(255, 0, 0));
}

TEST_F(WindowTest, NavigationFollowsTheUser) {
  c_.Write("top.txt", "t");
  c_.Write("sub/inner.txt", "i");
  Open();

  // A double click opens a folder; the file list follows.
  ASSERT_EQ(Count(Tree()), 2);
  ASSERT_EQ(Text(Tree(), 1), "sub");
  ClickRow(Tree(), 1, true);
  ASSERT_EQ(Count(Files()), 1);
  EXPECT_EQ(Text(Files(), 0), "inner.txt");
  EXPECT_EQ(Text(Tree(), CurrentRow(Tree())), "sub");

  // Enter on the root goes back up.
  SetCurrentRow(Tree(), 0);
  SendKey(Tree(), Qt::Key_Return);
  ASSERT_EQ(Count(Files()), 1);
  EXPECT_EQ(Text(Files(), 0), "top.txt");

  // Drive d holds nothing: the chooser goes back to c, and shows it.
  ASSERT_EQ(Drives()->count(), 2);
  Drives()->setCurrentIndex(1);
  emit Drives()->activated(1);
  EXPECT_EQ(form()->DriveComboBox1->Drive(), 'c');
  EXPECT_EQ(Drives()->currentIndex(), 0);
  EXPECT_EQ(Text(Files(), 0), "top.txt");
}

}  // namespace
