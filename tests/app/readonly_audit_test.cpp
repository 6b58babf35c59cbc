// The read-only audit of the window: a headless session that walks every
// folder of a tree holding every kind of file, views every file and lists
// every folder must leave the tree exactly as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "platform/components/form.h"
#include "tests/support/headless_window.h"
#include "tests/support/read_only_audit.h"

using namespace testing_support;

namespace {

using ReadOnlyAudit = ReadOnlyAuditTree;

// The window's models headless: the chooser, then every folder the tree
// shows, every file row of each, and the listing of each.
TEST_F(ReadOnlyAudit, HeadlessSessionWalkingTheWholeTreeChangesNothing) {
  Snapshot before = TakeSnapshot(tree.root);
  ScopedDrives drives("C=" + tree.root);
  HeadlessWindow window(tree.root);
  TForm1 *form = window.form();
  testing::internal::CaptureStderr();
  Application->Dispatch([&] { form->DriveComboBox1->FillList(); });
  Application->Dispatch([&] { form->DriveComboBox1->SetDrive('c'); });

  std::vector<std::string> pending = {"C:\\"};
  std::set<std::string> walked;
  int rowsViewed = 0;
  while (!pending.empty()) {
    std::string folder = pending.back();
    pending.pop_back();
    if (!walked.insert(folder).second) continue;
    Application->Dispatch([&] { form->DirectoryListBox1->SetDirectory(folder); });
    if (form->DirectoryListBox1->Directory() != folder) {
      // Only a folder without rights may refuse, and only to a user other
      // than root.
      EXPECT_NE(geteuid(), 0u) << folder;
      continue;
    }
    for (int row = 0; row < form->FileListBox1->Count(); row++, rowsViewed++)
      Application->Dispatch([&] { form->FileListBox1->UserSelect(row); });
    Application->Dispatch([&] { form->KL1->Click(); });
    EXPECT_EQ(form->Memo1->Lines.size(),
              static_cast<size_t>(form->FileListBox1->Count()) + 1 - (folder == "C:\\WINDOWS" ? 1 : 0))
        << folder;
    int level = 0;
    for (const auto &row : form->DirectoryListBox1->Rows())
      if (row.Open) level = row.Level;
    for (const auto &row : form->DirectoryListBox1->Rows())
      if (!row.Open && row.Level == level + 1) pending.push_back(row.Path);
  }
  std::string messages = testing::internal::GetCapturedStderr();
  // Folders: the root, sub, sub\deeper, WINDOWS, empty-folder, closed and
  // the link to sub with its own subfolder.
  EXPECT_EQ(walked.size(), 8u) << messages;
  EXPECT_GE(rowsViewed, 20);
  EXPECT_EQ(window.SoundsPlayed.size(), 2u);  // pop.wav and empty.WAV
  ExpectUnchanged(before, TakeSnapshot(tree.root));
}

}  // namespace
