// The fixture of the views' suites: a drive C over a fresh folder, and the
// panes' stand-in made in a folder of it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_panes.h"
#include "tests/support/test_support.h"

namespace testing_support {

class ViewTest : public ::testing::Test {
 protected:
  void Open(const std::string &relativeFolder = "") {
    std::string folder = relativeFolder.empty() ? dir.path() : dir.MakeDir(relativeFolder);
    window = std::make_unique<TestPanes>(folder);
  }
  const std::vector<std::string> &Lines() { return window->Lines(); }
  // A fixture of tests/fixtures/views written into the folder as `as`.
  std::string Copy(const std::string &fixture, const std::string &as) {
    return dir.Write(as, ReadFile(FixturesDir() + "/views/" + fixture));
  }

  TempDir dir;
  ScopedDrives drives{"C=" + dir.path()};
  std::unique_ptr<TestPanes> window;
};

}  // namespace testing_support
