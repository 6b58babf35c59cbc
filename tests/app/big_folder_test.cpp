// A folder of 100,000 files in the window: every one in the file list and
// in the listing of the menu command.
#include <gtest/gtest.h>

#include <string>

#include "platform/components/form.h"
#include "state/texts.h"
#include "tests/support/headless_window.h"
#include "tests/support/hostile_cases.h"

using namespace testing_support;

namespace {

TEST_F(HostileBigFolder, MenuCommandListsEveryFile) {
  ScopedDrives drives("C=" + folder->path());
  HeadlessWindow window(folder->path());
  ASSERT_EQ(window.form()->FileListBox1->Count(), kManyFiles);
  Application->Dispatch([&] { window.form()->KL1->Click(); });
  const auto &lines = window.Lines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(kManyFiles) + 1);
  EXPECT_EQ(lines[0], std::string("C:") + kFolderSuffix);
  ExpectEveryFileListed(lines);
}

}  // namespace
