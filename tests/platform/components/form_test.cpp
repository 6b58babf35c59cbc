// The form and the application object: the exception guard, closing.
#include "platform/components/form.h"

#include <gtest/gtest.h>

#include "platform/win/error.h"

namespace {

// Passes throwing and harmless callables to the global Application's Dispatch and checks where the
// error text goes, then closes forms with and without a close callback. The fixture's destructor
// clears both hooks after a test, because Application outlives it and the lambdas stored there
// capture the test's locals by reference.
class ApplicationTest : public ::testing::Test {
 protected:
  ~ApplicationTest() override {
    Application->MessageBox = nullptr;
    Application->SyncViews = nullptr;
  }
};

TEST_F(ApplicationTest, DispatchShowsAnEscapingErrorOnStderrAndGoesOn) {
  int syncs = 0;
  Application->SyncViews = [&] { syncs++; };
  bool nextRan = false;

  testing::internal::CaptureStderr();
  // "あ" in code page 932, shown in UTF-8.
  Application->Dispatch([] { throw EPlatformError("cannot enter C:\\x \x82\xa0"); });
  Application->Dispatch([&] { nextRan = true; });
  std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(err, "cannot enter C:\\x \xe3\x81\x82\n");
  EXPECT_TRUE(nextRan);
  // One sync for each of the two calls, so the throwing callable does not cost the views their
  // update.
  EXPECT_EQ(syncs, 2);
}

TEST_F(ApplicationTest, DispatchUsesTheMessageBoxForEveryKindOfException) {
  std::vector<std::string> shown;
  Application->MessageBox = [&](const std::string &message) { shown.push_back(message); };

  testing::internal::CaptureStderr();
  Application->Dispatch([] { throw EPlatformError("\x82\xa0 platform"); });
  Application->Dispatch([] { throw std::out_of_range("range"); });
  // An int has no what(), so the check on this message asks only that some text is shown.
  Application->Dispatch([] { throw 42; });
  Application->Dispatch([] {});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], "\x82\xa0 platform");  // code page 932, as it stands
  EXPECT_EQ(shown[1], "range");
  EXPECT_FALSE(shown[2].empty());
}

TEST(FormTest, CloseMarksTheFormClosedAndAsksTheView) {
  TForm form(nullptr);
  EXPECT_FALSE(form.Closed);
  form.Close();  // no view bound
  EXPECT_TRUE(form.Closed);

  TForm viewed(nullptr);
  int requests = 0;
  viewed.OnCloseRequest = [&] { requests++; };
  viewed.Close();
  EXPECT_TRUE(viewed.Closed);
  EXPECT_EQ(requests, 1);
}

}  // namespace
