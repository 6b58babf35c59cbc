// The view of the file list and the folder tree: a list box of rows of a
// fixed height, the tree's rows indented by their level.
#pragma once

#include <QFont>
#include <QIcon>
#include <functional>
#include <utility>

#include "platform/components/navigation.h"
#include "platform/qt/control_view.h"

namespace platform::qt {

class ListBox;
class RowsModel;

// The font the rows of a list box draw their text in, and where its
// baseline sits below the row's top.
struct RowFont {
  QFont font;
  int baseline = 0;
};

// Fits a font to rows of a height: the largest pixel size, from the font's
// own down, at which the characters that stand highest and lowest (low
// lines, descenders, accents, bars, brackets) all lie inside the row, drawn
// without antialiasing and fully hinted; the spare lines are shared above
// and below.
RowFont FitToRow(const QFont &font, int height);

// Waits for the threads that fit the lists' fonts ahead of their first
// paint to end: a list's first paint does, and so does whatever ends the
// process without its windows.
void EndFittingAhead();

// The pixel lines that the characters standing highest and lowest cover in
// `font`, drawn afresh on the calling thread: from the first above the
// baseline (negative) to the last below it.
std::pair<int, int> DrawInkLines(const QFont &font);

// The view of the file list or of the folder tree: a list box of rows of
// the control's row height, the tree's indented by their level and marked
// open or closed.
class ListView : public ControlView {
 public:
  ListView(TFileListBox *list, QWidget *parent);
  ListView(TDirectoryListBox *tree, QWidget *parent);
  QWidget *Widget() const override;
  void Sync() override;

 private:
  ListView(TControl *control, RowsModel *rows, int rowHeight, int indent, QWidget *parent);
  RowsModel *Rows() const;

  TControl *control_;
  ListBox *widget_;
  // What the control says: rows still being read, their revision, the row
  // selected.
  std::function<bool()> pending_;
  std::function<unsigned()> revision_;
  std::function<int()> selected_;
  QIcon openIcon_, closedIcon_;
  unsigned revisionShown_ = 0;
  bool filled_ = false;
};

}  // namespace platform::qt
