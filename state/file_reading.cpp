// A file that does not open, or whose read fails, is refused in one place.
#include "state/file_reading.h"

#include "platform/files/file_streams.h"
#include "state/panes.h"
#include "state/texts.h"
#include "state/viewer_state.h"

bool RefuseUnreadFile() {
  if (CurrentFile && !StreamFailed(CurrentFile)) return false;
  // The views read one file at a time: the layer's last error is this file's.
  if (CurrentFile)
    ReportUnreadFile(FilePath, true, platform::LastReadError());
  else
    ReportUnreadFile(FilePath, false, platform::LastOpenError());
  CloseCurrentFile();
  return true;
}

void CloseCurrentFile() {
  CloseStream(CurrentFile);
  CurrentFile = nullptr;
}

void ShowRefusal() {
  AddToTextPane(FilePath);
  AddToTextPane(kRefusal);
}
