// The window's fonts are the program's own: Qt finds them and no others,
// and draws every character of code page 932 from one of them, whatever
// else the desktop has installed.
#include "platform/qt/program_fonts.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <set>

#include "qt_views.h"

namespace {

// The families of the fonts each character of `text` is drawn in, laid out
// in `font` as the pane lays out a line.
std::set<QString> FamiliesDrawing(const QString &text, const QFont &font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  std::set<QString> families;
  for (const QGlyphRun &run : layout.glyphRuns()) families.insert(run.rawFont().familyName());
  return families;
}

TEST(ProgramFontsTest, QtFindsTheProgramsFontsAlone) {
  qt_views::App();
  ASSERT_TRUE(platform::qt::UsingProgramFonts());
  // Qt's names for fontconfig's generic families stand for those same fonts.
  const std::set<QString> generic = {"Monospace", "Sans Serif", "Serif"};
  std::set<QString> found;
  for (const QString &family : QFontDatabase::families())
    if (!generic.count(family)) found.insert(family);
  // DejaVu Sans is the suite's own addition, a face that kerns.
  EXPECT_EQ(found, (std::set<QString>{"IPAGothic", "Konatu Tohaba", "DejaVu Sans Mono", "DejaVu Sans"}));
}

// What the window's faces lack comes from DejaVu Sans Mono, after a kanji
// as after a letter: never from a fallback that fontconfig sorts out.
TEST(ProgramFontsTest, WhatTheFacesLackIsDrawnInTheFallbackFace) {
  qt_views::App();
  const QFont window = qt_views::JapaneseFont(12);
  const QFont row = platform::qt::InRowFace(window);
  struct Case {
    const char *what;
    QFont font;
    QString text;
    std::set<QString> families;
  } cases[] = {
      {"the pane, U+FFFD after a kanji", window, QString::fromUtf8("日\uFFFD"), {"IPAGothic", "DejaVu Sans Mono"}},
      {"the pane, U+FFFD after a letter", window, QString::fromUtf8("a\uFFFD"), {"IPAGothic", "DejaVu Sans Mono"}},
      {"the pane, the sum sign", window, QString::fromUtf8("\u2211"), {"DejaVu Sans Mono"}},
      {"a row, U+FFFD after kana", row, QString::fromUtf8("かな\uFFFD"), {"Konatu Tohaba", "DejaVu Sans Mono"}},
      {"a row, a name", row, QString::fromUtf8("日本語_ｶﾅ.txt"), {"Konatu Tohaba"}},
  };
  for (const Case &c : cases) EXPECT_EQ(FamiliesDrawing(c.text, c.font), c.families) << c.what;
}

// Where a font file cannot be read, nothing changes and the reason is said.
TEST(ProgramFontsDeathTest, AnUnreadableFontLeavesTheDesktopsFonts) {
  EXPECT_EXIT(
      {
        const bool used = platform::qt::UseProgramFonts({"/nonexistent/peramiru/font.ttf"});
        std::_Exit(used || platform::qt::UsingProgramFonts() ? 3 : 0);
      },
      testing::ExitedWithCode(0), "cannot read the font /nonexistent/peramiru/font.ttf.*desktop's fonts");
}

}  // namespace
