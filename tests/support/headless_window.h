// The main window built headless, for the suites of the window's handlers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "tests/support/test_support.h"

namespace testing_support {

// The main window built headless in a host folder: the viewer state is
// reset as at process start, Form1 is set, and sound is recorded instead of
// played. Everything is undone at the end.
class HeadlessWindow {
 public:
  explicit HeadlessWindow(const std::string &hostFolder);
  ~HeadlessWindow();

  TForm1 *form() const { return form_.get(); }
  // Selects a file list row by name, as a click does; false when missing.
  bool Click(const std::string &name);
  // The pane's lines.
  const std::vector<std::string> &Lines() const;
  // Host paths handed to the sound call so far.
  std::vector<std::string> SoundsPlayed;

 private:
  ScopedHostDir dir_;
  std::unique_ptr<TForm1> form_;
};

// Runs an event inside the application's guard; returns what it wrote to
// stderr (the message box of a headless program).
std::string Dispatch(const std::function<void()> &event);

}  // namespace testing_support
