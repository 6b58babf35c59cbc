/*
 * Supplies the pane, file list, sound and report functions that the readers and views call, and
 * sends them to the one live TestPanes. Its constructor publishes itself through current, which
 * the functions at global scope below use without a null check, so an instance must exist before a
 * view runs. Click goes the other way: it picks a row, then lets the view call back in.
 */
#include "tests/support/test_panes.h"

#include "platform/files/folders.h"
#include "platform/files/sound.h"
#include "platform/win/current_folder.h"
#include "readers/code_table.h"
#include "state/panes.h"
#include "views/one_line_listing.h"
#include "views/single_file_view.h"

namespace testing_support {
namespace {

TestPanes *current = nullptr;

}  // namespace

TestPanes::TestPanes(const std::string &hostFolder) : dir_(hostFolder) {
  ResetViewerState();
  current = this;
  platform::SoundOverride = [this](const std::string &hostPath) { SoundsPlayed.push_back(hostPath); };
  // The dir_ member has already changed the host folder, so this lists hostFolder. It is a
  // snapshot: files written later get no row.
  Rows = platform::ListFiles(GetCurrentDir());
  LoadCodeTable();
}

TestPanes::~TestPanes() {
  platform::SoundOverride = nullptr;
  current = nullptr;
}

bool TestPanes::Click(const std::string &name) {
  for (size_t row = 0; row < Rows.size(); row++) {
    if (Rows[row] != name) continue;
    // Set before the view runs, because FileListSelected answers from it.
    Selected = static_cast<int>(row);
    ShowSelectedFile();
    return true;
  }
  return false;
}

void TestPanes::List() { ShowFolderLines(); }

}  // namespace testing_support

using testing_support::current;

void ClearTextPane() { current->Memo.Clear(); }

void AddToTextPane(const std::string &text) { current->Memo.Add(text); }

void ShowTextPane() {
  current->Image.Visible = false;
  current->Memo.Visible = true;
}

void ShowPicturePane() {
  current->Memo.Visible = false;
  current->Image.Visible = true;
}

void LoadPicture(const std::string &path) { current->Image.LoadFromFile(path); }

void PlaySoundFile(const std::string &path) { sndPlaySoundA(path.c_str(), 0); }

void ReportUnreadFile(const std::string &path, bool opened, int error) {
  current->UnreadFiles.push_back({path, opened, error});
}

int FileListCount() { return static_cast<int>(current->Rows.size()); }

const std::string &FileListRow(int row) { return current->Rows[row]; }

bool FileListSelected(int row) { return row == current->Selected; }
