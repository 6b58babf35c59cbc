// The views of the file list and the folder tree: list boxes of rows of a
// fixed height, the tree's rows indented by their level.
#pragma once

#include <QFont>
#include <QIcon>

#include "platform/navigation.h"
#include "platform/qt/control_view.h"

namespace platform::qt {

class ListBox;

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

class FileListView : public ControlView {
 public:
  FileListView(TFileListBox *list, QWidget *parent);
  QWidget *Widget() const override;
  void Sync() override;

 private:
  TFileListBox *list_;
  ListBox *widget_;
  unsigned itemsRevision_ = 0;
  bool filled_ = false;
};

class DirectoryListView : public ControlView {
 public:
  DirectoryListView(TDirectoryListBox *tree, QWidget *parent);
  QWidget *Widget() const override;
  void Sync() override;

 private:
  TDirectoryListBox *tree_;
  ListBox *widget_;
  QIcon openIcon_, closedIcon_;
  unsigned rowsRevision_ = 0;
  bool filled_ = false;
};

}  // namespace platform::qt
