// The panes, sound, the files not read and the file list as the views and
// readers see them, over the main window's components.
#include "state/panes.h"

#include "app/main_form.h"
#include "app/unread_files.h"
#include "platform/files/sound.h"
#include "state/viewer_state.h"

std::function<void(const std::string &path, bool opened, int error)> UnreadFileSink;

void ClearTextPane() { Form1->Memo1->Clear(); }

void AddToTextPane(const std::string &text) { Form1->Memo1->Add(text); }

void ShowTextPane() {
  Form1->Image1->Visible = false;
  Form1->Memo1->Visible = true;
}

void ShowPicturePane() {
  Form1->Memo1->Visible = false;
  Form1->Image1->Visible = true;
}

void LoadPicture(const std::string &path) { Form1->Image1->LoadFromFile(path); }

// Flags 0: play synchronously; the call returns when the sound has ended.
void PlaySoundFile(const std::string &path) { sndPlaySoundA(path.c_str(), 0); }

void ReportUnreadFile(const std::string &path, bool opened, int error) {
  if (UnreadFileSink) UnreadFileSink(path, opened, error);
}

int FileListCount() { return Form1->FileListBox1->Count(); }

const std::string &FileListRow(int row) { return Form1->FileListBox1->Items()[row]; }

bool FileListSelected(int row) { return Form1->FileListBox1->Selected(row); }
