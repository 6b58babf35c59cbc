// The one-line listing: every file of the current folder as a running
// number, its name and its head line. In a system folder (its path, after
// the drive, begins with "WINDOWS" or "win95") the swap files are left out.
// The heads are read ahead of the walk, in its order.
#include "views/one_line_listing.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/files/file_streams.h"
#include "platform/files/heads_ahead.h"
#include "platform/win/current_folder.h"
#include "state/file_reading.h"
#include "state/panes.h"
#include "state/text_slices.h"
#include "state/texts.h"
#include "state/viewer_state.h"
#include "views/byte_cleaner.h"

namespace {

constexpr size_t kLabelColumn = 25;
constexpr size_t kLabelPadding = 21;

// Makes a label the first column of its line, in place: a label of up to 24
// bytes followed by 21 spaces and cut to 25 bytes (so a 3-byte label gets
// the 21 spaces only), a longer one as it is.
void MakeFirstColumn(std::string &label) {
  if (label.size() >= kLabelColumn) return;
  label.append(kLabelPadding, ' ');
  if (label.size() > kLabelColumn) label.resize(kLabelColumn);
}

}  // namespace

void ReadHeadLine() {
  unsigned char buffer[kHeadLineBufferBytes];
  ViewShown = 1;
  WorkText = "";
  std::memset(buffer, 0, sizeof buffer);
  CurrentFile = OpenForReading(FilePath);
  if (CurrentFile) (void)ReadStream(CurrentFile, buffer, kHeadLineBytes);
  // A file that does not open (vanished, refused, not a regular file), or
  // whose read fails, has the refusal for its head line.
  if (RefuseUnreadFile()) {
    WorkText = kRefusal;
    return;
  }
  CleanHeadLineBlock(buffer);
  // The cleaned window holds no 00 (each became "."), so the text up to
  // the first 00 is the whole head line and its "*".
  WorkText.assign(reinterpret_cast<const char *>(buffer), kHeadLineBytes + 1);
  CloseCurrentFile();
}

void ShowFolderLines() {
  std::string name, systemMark, line;
  int number = 0;
  ShowTextPane();
  ClearTextPane();
  FolderPath = GetCurrentDir();
  if (FolderPath.size() == 3) {
    FolderPath = Mid(FolderPath, 0, 2);
  } else {
    systemMark = Mid(FolderPath, 3, 7);
  }
  if (Mid(FolderPath, 3, 5) == "win95") systemMark = "WINDOWS";
  AddToTextPane(FolderPath + kFolderSuffix);
  std::vector<int> listed;  // the rows of the files to list, in their order
  std::vector<std::string> names;
  for (int row = 0; row < FileListCount(); row++) {
    name = FileListRow(row);
    WorkText = LastThree(name);
    if (systemMark == "WINDOWS" && (WorkText == "SWP" || WorkText == "swp")) continue;
    listed.push_back(row);
    names.push_back(name);
  }
  // The rule of the reading ahead: from here on, every OpenForReading asks
  // for exactly the next file of `names`, in their order, and for each of
  // them. The first path asked for out of turn drops the whole reading ahead,
  // and every file after it is opened on asking, as fast as without threads.
  // ReadHeadLine's open is the loop's only one; a test holds the listing to
  // the rule by the layer's counters (platform::HeadsServedAhead,
  // platform::ReadingsAheadDropped).
  platform::ReadHeadsAhead(FolderPath + "\\", std::move(names), kHeadLineBytes);
  for (int row : listed) {
    name = FileListRow(row);
    FilePath.assign(FolderPath).append("\\").append(name);
    ReadHeadLine();
    line.assign(std::to_string(number)).append(" ").append(name);
    MakeFirstColumn(line);
    line += WorkText;
    AddToTextPane(line);
    number++;
  }
}
