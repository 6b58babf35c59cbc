/*
 * Keeps the state behind a drive chooser, a folder tree and a file list, and raises their events
 * synchronously once that state is set. No box calls another: handlers on the events have to carry
 * a change from one to the next. The tree and the file list each hold their own folder, but both
 * move the one current folder of the program. Their listings may be put off at construction or
 * rebuild and are then read by the first call of Rows() or Items().
 */
#include "platform/components/navigation.h"

#include <algorithm>

#include "platform/files/folders.h"
#include "platform/text/cp932.h"
#include "platform/win/current_folder.h"
#include "platform/win/error.h"
#include "platform/win/name_registry.h"
#include "platform/win/platform_texts.h"
#include "platform/win/win_paths.h"

// --- drive chooser ---

TDriveComboBox::TDriveComboBox(TComponent *AOwner) : TControl(AOwner) {
  Items = platform::DriveList();
  drive_ = cp932::AsciiLower(platform::DriveLetterOf(GetCurrentDir()));
}

// Drive letters are held in lowercase here, so 'C' while on 'c' changes nothing and raises no
// event. The current folder is not touched.
void TDriveComboBox::SetDrive(char letter) {
  letter = cp932::AsciiLower(letter);
  if (letter == drive_) return;
  drive_ = letter;
  Revision++;
  if (OnChange) OnChange(this);
}

// Raises OnChange even though the selected drive stays the same, unlike SetDrive.
void TDriveComboBox::FillList() {
  Refresh();
  if (OnChange) OnChange(this);
}

void TDriveComboBox::Refresh() {
  platform::RefreshDrives();
  Items = platform::DriveList();
  Revision++;
}

// --- folder tree ---

TDirectoryListBox::TDirectoryListBox(TComponent *AOwner) : TControl(AOwner) {
  directory_ = GetCurrentDir();
  Rebuild();
}

// For C:\A\B the rows are the root at level 0, A at 1 and B at 2, with ItemIndex 2; subfolders of
// B follow at level 3.
void TDirectoryListBox::Rebuild() {
  rows_.clear();
  RowsRevision++;
  // The root, then each folder from it down to the current one.
  platform::WinPath path;
  platform::SplitAbsoluteWinPath(directory_, path);
  platform::WinPath walked{path.Drive, {}};
  std::string root = platform::FormatWinPath(walked);
  rows_.push_back({root, root, 0, true});
  for (const std::string &component : path.Components) {
    walked.Components.push_back(component);
    rows_.push_back({component, platform::FormatWinPath(walked), static_cast<int>(walked.Components.size()), true});
  }
  // Set before any subfolder is added, while the last row is still the current folder.
  ItemIndex = static_cast<int>(rows_.size()) - 1;

  // The current folder's subfolders, one level below it.
  pending_ = platform::IsListedAhead(directory_);
  if (!pending_) TakeSubfolders();
}

// Needs the current folder as the last row to get the level right, so it may run only once after
// each Rebuild.
void TDirectoryListBox::TakeSubfolders() const {
  int level = rows_.back().Level + 1;
  for (const std::string &name : platform::ListSubfolders(directory_))
    rows_.push_back({name, platform::JoinWinPath(directory_, name), level, false});
}

const std::vector<TDirectoryListBox::Row> &TDirectoryListBox::Rows() const {
  if (pending_) {
    pending_ = false;
    TakeSubfolders();
  }
  return rows_;
}

void TDirectoryListBox::SetDirectory(const std::string &winPath) {
  if (winPath == directory_) return;
  // The file list that follows the tree in the change event reads the same
  // folder: one reading serves both.
  platform::SharedFolderReading shared;
  // Comes before any member changes: if it throws, the tree still shows the old folder and
  // SetDrive can try the root. The path is then read back, so directory_ holds the form
  // GetCurrentDir gives.
  SetCurrentDir(winPath);
  directory_ = GetCurrentDir();
  Rebuild();
  Revision++;
  if (OnChange) OnChange(this);
}

char TDirectoryListBox::Drive() const { return platform::DriveLetterOf(directory_); }

void TDirectoryListBox::SetDrive(char letter) {
  letter = cp932::AsciiUpper(letter);
  if (letter == Drive()) return;
  // Refuses an unknown drive before the tree or the current folder has moved.
  if (letter == 0 || !platform::FindDrive(letter)) throw EPlatformError(kNoSuchDrive + std::string(1, letter) + ":");
  std::string folder = platform::DriveCurrentFolder(letter);
  std::string root = std::string{letter, ':', cp932::kSeparator};
  try {
    SetDirectory(folder);
  } catch (const EPlatformError &) {
    // The drive's last folder has gone (or lost its rights): try its root.
    // When the root cannot be entered either, its error goes on.
    if (folder == root) throw;
    SetDirectory(root);
  }
}

void TDirectoryListBox::UserClick(int row) {
  ItemIndex = row;
  Revision++;
  if (OnClick) OnClick(this);
}

void TDirectoryListBox::UserOpen(int row, bool doubleClick) {
  // Asking through Rows() brings in a postponed listing, so rows_ can be indexed directly below.
  if (row < 0 || row >= static_cast<int>(Rows().size())) return;
  std::string path = rows_[row].Path;  // the rows change as the tree moves
  SetDirectory(path);
  // Runs after the OnChange of SetDirectory, and also when the row was already the current folder.
  if (doubleClick && OnDblClick) OnDblClick(this);
}

// --- file list ---

TFileListBox::TFileListBox(TComponent *AOwner) : TControl(AOwner) {
  directory_ = GetCurrentDir();
  pending_ = platform::IsListedAhead(directory_);
  if (!pending_) items_ = platform::ListFiles(directory_);
}

const std::vector<std::string> &TFileListBox::Items() const {
  if (pending_) {
    pending_ = false;
    items_ = platform::ListFiles(directory_);
  }
  return items_;
}

void TFileListBox::SetDirectory(const std::string &winPath) {
  if (winPath == directory_) return;
  SetCurrentDir(winPath);
  directory_ = GetCurrentDir();
  // The list is read at once here, so a reading still put off for the old folder must not run
  // later.
  pending_ = false;
  items_ = platform::ListFiles(directory_);
  ItemsRevision++;
  // The old index pointed into the previous folder's list.
  ItemIndex = -1;
  Revision++;
}

void TFileListBox::UserSelect(int row) {
  ItemIndex = row;
  Revision++;
  if (OnClick) OnClick(this);
}

int TFileListBox::IndexOf(const std::string &text) const {
  const std::vector<std::string> &items = Items();
  auto found = std::find(items.begin(), items.end(), text);
  return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

int TFileListBox::AddHostFile(const std::string &hostName) {
  // Called for its effect: a listing still pending would later replace items_ and drop the name
  // added here.
  Items();
  items_.push_back(platform::DisplayName(platform::WinToHostPath(directory_), hostName));
  ItemsRevision++;
  Revision++;
  return static_cast<int>(items_.size()) - 1;
}
