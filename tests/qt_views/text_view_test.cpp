// The text pane's view against Qt's own box given the same text by one
// setPlainText, side by side in one window under Qt's offscreen platform:
// whatever the memo holds and whatever it held before, the pane ends with
// the same text, blocks, formats, cursor, history and scroll bar, and paints
// what changed once.
#include "platform/qt/text_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/components/memo.h"
#include "platform/text/encoding.h"
#include "qt_views.h"

namespace {

using qt_views::App;

// What the box must hold for the memo's lines: each line and a break, a lone
// CR or LF inside a line a break as well.
QString Expected(const std::vector<std::string> &lines) {
  QString text;
  for (const std::string &line : lines)
    text += QString::fromStdString(platform::Cp932ToUtf8(line)).replace(u'\r', u'\n') + u'\n';
  return text;
}

// `count` lines like the one-line listing's: a number and a name filled to
// 25 bytes, then 201 bytes of Japanese and ASCII text.
std::vector<std::string> ListingLines(int count, int firstNumber) {
  // "日本語のテキスト、"
  const std::string japanese = "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67\x81\x41";
  std::vector<std::string> lines;
  for (int i = 0; i < count; i++) {
    char label[32];
    std::snprintf(label, sizeof label, "%d f%07d.txt", firstNumber + i, 1000000 + i);
    std::string line = label;
    line.resize(25, ' ');
    while (line.size() < 25 + 200) line += (line.size() / 18) % 2 ? japanese : std::string("int main() {}//");
    line.resize(25 + 200);
    if (static_cast<unsigned char>(line.back()) >= 0x81) line.back() = '.';  // no lead byte left alone at the end
    lines.push_back(line + "*");
  }
  return lines;
}

class TextViewTest : public ::testing::Test {
 protected:
  TextViewTest() : memo_(nullptr) {
    window_.resize(793, 433);
    memo_.SetBounds(216, 8, 561, 369);
    view_ = std::make_unique<platform::qt::TextView>(&memo_, &window_);
    reference_ = new QPlainTextEdit(&window_);
    reference_->setGeometry(Ours()->geometry());
    reference_->setLineWrapMode(Ours()->lineWrapMode());
    reference_->setVerticalScrollBarPolicy(Ours()->verticalScrollBarPolicy());
    reference_->setHorizontalScrollBarPolicy(Ours()->horizontalScrollBarPolicy());
    // Neither box draws a blinking cursor into what is compared.
    Ours()->setFocusPolicy(Qt::NoFocus);
    reference_->setFocusPolicy(Qt::NoFocus);
    view_->Sync();
    window_.show();
    QApplication::processEvents();
  }

  QPlainTextEdit *Ours() const { return static_cast<QPlainTextEdit *>(view_->Widget()); }

  QApplication &app_ = App();  // before any widget
  QWidget window_;
  TMemo memo_;
  std::unique_ptr<platform::qt::TextView> view_;
  QPlainTextEdit *reference_;
};

// The cases run one after the other on the same two boxes, so that each
// also starts from what the one before left: short to long, long to long,
// long to short, long to empty, hidden to shown. They run in Qt's default
// font, which shapes Latin text (kerning, ligatures), and again in the
// window's Japanese font, in which the pane lays out unshaped what shaping
// would leave alone: either way it must draw what Qt's box draws.
TEST_F(TextViewTest, PaneEndsAsSetPlainTextLeavesQtsBox) {
  std::vector<std::string> listing = ListingLines(3000, 0), again = ListingLines(3000, 7);
  // A user-defined character, which no font has, in the listing's last piece.
  std::vector<std::string> userDefined = listing;
  userDefined.back() += "\xf0\x40";
  struct Case {
    const char *name;
    std::vector<std::string> lines;
    bool added;                  // added after a line already there, not right after a clear
    bool hiddenFirst;            // the pane hidden before, shown with the new lines
    bool scrolledFirst = false;  // the text before scrolled to its end
  } cases[] = {
      {"one empty line", {""}, false, false},
      {"breaks inside lines, a CR before a line's own break",
       {"a\rb", "c\nd", "e\n\rf", "g\r", "\nh", "\x93\xfa\x96\x7b", ""},
       false,
       false},
      {"a listing of many pieces after a short text", listing, false, false},
      {"another listing after a listing", again, false, false},
      {"a listing after a listing scrolled to its end", listing, false, false, true},
      {"a line longer than a piece", {"x", std::string(40000, 'y'), "z"}, false, false},
      {"lines added in many pieces", listing, true, false},
      {"a listing shown after the pane was hidden", again, false, true},
      {"nothing after a listing", {}, false, false},
      // 日, a user-defined character, 本; a character only a fallback font
      // has (the n-ary sum); a listing that ends in a user-defined character
      {"characters the font does not have", {"\x93\xfa\xf0\x40\x96\x7b", "\x87\x94 = 1"}, false, false},
      {"a user-defined character in a later piece", userDefined, false, false},
      {"the same added to a line", userDefined, true, false},
  };
  for (const QFont &font : {QFont(), qt_views::JapaneseFont(12)}) {
    window_.setFont(font);
    SCOPED_TRACE(font.families().join(u',').toStdString());
    for (const Case &c : cases) {
      if (c.scrolledFirst) {
        for (QPlainTextEdit *box : {Ours(), reference_})
          box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
        QApplication::processEvents();
      }
      if (c.hiddenFirst) {
        memo_.Visible = false;
        view_->Sync();
        reference_->hide();
        QApplication::processEvents();
        memo_.Visible = true;
      }
      memo_.Clear();
      if (c.added) {
        memo_.Add("first");
        view_->Sync();
      }
      for (const std::string &line : c.lines) memo_.Add(line);
      view_->Sync();
      if (c.hiddenFirst) reference_->show();
      reference_->setPlainText(Expected(memo_.Lines));
      QApplication::processEvents();

      QPlainTextEdit *ours = Ours();
      EXPECT_EQ(ours->toPlainText(), Expected(memo_.Lines)) << c.name;
      EXPECT_EQ(ours->document()->blockCount(), reference_->document()->blockCount()) << c.name;
      EXPECT_EQ(ours->verticalScrollBar()->isVisible(), reference_->verticalScrollBar()->isVisible()) << c.name;
      EXPECT_EQ(ours->verticalScrollBar()->value(), reference_->verticalScrollBar()->value()) << c.name;
      EXPECT_EQ(ours->viewport()->width(), reference_->viewport()->width()) << c.name;
      EXPECT_EQ(ours->viewport()->grab().toImage(), reference_->viewport()->grab().toImage()) << c.name;
      if (c.added) continue;  // an addition keeps the cursor and the history it found
      EXPECT_EQ(ours->document()->toHtml(), reference_->document()->toHtml()) << c.name;
      EXPECT_EQ(ours->textCursor().position(), 0) << c.name;
      EXPECT_EQ(ours->textCursor().anchor(), 0) << c.name;
      EXPECT_EQ(ours->document()->isModified(), reference_->document()->isModified()) << c.name;
      EXPECT_EQ(ours->document()->isUndoAvailable(), reference_->document()->isUndoAvailable()) << c.name;
      EXPECT_EQ(ours->document()->isRedoAvailable(), reference_->document()->isRedoAvailable()) << c.name;
    }
  }
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Paint) paints++;
    return false;
  }
};

// A new text is painted in one frame, and only what it changes with it:
// the vertical bar where the new text scrolls otherwise than the old, never
// the horizontal one, which word wrap leaves with nothing to scroll.
TEST_F(TextViewTest, ANewTextPaintsOnlyWhatItChanges) {
  struct Case {
    const char *name;
    std::vector<std::string> lines;
    int verticalPaints;
  } cases[] = {
      {"a long text after a short one", std::vector<std::string>(60, "line"), 1},
      {"another as long", std::vector<std::string>(60, "other"), 0},
      {"a short one", {"short"}, 1},
      {"another short one", {"brief"}, 0},
  };
  QPlainTextEdit *ours = Ours();
  // Until the pane's text has been painted, and as long again as frames come.
  auto painted = [](const PaintCounter &text) {
    QElapsedTimer waited;
    waited.start();
    while (text.paints == 0 && waited.elapsed() < 5000) QApplication::processEvents();
    for (waited.start(); waited.elapsed() < 100;) QApplication::processEvents();
  };
  {
    PaintCounter text(ours->viewport());
    reference_->hide();  // which lies over the pane
    painted(text);
  }
  for (const Case &c : cases) {
    PaintCounter text(ours->viewport()), vertical(ours->verticalScrollBar()), horizontal(ours->horizontalScrollBar());
    memo_.Clear();
    for (const std::string &line : c.lines) memo_.Add(line);
    view_->Sync();
    painted(text);
    EXPECT_EQ(ours->toPlainText(), Expected(c.lines)) << c.name;
    EXPECT_EQ(text.paints, 1) << c.name;
    EXPECT_EQ(vertical.paints, c.verticalPaints) << c.name;
    EXPECT_EQ(horizontal.paints, 0) << c.name;
  }
}

// Counts the resize events of a widget: the viewport of a box is resized
// each time a scroll bar comes or goes.
class ResizeCounter : public QObject {
 public:
  explicit ResizeCounter(QWidget *widget) { widget->installEventFilter(this); }
  int resizes = 0;

 protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Resize) resizes++;
    return false;
  }
};

// Rounds of the event loop, each taking what the round before posted.
void ProcessRounds(int rounds) {
  for (int i = 0; i < rounds; i++) QApplication::processEvents();
}

// A text that sits at the vertical bar's threshold in the window's font:
// 363 pixels high at the box's full width, one more than its viewport
// shows, and 362 with the bar's width taken off. A line holding a character
// only a fallback font has (U+FFFD for a lone lead byte) is 14 pixels high,
// the others 13; the last line wraps into two lines at both widths, but at
// the full width its Latin run begins on the first of them, so both are
// high, and with the bar it begins on the second. A bar shown only when
// needed came and went for as long as the window stayed open.
std::vector<std::string> ThresholdText() {
  std::vector<std::string> lines(6, "\x80");
  lines.resize(24, "line");
  std::string last;
  for (int i = 0; i < 44; i++) last += "\x93\xfa";  // 日
  for (int i = 0; i < 10; i++) last += "xx ";
  lines.push_back(last + "\x80");
  return lines;
}

TEST_F(TextViewTest, PaneGoesIdleWhateverItsTextsHeight) {
  window_.setFont(qt_views::JapaneseFont(12));
  std::vector<std::string> lines = ThresholdText();
  // The text sits at the threshold: Qt's box, in the font the pane lays it
  // out in and without a horizontal bar, needs the vertical bar without it
  // and not with it. Fonts other than the window's would move it.
  reference_->setFont(Ours()->font());
  reference_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  reference_->setPlainText(Expected(lines));
  for (auto [policy, needsBar] : {std::pair{Qt::ScrollBarAlwaysOff, true}, {Qt::ScrollBarAlwaysOn, false}}) {
    reference_->setVerticalScrollBarPolicy(policy);
    ProcessRounds(3);
    ASSERT_EQ(reference_->verticalScrollBar()->maximum() > 0, needsBar)
        << "the text no longer sits at the threshold in the fonts "
        << Ours()->font().families().join(", ").toStdString() << ": the fixture must be made anew for them";
  }

  ResizeCounter counter(Ours()->viewport());
  for (const std::string &line : lines) memo_.Add(line);
  view_->Sync();
  ProcessRounds(10);
  counter.resizes = 0;
  ProcessRounds(100);
  EXPECT_EQ(counter.resizes, 0);
  EXPECT_EQ(Ours()->toPlainText(), Expected(lines));
}

// Both bars are always there, as in a Windows memo with both; each is
// enabled only while it has something to scroll, and with word wrap the
// horizontal one never has.
TEST_F(TextViewTest, BarsAreAlwaysShownAndEnabledWhenTheyScroll) {
  struct Case {
    const char *name;
    std::vector<std::string> lines;
    bool verticalEnabled;
  } cases[] = {
      {"one line", {"short"}, false},
      {"more lines than the pane shows", std::vector<std::string>(60, "line"), true},
      {"one long line, wrapped", {std::string(3000, 'w')}, true},
      {"short again", {"short"}, false},
  };
  for (const Case &c : cases) {
    memo_.Clear();
    for (const std::string &line : c.lines) memo_.Add(line);
    view_->Sync();
    ProcessRounds(3);
    QScrollBar *vertical = Ours()->verticalScrollBar(), *horizontal = Ours()->horizontalScrollBar();
    EXPECT_TRUE(vertical->isVisible()) << c.name;
    EXPECT_TRUE(horizontal->isVisible()) << c.name;
    EXPECT_EQ(vertical->isEnabled(), c.verticalEnabled) << c.name;
    EXPECT_FALSE(horizontal->isEnabled()) << c.name;
  }

  // A memo without bars has neither.
  TMemo bare(nullptr);
  bare.ScrollBars = false;
  bare.SetBounds(216, 8, 561, 369);
  platform::qt::TextView view(&bare, &window_);
  for (int i = 0; i < 60; i++) bare.Add("line");
  view.Sync();
  ProcessRounds(3);
  auto *edit = static_cast<QPlainTextEdit *>(view.Widget());
  EXPECT_FALSE(edit->verticalScrollBar()->isVisible());
  EXPECT_FALSE(edit->horizontalScrollBar()->isVisible());
}

}  // namespace
