// Keeping the drive chooser, the folder tree and the file list in step.
#include "app/main_form.h"
#include "platform/win/current_folder.h"
#include "platform/win/file_search.h"
#include "state/panes.h"
#include "state/text_slices.h"
#include "state/texts.h"
#include "state/viewer_state.h"

// The folder tree follows the chooser, but only to a drive whose root holds
// an entry; otherwise the chooser goes back to the last ready drive. The
// revert raises the chooser's change event once more, nested in this run.
void TForm1::DriveComboBox1Change(TObject *) {
  char letter = DriveComboBox1->Drive();
  FolderPath = letter ? std::string(1, letter) : std::string();
  FolderPath = Mid(FolderPath, 0, 1) + ":\\";
  TSearchRec search;
  DriveProbe = FindFirst(FolderPath + "*.*", faAnyFile, search);
  FindClose(search);
  if (DriveProbe != 0) {
    // A chooser that shows no drive has nothing to go back from: leave it.
    if (letter == 0) return;
    FolderPath = Mid(LastDrive, 0, 1);
    DriveComboBox1->SetDrive(FolderPath.empty() ? 0 : FolderPath[0]);
    return;
  }
  DirectoryListBox1->SetDrive(DriveComboBox1->Drive());
  LastDrive = std::string(1, DriveComboBox1->Drive());
}

// The file list follows the tree; once anything has been shown, the pane
// shows the current folder.
void TForm1::DirectoryListBox1Change(TObject *) {
  FileListBox1->SetDirectory(DirectoryListBox1->Directory());
  if (ViewShown == 0) return;
  FolderPath = GetCurrentDir();
  ClearTextPane();
  AddToTextPane(kCurrentFolderLabel + FolderPath);
}
