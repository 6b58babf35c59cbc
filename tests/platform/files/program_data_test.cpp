// The program's own data files, where the program started or beside it.
#include "platform/files/program_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/platform/files/open_files.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using files_tests::ReadAll;
using testing_support::ScopedDrives;
using testing_support::ScopedHostDir;
using testing_support::TempDir;

// Opens one name twice, first with a copy in the current folder and then without it, so that the
// second opening shows the fallback the first one hid. Each stream is read to its end and closed
// before the next is opened.
TEST(OpenProgramData, CurrentFolderFirstThenBesideTheProgram) {
  TempDir temp;
  temp.Write("own.csv", "from here");
  temp.Write("unishift.csv", "local table");
  ScopedHostDir hostDir(temp.path());
  ScopedDrives drives("C=/");

  TReadStream *file = platform::OpenProgramData("own.csv");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAll(file), "from here");
  CloseStream(file);
  // Both places hold this name now, so the content, not merely a stream that opened, tells which
  // was taken.
  file = platform::OpenProgramData("unishift.csv");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAll(file), "local table");
  CloseStream(file);

  // Elsewhere the build tree's data folder has the table.
  fs::remove(temp / "unishift.csv");
  file = platform::OpenProgramData("unishift.csv");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAll(file), testing_support::ReadFile(testing_support::BinaryDir() + "/data/unishift.csv"));
  CloseStream(file);
  // A name found in neither place gives null, which leaves nothing to close.
  EXPECT_EQ(platform::OpenProgramData("no-such-data.csv"), nullptr);
}
