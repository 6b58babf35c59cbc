// The window built headless around one hostile case, for the window's
// suites of hostile folders and files: drive C over a fresh folder, the
// window opened in a folder of it, its events run inside the application's
// guard with what they wrote to stderr caught.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/headless_window.h"
#include "tests/support/hostile_cases.h"
#include "tests/support/test_support.h"

namespace testing_support {

class HostileTest : public HostileFolderTest {
 protected:
  // Builds the window afresh in hostFolder, or in drive C's root.
  void Open(const std::string &hostFolder = "") {
    window.reset();
    window = std::make_unique<HeadlessWindow>(hostFolder.empty() ? dir.path() : hostFolder);
  }
  TForm1 *form() const { return window->form(); }
  const std::vector<std::string> &Lines() const { return window->Lines(); }
  // Clicks the file list's row of that name, which must be there; returns
  // the messages.
  std::string ClickRow(const std::string &name) {
    const auto &items = form()->FileListBox1->Items();
    EXPECT_NE(std::find(items.begin(), items.end(), name), items.end()) << "no row " << name;
    return Dispatch([&] { window->Click(name); });
  }
  // Lists the folder by the menu command; returns the messages.
  std::string List() {
    return Dispatch([&] { form()->KL1->Click(); });
  }

  ScopedDrives drives{"C=" + dir.path()};
  std::unique_ptr<HeadlessWindow> window;
};

}  // namespace testing_support
