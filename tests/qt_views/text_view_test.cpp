// The text pane's view against Qt's own box given the same text by one
// setPlainText, side by side in one window under Qt's offscreen platform:
// whatever the memo holds and whatever it held before, the pane ends with
// the same text, blocks, formats, cursor, history and scroll bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "platform/memo.h"
#include "platform/qt/text_view.h"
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
    bool added;        // added after a line already there, not right after a clear
    bool hiddenFirst;  // the pane hidden before, shown with the new lines
  } cases[] = {
      {"one empty line", {""}, false, false},
      {"breaks inside lines, a CR before a line's own break",
       {"a\rb", "c\nd", "e\n\rf", "g\r", "\nh", "\x93\xfa\x96\x7b", ""}, false, false},
      {"a listing of many pieces after a short text", listing, false, false},
      {"another listing after a listing", again, false, false},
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

}  // namespace
