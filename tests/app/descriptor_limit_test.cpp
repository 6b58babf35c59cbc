// The window's model under a low limit of open descriptors (RLIMIT_NOFILE,
// as `ulimit -n` sets it): what the layer keeps for speed (the folder held
// open, the heads read ahead and their workers) never takes what the views
// need, so every file is listed and viewed as under no limit. Each limit
// runs in a process of its own, started afresh.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "platform/components/form.h"
#include "platform/files/file_streams.h"
#include "state/texts.h"
#include "tests/support/headless_window.h"
#include "tests/support/test_support.h"

using namespace testing_support;

namespace {

// The descriptors this process has open.
rlim_t OpenDescriptors() {
  rlim_t open = 0;
  for (int fd = 0; fd < 4096; fd++)
    if (fcntl(fd, F_GETFD) != -1) open++;
  return open;
}

TEST(DescriptorLimitDeathTest, TheWindowListsAndViewsEveryFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir;
  constexpr int kFiles = 300;
  for (int i = 0; i < kFiles; i++) dir.Write("f" + std::to_string(1000 + i) + ".txt", "file " + std::to_string(i));
  // Room for this many descriptors more than are open when the window is
  // made: two are all a view needs (the folder and the file).
  for (rlim_t room : {2, 4, 20, 64}) {
    SCOPED_TRACE(room);
    auto listsAndViews = [&] {
      ScopedDrives drives("C=" + dir.path());
      HeadlessWindow window(dir.path());
      const rlim_t limit = OpenDescriptors() + room + kRuntimeDescriptors;
      rlimit low{limit, limit};
      if (setrlimit(RLIMIT_NOFILE, &low) != 0) return 2;
      TForm1 *form = window.form();
      for (int round = 0; round < 3; round++) {  // the limit is not used up by a listing
        Application->Dispatch([&] { form->KL1->Click(); });
        const auto &lines = window.Lines();
        if (lines.size() != kFiles + 1) return 3;
        for (int i = 0; i < kFiles; i++)
          if (lines[i + 1].substr(25, 5) != "file ") return 4;
        if (!window.Click("f1007.txt") || window.Lines().size() != 3 || window.Lines()[2].rfind("file 7.", 0)) return 5;
      }
      return platform::DescriptorsRefused() ? 6 : 0;
    };
    EXPECT_EXIT(
        {
          alarm(60);
          _exit(listsAndViews());
        },
        testing::ExitedWithCode(0), "");
  }
}

}  // namespace
