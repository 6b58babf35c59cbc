// The single-file view: the selected row of the file list, handled by the
// last three bytes of its path.
#include <cstring>

#include "app/main_form.h"
#include "platform/current_folder.h"
#include "platform/file_streams.h"
#include "readers/readers.h"
#include "viewer/byte_cleaner.h"
#include "viewer/panes.h"
#include "viewer/text_slices.h"
#include "viewer/texts.h"
#include "viewer/viewer_state.h"
#include "viewer/views.h"

namespace {

bool EndingIs(const char *upper, const char *lower) { return WorkText == upper || WorkText == lower; }

// The folder the views work on: the current directory, a drive root such
// as "C:\" cut to "C:".
void TakeCurrentFolder() {
  FolderPath = GetCurrentDir();
  if (FolderPath.size() == 3) FolderPath = Mid(FolderPath, 0, 2);
}

void AnnounceAndPlaySound() {
  ClearTextPane();
  AddToTextPane(FilePath + "\n\n\n");
  AddToTextPane("");
  AddToTextPane(kSoundNotice);
  PlaySoundFile(FilePath);
}

// The plain preview: the path, one blank, the first 2000 bytes cleaned.
void ShowPreview(unsigned char (&buffer)[kPreviewBufferBytes]) {
  CurrentFile = OpenForReading(FilePath);
  if (!CurrentFile) {
    AddToTextPane(FilePath);
    AddToTextPane(kRefusal);
    return;
  }
  (void)ReadStream(CurrentFile, buffer, kPreviewBytes);
  CleanPreviewBlock(buffer);
  WorkText = reinterpret_cast<const char *>(buffer);
  AddToTextPane(FilePath);
  AddToTextPane(" ");
  AddToTextPane(WorkText);
  CloseStream(CurrentFile);
  CurrentFile = nullptr;
}

}  // namespace

void ShowSelectedFile() {
  unsigned char buffer[kPreviewBufferBytes];
  ViewShown = 1;
  std::memset(buffer, 0, sizeof buffer);
  ClearTextPane();
  TakeCurrentFolder();
  WorkText = "";
  for (int row = 0; row < Form1->FileListBox1->Count(); row++) {
    if (!Form1->FileListBox1->Selected(row)) continue;
    FilePath = FolderPath + "\\" + Form1->FileListBox1->Items[row];
    WorkText = LastThree(FilePath);
    if (EndingIs("SWP", "swp")) {
      AddToTextPane(kRefusal);
      return;
    }
    if (EndingIs("BMP", "bmp") || EndingIs("ICO", "ico")) {
      ShowPicturePane();
      LoadPicture(FilePath);
      return;
    }
    ShowTextPane();
    if (EndingIs("WAV", "wav")) {
      AnnounceAndPlaySound();
      return;
    }
    if (EndingIs("DOC", "doc")) {
      DocDone = 0;
      ReadWordDocument();
      if (DocDone == 1) return;
    }
    if (EndingIs("LZH", "lzh")) {
      ListLzhMembers();
      return;
    }
    ShowPreview(buffer);
  }
}
