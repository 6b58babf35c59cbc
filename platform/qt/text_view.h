// The view of the text pane: a plain text box.
#pragma once

#include <QPlainTextEdit>
#include <optional>

#include "platform/components/memo.h"
#include "platform/qt/control_view.h"
#include "platform/qt/unshaped_text.h"

namespace platform::qt {

// A plain text box whose context menu speaks Japanese.
class TextBox : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;

 protected:
  void contextMenuEvent(QContextMenuEvent *event) override;
};

class TextView : public ControlView {
 public:
  TextView(TMemo *memo, QWidget *parent);
  QWidget *Widget() const override { return edit_; }
  // One edit for each change: the whole text after a clear, the new lines
  // at the end after adding.
  void Sync() override;

 private:
  // Both scroll bars always on the screen, or neither; each enabled while
  // it has something to scroll.
  void ShowBars(bool shown);
  // The box's text made anew from the memo's lines, as setPlainText of them
  // would make it.
  void Replace();
  // The memo's first lines decoded into `piece`, as many as the first
  // piece Append inserts.
  const QString &FirstPiece(QString &piece) const;
  // The memo's lines from `first` on added at the end of the box's text, or
  // in place of all of it (`replace`), a piece at a time, as one edit kept
  // out of the undo history.
  void Append(size_t first, bool replace = false);
  // Whether `text` looks the same laid out unshaped in the box's font.
  bool FitsUnshaped(const QString &text);
  // The box lays out its text unshaped, or shaped as Qt does by default.
  void Shape(bool shaped);

  TMemo *memo_;
  TextBox *edit_;
  unsigned clearCount_ = 0;
  size_t shown_ = 0;
  bool filled_ = false;
  bool shaped_ = true;
  std::optional<UnshapedText> unshaped_;
};

}  // namespace platform::qt
