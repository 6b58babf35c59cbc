// The window of a form: its controls take the focus in their tab order.
#include "platform/qt/form_window.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "platform/components/form.h"
#include "platform/components/memo.h"
#include "tests/window/window_test.h"

namespace {

using platform::qt::FormWindow;
using window_test::App;
using window_test::SendKey;

// The tab order comes from TabOrder, not from the order of creation.
TEST(FormWindowTabOrder, FollowsTabOrderNotCreationOrder) {
  App();
  TForm form(nullptr);
  const char *names[] = {"Second", "Never", "First", "Third"};
  int orders[] = {1, -1, 0, 2};
  for (int i = 0; i < 4; i++) {
    TMemo *memo = form.Create<TMemo>(names[i]);
    memo->SetBounds(10, 10 + 40 * i, 100, 30);
    memo->TabOrder = orders[i];
  }
  FormWindow window(&form);
  window.ShowAtFormPlace();
  auto widget = [&](const char *name) { return window.ClientArea()->findChild<QWidget *>(name); };
  EXPECT_EQ(window.focusWidget(), widget("First"));
  for (const char *next : {"Second", "Third", "First"}) {
    SendKey(window.focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(window.focusWidget(), widget(next)) << next;
  }
  EXPECT_EQ(widget("Never")->focusPolicy(), Qt::NoFocus);
}

}  // namespace
