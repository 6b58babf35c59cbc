// The view of the file list and the folder tree: a list box of rows of a
// fixed height, the tree's rows indented by their level.
#pragma once

#include <QIcon>
#include <functional>

#include "platform/components/navigation.h"
#include "platform/qt/control_view.h"

namespace platform::qt {

class ListBox;
class RowsModel;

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
