// The navigation components of the left column: drive chooser, folder tree
// and file list. Each moves the process's current directory as it moves.
#pragma once

#include "platform/components/component.h"
#include "platform/win/drive_map.h"

// The drive chooser. Its letter is lowercase, 0 when it shows no drive.
class TDriveComboBox : public TControl {
 public:
  explicit TDriveComboBox(TComponent *AOwner);

  char Drive() const { return drive_; }
  // Shows the drive of a letter and raises OnChange before returning; does
  // nothing when the chooser already shows that letter, in either case.
  // The letter 0 shows no drive.
  void SetDrive(char letter);
  // Re-reads the drive list (the view's first fill) and raises OnChange.
  void FillList();
  // Re-reads the drive list as the chooser opens; raises nothing.
  void Refresh();

  std::vector<platform::DriveInfo> Items;
  TNotifyEvent OnChange;

 private:
  char drive_ = 0;
};

// The folder tree: the folders from the drive root down to the current one,
// then the current folder's subfolders.
class TDirectoryListBox : public TControl {
 public:
  struct Row {
    std::string Name;   // code page 932: "C:\" for the root, else the folder's shown name
    std::string Path;   // Windows form
    int Level = 0;      // 0 the root
    bool Open = false;  // on the way from the root to the current folder
  };

  explicit TDirectoryListBox(TComponent *AOwner);

  const std::string &Directory() const { return directory_; }
  // Moves to a folder: makes it the process's current directory, lists it
  // and raises OnChange. Nothing happens when it is the folder shown.
  // Raises EPlatformError when the folder cannot be entered.
  void SetDirectory(const std::string &winPath);
  // The drive of the folder shown, uppercase.
  char Drive() const;
  // Moves to the current folder of a drive, when the letter differs from the
  // drive shown (case ignored).
  void SetDrive(char letter);

  // What the user does: a click selects a row (OnClick); a double click or
  // Enter opens it (SetDirectory, then OnDblClick for a double click).
  void UserClick(int row);
  void UserOpen(int row, bool doubleClick);

  // The rows. A tree made in the folder being read ahead at the start takes
  // its subfolders here, when its rows are first asked for.
  const std::vector<Row> &Rows() const;
  // Whether the rows wait for the folder read ahead (Rows() takes them).
  bool RowsPending() const { return pending_; }
  unsigned RowsRevision = 0;  // bumped whenever the rows are rebuilt
  int ItemIndex = -1;
  int ItemHeight = 16;
  TNotifyEvent OnChange, OnClick, OnDblClick;

 private:
  void Rebuild();
  void TakeSubfolders() const;
  std::string directory_;
  mutable std::vector<Row> rows_;
  mutable bool pending_ = false;
};

// The file list: the regular files of one folder, one selected row at most.
class TFileListBox : public TControl {
 public:
  explicit TFileListBox(TComponent *AOwner);

  const std::string &Directory() const { return directory_; }
  // Shows a folder's files and makes it the process's current directory;
  // nothing happens when it already shows that folder.
  void SetDirectory(const std::string &winPath);

  // The rows, code page 932 names. A list made in the folder being read
  // ahead at the start takes them here, when they are first asked for.
  const std::vector<std::string> &Items() const;
  // Whether the rows wait for the folder read ahead (Items() takes them).
  bool RowsPending() const { return pending_; }
  int Count() const { return static_cast<int>(Items().size()); }
  bool Selected(int row) const { return row == ItemIndex; }
  // The first row of that text, or -1.
  int IndexOf(const std::string &text) const;

  // The user moves the selection (mouse or keys): raises OnClick.
  void UserSelect(int row);
  // Adds a row for a file of the shown folder that the list leaves out
  // (a dot-file), by its host name; returns its index.
  int AddHostFile(const std::string &hostName);

  unsigned ItemsRevision = 0;  // bumped whenever the rows change
  int ItemIndex = -1;
  int ItemHeight = 12;
  std::string Mask = "*.*";
  TNotifyEvent OnClick;

 private:
  std::string directory_;
  mutable std::vector<std::string> items_;
  mutable bool pending_ = false;
};
