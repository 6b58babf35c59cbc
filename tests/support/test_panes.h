// A small stand-in for the main window, for the suites of the readers and
// the views: the pane operations over a text pane and a picture pane of the
// platform's own models, and a file list of the folder it is made in. No
// form, no handlers, no navigation.
#pragma once

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/components/image.h"
#include "platform/components/memo.h"
#include "tests/support/test_support.h"

namespace testing_support {

// Made in a host folder (drive C must hold it): the viewer state is reset
// as at process start, the code table loaded as the window's construction
// loads it, and the file list holds the folder's files. One at a time.
class TestPanes {
 public:
  explicit TestPanes(const std::string &hostFolder);
  ~TestPanes();
  TestPanes(const TestPanes &) = delete;
  TestPanes &operator=(const TestPanes &) = delete;

  // Selects a row by name and views it, as a click in the file list does;
  // false when there is no such row.
  bool Click(const std::string &name);
  // Lists the folder, as the menu command does.
  void List();
  const std::vector<std::string> &Lines() const { return Memo.Lines; }
  // The text pane's bytes: every line followed by CR LF.
  std::string Text() const { return Memo.Text(); }

  TMemo Memo{nullptr};
  TImage Image{nullptr};
  std::vector<std::string> Rows;  // the file list
  int Selected = -1;
  std::vector<std::string> SoundsPlayed;  // host paths
  // The files the views said they could not read, in order.
  struct Unread {
    std::string path;  // Windows form
    bool opened;
    int error;
    bool operator==(const Unread &) const = default;
    friend void PrintTo(const Unread &u, std::ostream *out) {
      *out << u.path << (u.opened ? ": read failed, " : ": did not open, ") << std::strerror(u.error);
    }
  };
  std::vector<Unread> UnreadFiles;

 private:
  ScopedHostDir dir_;
};

}  // namespace testing_support
