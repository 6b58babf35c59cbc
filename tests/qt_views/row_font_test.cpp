// The font of the list boxes' rows, fitted to the row: every character of a
// name is drawn inside its own row, in the row heights of the form.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <thread>
#include <vector>

#include "platform/qt/list_views.h"
#include "qt_views.h"

namespace {

// The lines of a row, from its top, that a text covers when drawn with the
// row's font and nothing clipping it; {0, -1} when it covers none.
std::pair<int, int> InkedLines(const platform::qt::RowFont &row, const QString &text) {
  constexpr int kRowTop = 40;
  QImage image(400, 120, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(row.font);
  painter.setPen(Qt::black);
  painter.drawText(4, kRowTop + row.baseline, text);
  painter.end();
  std::pair<int, int> lines{0, -1};
  for (int y = 0; y < image.height(); y++) {
    for (int x = 0; x < image.width(); x++) {
      if (image.pixel(x, y) == 0xffffffffu) continue;
      if (lines.second < lines.first) lines.first = y - kRowTop;
      lines.second = y - kRowTop;
      break;
    }
  }
  return lines;
}

TEST(RowFontTest, EveryCharacterOfANameLiesInsideItsRow) {
  qt_views::App();
  const QFont window = qt_views::JapaneseFont(12);
  // Low lines, descenders, accents and marks, bars, brackets, tall kana and
  // kanji; some in the fitting's own probe, some not.
  const char *names[] = {
      "__________", "猫_sjis.txt",      "gjpqy,;", "ｇｊｐｑｙ＿", "ЁÅ¨´｀＾", "ﾎﾟﾊﾞ",
      "￣｜|",      "（）［］【】「」", "ぎ√∬♪",   "鬱龠驫",       "Ωδ∂Ж",     "Q@$%&",
  };
  struct Height {
    int row, pixels;  // the row's height, and the font's size that fits it
  } heights[] = {{12, 11}, {16, 12}};
  for (const Height &height : heights) {
    platform::qt::RowFont row = platform::qt::FitToRow(window, height.row);
    EXPECT_EQ(row.font.pixelSize(), height.pixels) << "rows of " << height.row;
    EXPECT_EQ(row.font.families(), window.families());
    for (const char *name : names) {
      auto [top, bottom] = InkedLines(row, QString::fromUtf8(name));
      EXPECT_LE(top, bottom) << name << " draws nothing";
      EXPECT_GE(top, 0) << name << " in rows of " << height.row;
      EXPECT_LT(bottom, height.row) << name << " in rows of " << height.row;
    }
  }
  // A row lower than the font is never met by growing the row: the font
  // shrinks to it.
  EXPECT_LT(platform::qt::FitToRow(window, 9).font.pixelSize(), 10);
}

// The row fonts are fitted on a thread beside the window's while it is being
// made: what that thread draws must be what the window's thread would.
TEST(RowFontTest, TheProbeDrawsTheSameOnAnyThread) {
  qt_views::App();
  std::vector<QFont> fonts;
  for (int pixels = 6; pixels <= 24; pixels++) {
    QFont font = qt_views::JapaneseFont(pixels);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    fonts.push_back(font);
    font.setStyleStrategy(QFont::PreferDefault);
    fonts.push_back(font);
  }
  std::vector<std::pair<int, int>> beside(fonts.size());
  std::thread([&] {
    for (size_t i = 0; i < fonts.size(); i++) {
      QFont own;  // a font of the thread's own, as the window's thread hands over
      own.fromString(fonts[i].toString());
      own.setFamilies(fonts[i].families());
      own.setHintingPreference(fonts[i].hintingPreference());
      beside[i] = platform::qt::DrawInkLines(own);
    }
  }).join();
  for (size_t i = 0; i < fonts.size(); i++)
    EXPECT_EQ(beside[i], platform::qt::DrawInkLines(fonts[i])) << fonts[i].toString().toStdString();
}

}  // namespace
