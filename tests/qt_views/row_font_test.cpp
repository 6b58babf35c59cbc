// The font of the list boxes' rows, fitted to the row: every character of a
// name is drawn inside its own row, in the row heights of the form.
#include "platform/qt/row_font.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <thread>
#include <vector>

#include "platform/qt/program_fonts.h"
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

// The rows' font as the lists make it: the window's, in the rows' face,
// fitted to the row.
platform::qt::RowFont ListRowFont(int height) {
  return platform::qt::FitToRow(platform::qt::InRowFace(qt_views::JapaneseFont(12)), height);
}

TEST(RowFontTest, EveryCharacterOfANameLiesInsideItsRow) {
  qt_views::App();
  const QFont window = platform::qt::InRowFace(qt_views::JapaneseFont(12));
  ASSERT_EQ(window.families().value(0), platform::qt::kRowFamily);
  // Low lines, descenders, accents and marks, bars, brackets, tall kana and
  // kanji; some in the fitting's own probe, some not.
  const char *names[] = {
      "__________", "猫_sjis.txt",      "gjpqy,;", "ｇｊｐｑｙ＿", "ЁÅ¨´｀＾", "ﾎﾟﾊﾞ",
      "￣｜|",      "（）［］【】「」", "ぎ√∬♪",   "鬱龠驫",       "Ωδ∂Ж",     "Q@$%&",
  };
  struct Height {
    int row, pixels;  // the row's height, and the font's size that fits it
  } heights[] = {{12, 12}, {16, 12}};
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

// One character drawn alone in a row's font, from the row's top: its pixels
// in a frame as wide as two cells and as high as the row with room round it,
// and the box its ink covers in the frame.
struct Drawn {
  QImage frame;
  QRect ink;
  int dark = 0;
};
Drawn DrawAlone(const platform::qt::RowFont &row, QChar c, int height) {
  constexpr int kMargin = 8;
  Drawn drawn{QImage(2 * height + 2 * kMargin, height + 2 * kMargin, QImage::Format_RGB32), {}, 0};
  drawn.frame.fill(Qt::white);
  QPainter painter(&drawn.frame);
  painter.setFont(row.font);
  painter.setPen(Qt::black);
  painter.drawText(kMargin, kMargin + row.baseline, QString(c));
  painter.end();
  for (int y = 0; y < drawn.frame.height(); y++)
    for (int x = 0; x < drawn.frame.width(); x++)
      if (drawn.frame.pixel(x, y) != 0xffffffffu) {
        drawn.ink |= QRect(x, y - kMargin, 1, 1);
        drawn.dark++;
      }
  return drawn;
}

// In each list's rows, every printable ASCII character, the half-width
// katakana and the kana and kanji of real names are legible: each lies
// inside its row, none is a blot (a glyph at least three pixels each way
// that fills more than about two thirds of the box its ink covers, as M and
// W did drawn unantialiased at 11 pixels in IPAGothic), and no two
// printable ASCII characters draw alike ("." and ",", O and 0, l and 1).
TEST(RowFontTest, EveryGlyphOfTheRowsIsLegible) {
  qt_views::App();
  QString characters;
  for (char16_t c = 0x21; c < 0x7F; c++) characters += QChar(c);
  const int ascii = characters.size();
  for (char16_t c = 0xFF61; c <= 0xFF9F; c++) characters += QChar(c);  // ｡ to ﾟ
  characters += QString::fromUtf8(
      "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをんがぎぐげごぱぴぷぺぽ"
      "ぁぃぅぇぉっゃゅょアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン"
      "ガギグゲゴパピプペポァィゥェォッャュョヴー日本語新文書名前資料報告写真画像音楽設定変更一覧表示会議事録請求見積"
      "売上経費予算計画年月週東京都大阪市鬱龠");
  for (const auto &[list, height] : {std::pair{"file list", 12}, {"folder tree", 16}}) {
    const platform::qt::RowFont row = ListRowFont(height);
    std::vector<QImage> asciiFrames;
    for (int i = 0; i < characters.size(); i++) {
      const QChar c = characters[i];
      const Drawn drawn = DrawAlone(row, c, height);
      const QString what = QString("%1 in the %2's rows").arg(c).arg(list);
      ASSERT_FALSE(drawn.ink.isEmpty()) << what.toStdString() << " draws nothing";
      EXPECT_GE(drawn.ink.top(), 0) << what.toStdString();
      EXPECT_LT(drawn.ink.bottom(), height) << what.toStdString();
      const int area = drawn.ink.width() * drawn.ink.height();
      if (drawn.ink.width() >= 3 && drawn.ink.height() >= 3) {
        EXPECT_LE(drawn.dark * 10, area * 7)
            << what.toStdString() << " is a blot: " << drawn.dark << " of " << area << " pixels";
      }
      if (i >= ascii) continue;
      for (size_t other = 0; other < asciiFrames.size(); other++)
        EXPECT_NE(drawn.frame, asciiFrames[other])
            << what.toStdString() << " draws as " << characters[static_cast<int>(other)].toLatin1();
      asciiFrames.push_back(drawn.frame);
    }
  }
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
