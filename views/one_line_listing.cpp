// The one-line listing: every file of the current folder as a running
// number, its name and its head line. In a system folder (its path, after
// the drive, begins with "WINDOWS" or "win95") the swap files are left out.
#include "views/one_line_listing.h"

#include "platform/current_folder.h"
#include "state/panes.h"
#include "state/text_slices.h"
#include "state/texts.h"
#include "state/viewer_state.h"
#include "views/byte_cleaner.h"

namespace {

constexpr size_t kLabelColumn = 25;
const std::string kLabelPadding(21, ' ');

// The first column of a line: a label of up to 24 bytes padded with spaces
// to 25 bytes (a 3-byte label gets the 21 spaces only), a longer one as it is.
std::string FirstColumn(const std::string &label) {
  if (label.size() >= kLabelColumn) return label;
  return (label + kLabelPadding).substr(0, kLabelColumn);
}

}  // namespace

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
  for (int row = 0; row < FileListCount(); row++) {
    name = FileListRow(row);
    WorkText = LastThree(name);
    if (systemMark == "WINDOWS" && (WorkText == "SWP" || WorkText == "swp")) continue;
    FilePath = FolderPath + "\\" + name;
    ReadHeadLine();
    line = FirstColumn(std::to_string(number) + " " + name) + WorkText;
    AddToTextPane(line);
    number++;
  }
}
