// The window's font: of the form's family and its substitutes, the ones this
// machine has, in the form's order.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <string>
#include <vector>

#include "platform/components/form.h"
#include "platform/qt/form_window.h"
#include "qt_views.h"

namespace {

// "ＭＳ ゴシック", the form's own family, which this machine lacks.
const std::string kFormFamily = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";

TEST(FormFontTest, TakesTheFamiliesThisMachineHasInTheFormsOrder) {
  qt_views::App();
  ASSERT_FALSE(QFontDatabase::families().contains(QString::fromUtf8("ＭＳ ゴシック")));
  ASSERT_TRUE(QFontDatabase::families().contains("IPAGothic"));
  struct Case {
    const char *what;
    std::string name;
    std::vector<std::string> substitutes;
    QStringList families;
  };
  const Case cases[] = {
      {"missing form family, then substitutes", kFormFamily, {"MS Gothic", "IPAGothic", "No Such Sans"}, {"IPAGothic"}},
      {"installed form family first", "IPAGothic", {"DejaVu Sans Mono"}, {"IPAGothic", "DejaVu Sans Mono"}},
      {"case of a substitute as written", kFormFamily, {"ipagothic"}, {"ipagothic"}},
      {"none installed: the form's own name", kFormFamily, {"No Such Sans"}, {QString::fromUtf8("ＭＳ ゴシック")}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TFont form;
    form.Name = c.name;
    form.Substitutes = c.substitutes;
    form.PixelHeight = 12;
    QFont font = platform::qt::FormFont(form);
    EXPECT_EQ(font.families(), c.families);
    EXPECT_EQ(font.pixelSize(), 12);
  }
}

}  // namespace
