// The main window: navigation on the left, the text and picture panes on
// the right, a menu bar with two commands.
//
// The names of the components and of the handlers are the form's own, as
// its form description gives them (Memo1, KL1, yomikomi ...), and are kept
// as they are: the description binds each event to its handler by them.
#pragma once

#include "platform/components/form.h"
#include "platform/components/image.h"
#include "platform/components/memo.h"
#include "platform/components/menu.h"
#include "platform/components/navigation.h"

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent *AOwner);

  TDriveComboBox *DriveComboBox1 = nullptr;
  TFileListBox *FileListBox1 = nullptr;
  TMainMenu *MainMenu1 = nullptr;
  TMenuItem *Close1 = nullptr;
  TMenuItem *KL1 = nullptr;
  TMemo *Memo1 = nullptr;
  TDirectoryListBox *DirectoryListBox1 = nullptr;
  TImage *Image1 = nullptr;

  void Close1Click(TObject *Sender);
  void KL1Click(TObject *Sender);
  void DriveComboBox1Change(TObject *Sender);
  void yomikomi(TObject *Sender);
  void DirectoryListBox1Change(TObject *Sender);

 private:
  // Builds the window and its components from the form description.
  void CreateFromDescription();
};
