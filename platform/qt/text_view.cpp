#include "platform/qt/text_view.h"

#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "platform/encoding.h"

namespace platform::qt {

QString DecodeLines(const std::vector<std::string> &lines, size_t first) {
  size_t units = 0;
  for (size_t i = first; i < lines.size(); i++) units += 2 * lines[i].size() + 1;
  QString text(static_cast<qsizetype>(units), Qt::Uninitialized);
  char16_t *start = reinterpret_cast<char16_t *>(text.data()), *out = start;
  for (size_t i = first; i < lines.size(); i++) {
    char16_t *lineStart = out;
    out = Cp932ToUtf16(lines[i], out);
    std::replace(lineStart, out, u'\r', u'\n');
    *out++ = u'\n';
  }
  text.truncate(static_cast<qsizetype>(out - start));
  return text;
}

void TextBox::contextMenuEvent(QContextMenuEvent *event) {
  UseJapaneseQtTexts();
  QPlainTextEdit::contextMenuEvent(event);
}

TextView::TextView(TMemo *memo, QWidget *parent) : memo_(memo), edit_(new TextBox(parent)) {
  PlaceWidget(edit_, memo);
  edit_->setLineWrapMode(memo->WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  auto policy = memo->ScrollBars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  edit_->setVerticalScrollBarPolicy(policy);
  edit_->setHorizontalScrollBarPolicy(policy);
  edit_->setTabChangesFocus(true);
  edit_->setContextMenuPolicy(Qt::DefaultContextMenu);
}

void TextView::Sync() {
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

}  // namespace platform::qt
