// Hard names in the window, as files and as folders: every row of the file
// list and every folder of the tree opens exactly its own file, in the
// single view and the one-line listing.
#include "tests/support/hard_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/components/form.h"
#include "platform/win/current_folder.h"
#include "state/texts.h"
#include "tests/support/headless_window.h"

using namespace testing_support;

namespace {

namespace fs = std::filesystem;

TEST_F(HardNameFiles, EachRowIsViewedAndListedAsItsOwnFile) {
  HeadlessWindow window(dir.path());
  const std::vector<std::string> &rows = window.form()->FileListBox1->Items();
  ASSERT_EQ(rows.size(), HardNames().size());
  for (size_t i = 0; i < HardNames().size(); i++) {
    const HardName &c = HardNames()[i];
    SCOPED_TRACE(c.name);
    ASSERT_EQ(std::count(rows.begin(), rows.end(), c.shown), 1);
    EXPECT_EQ(rows[c.row], c.shown);
    std::string messages = Dispatch([&] { window.Click(c.shown); });
    if (EndsInBmp(c.shown)) {
      // No dot before the ending: the picture loader refuses the name.
      EXPECT_NE(messages.find("C:\\" + c.shown), std::string::npos) << messages;
      continue;
    }
    EXPECT_EQ(messages, "");
    EXPECT_EQ(window.Lines(), (std::vector<std::string>{"C:\\" + c.shown, " ", HardNamePreview(i)}));
  }

  EXPECT_EQ(Dispatch([&] { window.form()->KL1->Click(); }), "");
  ASSERT_EQ(window.Lines().size(), HardNames().size() + 1);
  EXPECT_EQ(window.Lines()[0], std::string("C:") + kFolderSuffix);
  for (size_t i = 0; i < HardNames().size(); i++) {
    const HardName &c = HardNames()[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(window.Lines()[c.row + 1], c.label + HardNameHeadLine(i));
  }
}

TEST_F(HardNameFolders, TheTreeEntersLeavesAndComesBackToEachFolder) {
  HeadlessWindow window(c.path());
  TForm1 *form = window.form();
  TDirectoryListBox *tree = form->DirectoryListBox1;
  // Opens the tree's row of that name: a subfolder, or with `up` a folder
  // on the way from the root.
  auto openRow = [&](const std::string &name, bool up = false) {
    auto row = std::find_if(tree->Rows().begin(), tree->Rows().end(),
                            [&](const auto &r) { return r.Name == name && r.Open == up; });
    ASSERT_NE(row, tree->Rows().end()) << "no folder " << name;
    int index = static_cast<int>(row - tree->Rows().begin());
    EXPECT_EQ(Dispatch([&] { tree->UserOpen(index, true); }), "");
  };
  // What each view shows of C:\X\X and its one file.
  auto expectViews = [&](size_t i, const std::string &folder) {
    ASSERT_EQ(form->FileListBox1->Items(), std::vector<std::string>{"inside.txt"});
    EXPECT_EQ(Dispatch([&] { window.Click("inside.txt"); }), "");
    EXPECT_EQ(window.Lines(), (std::vector<std::string>{folder + "\\inside.txt", " ", HardNamePreview(i)}));
    EXPECT_EQ(Dispatch([&] { form->KL1->Click(); }), "");
    ASSERT_EQ(window.Lines().size(), 2u);
    EXPECT_EQ(window.Lines()[0], folder + kFolderSuffix);
    EXPECT_EQ(window.Lines()[1], "0 inside.txt" + std::string(13, ' ') + HardNameHeadLine(i));
  };

  ASSERT_EQ(tree->Rows().size(), HardNames().size() + 1);
  for (size_t i = 0; i < HardNames().size(); i++) {
    const HardName &name = HardNames()[i];
    SCOPED_TRACE(name.name);
    std::string folder = "C:\\" + name.shown + "\\" + name.alone;
    openRow(name.shown);
    openRow(name.alone);
    EXPECT_EQ(GetCurrentDir(), folder);
    EXPECT_EQ(fs::current_path(), fs::path(c / (name.host + "/" + name.host)));
    expectViews(i, folder);

    // Away to drive D and back: C's folder is where it was.
    form->DriveComboBox1->SetDrive('d');
    EXPECT_EQ(form->FileListBox1->Items(), std::vector<std::string>{"on-d.txt"});
    form->DriveComboBox1->SetDrive('c');
    EXPECT_EQ(tree->Directory(), folder);
    expectViews(i, folder);

    // Up one, then back to the root.
    openRow(name.shown, true);
    EXPECT_EQ(tree->Directory(), "C:\\" + name.shown);
    EXPECT_EQ(form->FileListBox1->Items(), std::vector<std::string>{});
    openRow("C:\\", true);
    EXPECT_EQ(tree->Directory(), "C:\\");
  }
}

}  // namespace
