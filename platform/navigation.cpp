/*
 * Backs a drive chooser, a folder tree and a file list. The tree and the list move the whole
 * process: they pass a new path to SetCurrentDir, then keep the form GetCurrentDir reports and
 * list that folder again. The chooser only holds a letter and moves nothing itself. Revision
 * counters rise with changes, and handlers run last, when the control's state is already complete.
 */
#include "platform/navigation.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/encoding.h"
#include "platform/error.h"
#include "platform/folders.h"
#include "platform/winapi.h"

namespace {

// "ドライブがありません: "
constexpr char kNoSuchDrive[] = "\x83\x68\x83\x89\x83\x43\x83\x75\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1: ";

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A folder's Windows-form path joined with a name; a root keeps its one "\".
std::string JoinWinPath(const std::string &folder, const std::string &name) {
  if (!folder.empty() && folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
}

// Doubles the buffer while getcwd says ERANGE, so a path of 300 bytes fits on the second try at
// 512; another error gives an empty string.
std::string HostCurrentDir() {
  std::string path(256, '\0');
  while (!getcwd(path.data(), path.size())) {
    if (errno != ERANGE) return "";
    path.resize(path.size() * 2);
  }
  path.resize(path.find('\0'));
  return path;
}

}  // namespace

// --- drive chooser ---

TDriveComboBox::TDriveComboBox(TComponent *AOwner) : TControl(AOwner) {
  Items = platform::DriveList();
  drive_ = AsciiLower(platform::DriveLetterOf(GetCurrentDir()));
}

// Letters are compared in lowercase, so "C" after "c" is no change and OnChange stays quiet.
void TDriveComboBox::SetDrive(char letter) {
  letter = AsciiLower(letter);
  if (letter == drive_) return;
  drive_ = letter;
  Revision++;
  if (OnChange) OnChange(this);
}

// Reads the drives again but keeps the chosen letter; OnChange runs even when the list comes out
// the same.
void TDriveComboBox::FillList() {
  Items = platform::DriveList();
  Revision++;
  if (OnChange) OnChange(this);
}

// --- folder tree ---

TDirectoryListBox::TDirectoryListBox(TComponent *AOwner) : TControl(AOwner) {
  directory_ = GetCurrentDir();
  Rebuild();
}

// Lays the tree out as rows. For "C:\A\B" these are "C:\" at level 0, "A" at 1 with path "C:\A",
// and "B" at 2 with path "C:\A\B"; the subfolders of B follow at level 3.
void TDirectoryListBox::Rebuild() {
  Rows.clear();
  RowsRevision++;
  // The root: "C:\" on a drive, else the leading backslashes of a network
  // form path.
  size_t rootEnd;
  if (platform::DriveLetterOf(directory_) != 0) {
    rootEnd = std::min<size_t>(3, directory_.size());
  } else {
    rootEnd = directory_.find_first_not_of('\\');
    if (rootEnd == std::string::npos) rootEnd = directory_.size();
  }
  std::string root = directory_.substr(0, rootEnd);
  Rows.push_back({root, root, 0, true});

  // Each folder from the root down to the current one.
  int level = 0;
  size_t start = rootEnd;
  while (start < directory_.size()) {
    size_t end = directory_.find('\\', start);
    if (end == std::string::npos) end = directory_.size();
    if (end > start) Rows.push_back({directory_.substr(start, end - start), directory_.substr(0, end), ++level, true});
    start = end + 1;
  }
  // Taken before the subfolders are added, while the last row is still the current folder.
  ItemIndex = static_cast<int>(Rows.size()) - 1;

  // The current folder's subfolders, one level below it.
  for (const platform::FolderEntry &entry : platform::ListSubfolders(directory_))
    Rows.push_back({entry.Name, JoinWinPath(directory_, entry.Name), level + 1, false});
}

void TDirectoryListBox::SetDirectory(const std::string &winPath) {
  if (winPath == directory_) return;
  // Comes before any member changes: if it throws, directory_ and Rows still describe the old
  // folder.
  SetCurrentDir(winPath);
  directory_ = GetCurrentDir();
  Rebuild();
  Revision++;
  if (OnChange) OnChange(this);
}

char TDirectoryListBox::Drive() const { return platform::DriveLetterOf(directory_); }

void TDirectoryListBox::SetDrive(char letter) {
  letter = AsciiUpper(letter);
  if (letter == Drive()) return;
  if (letter == 0 || !platform::FindDrive(letter)) throw EPlatformError(kNoSuchDrive + std::string(1, letter) + ":");
  std::string folder = platform::DriveCurrentFolder(letter);
  std::string root = std::string(1, letter) + ":\\";
  try {
    SetDirectory(folder);
  } catch (const EPlatformError &) {
    // The drive's last folder has gone (or lost its rights): try its root.
    // When the root cannot be entered either, its error goes on.
    if (folder == root) throw;
    SetDirectory(root);
  }
}

// Only marks the row; the current folder moves in UserOpen.
void TDirectoryListBox::UserClick(int row) {
  ItemIndex = row;
  Revision++;
  if (OnClick) OnClick(this);
}

void TDirectoryListBox::UserOpen(int row, bool doubleClick) {
  if (row < 0 || row >= static_cast<int>(Rows.size())) return;
  std::string path = Rows[row].Path;  // Rows change as the tree moves
  // Opening the current folder's own row changes nothing here, yet a double click is still
  // reported below.
  SetDirectory(path);
  if (doubleClick && OnDblClick) OnDblClick(this);
}

// --- file list ---

TFileListBox::TFileListBox(TComponent *AOwner) : TControl(AOwner) {
  directory_ = GetCurrentDir();
  for (const platform::FolderEntry &entry : platform::ListFiles(directory_)) Items.push_back(entry.Name);
}

void TFileListBox::SetDirectory(const std::string &winPath) {
  // The same path returns without reading the folder again, so names added by AddHostFile stay
  // listed.
  if (winPath == directory_) return;
  SetCurrentDir(winPath);
  directory_ = GetCurrentDir();
  Items.clear();
  for (const platform::FolderEntry &entry : platform::ListFiles(directory_)) Items.push_back(entry.Name);
  ItemsRevision++;
  // The old index would point into the previous folder's names.
  ItemIndex = -1;
  Revision++;
}

void TFileListBox::UserSelect(int row) {
  ItemIndex = row;
  Revision++;
  if (OnClick) OnClick(this);
}

// Appends the name at the end, whatever the order of the list, and returns its index without
// selecting it.
int TFileListBox::AddHostFile(const std::string &hostName) {
  std::string name = platform::HostNameToCp932(hostName);
  Items.push_back(name);
  ItemsRevision++;
  // Ties the listed path to the host's own name, so the file can be traced from its CP932 form.
  platform::RegisterName(JoinWinPath(directory_, name), HostCurrentDir() + "/" + hostName);
  Revision++;
  return static_cast<int>(Items.size()) - 1;
}
