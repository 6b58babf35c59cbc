/*
 * Ties the globals Form1 and platform::SoundOverride to one window's lifetime, so two windows must
 * not overlap: the end of either clears both.
 */
#include "tests/support/headless_window.h"

#include <gtest/gtest.h>

#include "platform/components/form.h"
#include "platform/files/sound.h"
#include "state/viewer_state.h"

namespace testing_support {

HeadlessWindow::HeadlessWindow(const std::string &hostFolder) : dir_(hostFolder) {
  ResetViewerState();
  platform::SoundOverride = [this](const std::string &hostPath) { SoundsPlayed.push_back(hostPath); };
  form_ = std::make_unique<TForm1>(nullptr);
  Form1 = form_.get();
}

// The members go after this body, form_ before dir_, so the form is destroyed with Form1 already
// null.
HeadlessWindow::~HeadlessWindow() {
  platform::SoundOverride = nullptr;
  Form1 = nullptr;
}

bool HeadlessWindow::Click(const std::string &name) {
  int row = form_->FileListBox1->IndexOf(name);
  if (row >= 0) form_->FileListBox1->UserSelect(row);
  return row >= 0;
}

const std::vector<std::string> &HeadlessWindow::Lines() const { return form_->Memo1->Lines; }

// gtest allows one stderr capture at a time, so an event must not call Dispatch itself.
std::string Dispatch(const std::function<void()> &event) {
  testing::internal::CaptureStderr();
  Application->Dispatch(event);
  return testing::internal::GetCapturedStderr();
}

}  // namespace testing_support
