// The views of the file list and the folder tree: list boxes of rows of a
// fixed height, the tree's rows indented by their level.
#pragma once

#include <QIcon>

#include "platform/navigation.h"
#include "platform/qt/control_view.h"

namespace platform::qt {

class ListBox;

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
