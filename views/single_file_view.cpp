// The single-file view: the selected row of the file list, handled by the
// last three bytes of its path.
#include "views/single_file_view.h"

#include <cstring>

#include "platform/files/file_streams.h"
#include "platform/win/current_folder.h"
#include "readers/lzh_listing.h"
#include "readers/word_reader.h"
#include "state/file_reading.h"
#include "state/panes.h"
#include "state/text_slices.h"
#include "state/texts.h"
#include "state/viewer_state.h"
#include "views/byte_cleaner.h"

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

// The plain preview: the path, one blank, the first 2000 bytes cleaned. A
// file that does not open, or whose read fails, is shown as not opening.
void ShowPreview(unsigned char (&buffer)[kPreviewBufferBytes]) {
  CurrentFile = OpenForReading(FilePath);
  if (CurrentFile) (void)ReadStream(CurrentFile, buffer, kPreviewBytes);
  if (RefuseUnreadFile()) {
    ShowRefusal();
    return;
  }
  CleanPreviewBlock(buffer);
  WorkText = reinterpret_cast<const char *>(buffer);
  AddToTextPane(FilePath);
  AddToTextPane(" ");
  AddToTextPane(WorkText);
  CloseCurrentFile();
}

}  // namespace

void ShowSelectedFile() {
  unsigned char buffer[kPreviewBufferBytes];
  ViewShown = 1;
  std::memset(buffer, 0, sizeof buffer);
  ClearTextPane();
  TakeCurrentFolder();
  WorkText = "";
  // Every row is asked whether it is selected; the count is taken once, as
  // nothing in the walk changes the list, and a list of 100,000 rows is
  // walked at each selection.
  const int rows = FileListCount();
  for (int row = 0; row < rows; row++) {
    if (!FileListSelected(row)) continue;
    FilePath = FolderPath + "\\" + FileListRow(row);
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
