#include "platform/qt/text_view.h"

#include <QApplication>
#include <QPalette>
#include <QScrollBar>
#include <QString>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "platform/text/encoding.h"

namespace platform::qt {
namespace {

// About how many UTF-16 units one insertion into the box takes: a listing
// of many thousand lines goes in a piece at a time, so that its whole text
// is never held a second time beside the box's own.
constexpr size_t kPieceUnits = 32 * 1024;

// The room a line takes when decoded: two units a byte and its break.
size_t DecodedRoom(const std::string &line) { return 2 * line.size() + 1; }

// Lines of the pane from `first` up to `last` into `text` (whose storage it
// reuses), each followed by a line break; a lone CR or LF inside a line
// breaks it too.
void DecodeLines(const std::vector<std::string> &lines, size_t first, size_t last, QString &text) {
  size_t units = 0;
  for (size_t i = first; i < last; i++) units += DecodedRoom(lines[i]);
  text.resize(static_cast<qsizetype>(units));
  char16_t *start = reinterpret_cast<char16_t *>(text.data()), *out = start;
  for (size_t i = first; i < last; i++) {
    char16_t *lineStart = out;
    out = Cp932ToUtf16(lines[i], out);
    // A CR comes only from a byte 0D, which is never part of a pair.
    if (lines[i].find('\r') != std::string::npos) std::replace(lineStart, out, u'\r', u'\n');
    *out++ = u'\n';
  }
  text.truncate(static_cast<qsizetype>(out - start));
}

// Where the piece of the pane's lines that starts at `from` ends: as many
// lines as take at most kPieceUnits, and one at least.
size_t PieceEnd(const std::vector<std::string> &lines, size_t from) {
  size_t to = from;
  for (size_t room = 0; to < lines.size() && (to == from || room + DecodedRoom(lines[to]) <= kPieceUnits);)
    room += DecodedRoom(lines[to++]);
  return to;
}

}  // namespace

void TextBox::contextMenuEvent(QContextMenuEvent *event) {
  UseJapaneseQtTexts();
  QPlainTextEdit::contextMenuEvent(event);
}

TextView::TextView(TMemo *memo, QWidget *parent) : memo_(memo), edit_(new TextBox(parent)) {
  PlaceWidget(edit_, memo);
  edit_->setLineWrapMode(memo->WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  ShowBars(memo->ScrollBars);
  edit_->setTabChangesFocus(true);
  edit_->setContextMenuPolicy(Qt::DefaultContextMenu);
}

// Both bars always there, as in a Windows memo with both: a bar that came
// and went with the text would change the width the text wraps at, and a
// text whose height sits at the bar's threshold would lay itself out again
// and again. A bar with nothing to scroll is disabled, as the horizontal
// one is whenever the text wraps.
void TextView::ShowBars(bool shown) {
  auto policy = shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
  edit_->setVerticalScrollBarPolicy(policy);
  edit_->setHorizontalScrollBarPolicy(policy);
  for (QScrollBar *bar : {edit_->verticalScrollBar(), edit_->horizontalScrollBar()}) {
    // The window writes its texts in black in every colour group: a
    // disabled bar keeps the style's grey arrows.
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Disabled, QPalette::ButtonText,
                     QApplication::palette().color(QPalette::Disabled, QPalette::ButtonText));
    bar->setPalette(palette);
    bar->setEnabled(bar->maximum() > bar->minimum());
    QObject::connect(bar, &QScrollBar::rangeChanged, bar, [bar](int min, int max) { bar->setEnabled(max > min); });
    // A bar whose range changes has the box lay its bars out again, later,
    // as bars shown only when needed would need; that raises both bars,
    // and the next frame paints both and the frame round them, where only
    // the one that changed needs it. Neither comes or goes here, and where
    // the style's bars do not float over the text their places do not
    // depend on the ranges: the box is not told. (Where Qt names that step
    // otherwise, nothing is undone and the bars are painted as before.)
    if (!edit_->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, edit_))
      QObject::disconnect(bar, SIGNAL(rangeChanged(int, int)), edit_, SLOT(_q_showOrHideScrollBars()));
  }
}

void TextView::Sync() {
  // Shown before it is filled, so that the text is laid out once, in the
  // box as it is on the screen.
  SyncVisible(edit_, memo_);
  if (memo_->ClearCount != clearCount_ || !filled_ || memo_->Lines.size() < shown_) {
    Replace();
    clearCount_ = memo_->ClearCount;
    filled_ = true;
  } else if (memo_->Lines.size() > shown_) {
    Append(shown_);
  }
  shown_ = memo_->Lines.size();
}

void TextView::Replace() {
  const std::vector<std::string> &lines = memo_->Lines;
  // The new text starts unshaped where its first piece fits (see Shape).
  QString piece;
  const bool startsShaped = !lines.empty() && !FitsUnshaped(FirstPiece(piece));
  // The box holds no cursor while the text goes in, as in setPlainText, and
  // gets one at the start afterwards: a cursor carried along to the end
  // would have the box lay out blocks down there on its way back.
  if (!lines.empty() && startsShaped == shaped_) {
    // In place of the old text, in one edit: the box is never empty on the
    // way, which would take both bars' ranges to nothing and back and paint
    // both again in a frame of their own after the text's. It is left as
    // setPlainText leaves it: no undo history, the cursor at the start, not
    // modified, scrolled to the top.
    edit_->setTextCursor(QTextCursor());
    Append(0, true);
  } else {
    // Emptied first where the shaping changes, so that the box's font
    // changes while it holds nothing to lay out again.
    edit_->setPlainText(QString());
    if (lines.empty()) return;
    Shape(startsShaped);
    edit_->setTextCursor(QTextCursor());
    Append(0);
  }
  edit_->setTextCursor(QTextCursor(edit_->document()));
  edit_->document()->setModified(false);
  edit_->horizontalScrollBar()->setValue(0);
  edit_->verticalScrollBar()->setValue(0);
}

const QString &TextView::FirstPiece(QString &piece) const {
  DecodeLines(memo_->Lines, 0, PieceEnd(memo_->Lines, 0), piece);
  return piece;
}

void TextView::Append(size_t first, bool replace) {
  const std::vector<std::string> &lines = memo_->Lines;
  QTextDocument *document = edit_->document();
  bool undo = document->isUndoRedoEnabled();
  document->setUndoRedoEnabled(false);
  QTextCursor cursor(document);
  if (replace)
    cursor.select(QTextCursor::Document);
  else
    cursor.movePosition(QTextCursor::End);
  cursor.beginEditBlock();
  QString piece;
  for (size_t from = first; from < lines.size();) {
    const size_t to = PieceEnd(lines, from);
    DecodeLines(lines, from, to, piece);
    if (!shaped_ && !FitsUnshaped(piece)) Shape(true);
    cursor.insertText(piece);
    from = to;
  }
  cursor.endEditBlock();
  document->setUndoRedoEnabled(undo);
}

bool TextView::FitsUnshaped(const QString &text) {
  QFont font = edit_->font();
  font.setStyleStrategy(QFont::PreferDefault);
  if (!unshaped_ || unshaped_->Font() != font) unshaped_.emplace(font);
  return unshaped_->Fits(text);
}

// Each new text starts unshaped and is shaped once a piece of it would not
// come out the same unshaped (see UnshapedText); one whose first piece
// would not starts shaped.
void TextView::Shape(bool shaped) {
  if (shaped == shaped_) return;
  QFont strategy;
  if (!shaped) strategy.setStyleStrategy(QFont::PreferNoShaping);
  // Only the strategy is the box's own: family and size stay the window's.
  edit_->setFont(strategy);
  shaped_ = shaped;
}

}  // namespace platform::qt
