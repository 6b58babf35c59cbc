// The window's model where the system refuses every new thread: started in a
// folder big enough for every thread the layer would start (the folder read
// ahead while the window is made, its readers in runs, the heads read ahead
// for the menu command), it lists and views as with threads. Run in a
// process of its own, started afresh, so that no thread of an earlier test
// is there to be reused.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <string>

#include "platform/components/form.h"
#include "platform/files/folders.h"
#include "platform/win/current_folder.h"
#include "tests/support/headless_window.h"
#include "tests/support/hostile_cases.h"
#include "tests/support/refuse_threads.h"

using namespace testing_support;

namespace {

TEST_F(HostileBigFolder, ThreadsRefusedTheWindowListsAndViewsAsWithThem) {
  if (prctl(PR_GET_SECCOMP, 0, 0, 0, 0) < 0) GTEST_SKIP() << "no seccomp here";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto listsAndViews = [&] {
    ScopedDrives drives("C=" + folder->path());
    ScopedHostDir here(folder->path());
    if (!RefuseNewThreads()) return 2;
    // As the program starts: the folder read ahead while the window is made.
    platform::ListFolderAhead(GetCurrentDir());
    std::unique_ptr<HeadlessWindow> window;
    {
      platform::SharedFolderReading shared;
      window = std::make_unique<HeadlessWindow>(folder->path());
    }
    TForm1 *form = window->form();
    if (form->FileListBox1->Count() != kManyFiles || form->DirectoryListBox1->Rows().size() != 1) return 3;
    if (!window->Click(ManyName(12345)) || window->Lines().size() != 3 || window->Lines()[2].rfind(ManyName(12345), 0))
      return 4;
    Application->Dispatch([&] { form->KL1->Click(); });
    const auto &lines = window->Lines();
    if (lines.size() != static_cast<size_t>(kManyFiles) + 1) return 5;
    for (int i = 0; i < kManyFiles; i++)
      if (lines[i + 1] != ExpectedLine(i)) return 6;
    return 0;
  };
  EXPECT_EXIT(
      {
        alarm(120);  // a listing that waits ends the child
        _exit(listsAndViews());
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
