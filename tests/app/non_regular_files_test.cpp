// FIFOs, sockets and devices in the window's folder: the file list and the
// listing leave them out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/hostile_cases.h"
#include "tests/support/hostile_window.h"

using namespace testing_support;

namespace {

TEST_F(HostileTest, SpecialFilesAreLeftOutOfTheFileList) {
  SpecialFiles special;
  ASSERT_NO_FATAL_FAILURE(special.Make(dir));
  Open();
  EXPECT_EQ(form()->FileListBox1->Items(), std::vector<std::string>{"regular.txt"});
  EXPECT_EQ(List(), "");
  EXPECT_EQ(Lines().size(), 2u);
}

}  // namespace
