// Which texts the pane may lay out unshaped: those that come out glyph for
// glyph and place for place as Qt lays them out shaped.
#include "platform/qt/unshaped_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/text/encoding.h"
#include "qt_views.h"

namespace {

using qt_views::App, qt_views::JapaneseFont;

// Fonts for Latin text: DejaVu Sans kerns (by positioning lookups, and it
// has a legacy kern table besides) and joins letters into ligatures;
// DejaVu Sans Mono does neither. `kerning` is the font's own setting. What
// they lack comes from IPAGothic, as in the window.
QFont LatinFont(const char *family, int pixels, bool kerning = true) {
  QFont font;
  font.setFamilies({family, "IPAGothic"});
  font.setPixelSize(pixels);
  font.setKerning(kerning);
  return font;
}

QString Text(const std::string &cp932) { return QString::fromStdString(platform::Cp932ToUtf8(cp932)); }

// Every glyph of a line of `text`, as its font, glyph index and place, in
// order of place.
using Glyph = std::tuple<std::string, quint32, qreal, qreal>;
std::vector<Glyph> Glyphs(const QString &text, QFont font, QFont::StyleStrategy strategy) {
  font.setStyleStrategy(strategy);
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine().setLineWidth(1e6);
  layout.endLayout();
  std::vector<Glyph> glyphs;
  for (const QGlyphRun &run : layout.glyphRuns())
    for (qsizetype i = 0; i < run.glyphIndexes().size(); i++)
      glyphs.emplace_back(run.rawFont().familyName().toStdString(), run.glyphIndexes()[i], run.positions()[i].x(),
                          run.positions()[i].y());
  std::sort(glyphs.begin(), glyphs.end(), [](const auto &a, const auto &b) { return std::get<2>(a) < std::get<2>(b); });
  return glyphs;
}

// Where `text` lays out otherwise unshaped than shaped, or nothing.
std::string Difference(const QString &text, const QFont &font) {
  std::vector<Glyph> unshaped = Glyphs(text, font, QFont::PreferNoShaping),
                     shaped = Glyphs(text, font, QFont::PreferDefault);
  if (unshaped == shaped) return {};
  size_t at = 0;
  while (at < unshaped.size() && at < shaped.size() && unshaped[at] == shaped[at]) at++;
  auto describe = [&](const std::vector<Glyph> &glyphs) {
    if (at == glyphs.size()) return std::string("nothing");
    const Glyph &g = glyphs[at];
    return std::get<0>(g) + " glyph " + std::to_string(std::get<1>(g)) + " at " + std::to_string(std::get<2>(g));
  };
  return "glyph " + std::to_string(at) + " of " + text.toStdString() + ": unshaped " + describe(unshaped) +
         ", shaped " + describe(shaped);
}

TEST(UnshapedText, FitsWhatTheFontDrawsItselfAndShapingLeavesAlone) {
  App();
  platform::qt::UnshapedText japanese(JapaneseFont(12));
  struct Case {
    const char *name;
    QString text;
    bool fits;
  } cases[] = {
      {"nothing", QString(), true},
      {"kanji, kana, punctuation and ASCII, over lines",
       Text("\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x81\x41"
            "\nfi ffi AV To {} 0123\n\xb1\xb2\xb3"),
       true},
      {"a user-defined character, which no font has", Text("\x93\xfa\xf0\x40"), false},
      {"a combining voiced mark, which the font's ccmp joins to its kana", QString::fromUtf8("か\u3099"), false},
      {"a character of a script with a shaper of its own", QString::fromUtf8("\u0627"), false},
  };
  for (const Case &c : cases) EXPECT_EQ(japanese.Fits(c.text), c.fits) << c.name;

  // Of two letters a substitution joins, the one asked for first fits and
  // the other does not: IPAGothic makes one glyph of the tone letters.
  {
    const QString both = QString::fromUtf8("\u02E5\u02E9");
    ASSERT_NE(Difference(both, JapaneseFont(12)), "");
    platform::qt::UnshapedText tones(JapaneseFont(12));
    EXPECT_FALSE(tones.Fits(both)) << "the two together";
    EXPECT_TRUE(tones.Fits(both.left(1))) << "the first, taken while trying both";
    EXPECT_FALSE(tones.Fits(both.right(1))) << "the second, after the first";
    platform::qt::UnshapedText reversed(JapaneseFont(12));
    EXPECT_TRUE(reversed.Fits(both.right(1)));
    EXPECT_FALSE(reversed.Fits(both.left(1)));
  }

  // In fonts for Latin text, what a lookup kerns or joins does not fit, and
  // what no lookup reads does; a kern table counts only while the font
  // kerns.
  struct LatinCase {
    const char *name;
    QFont font;
    QString text;
    bool fits;
  } latinCases[] = {
      {"a kerning pair", LatinFont("DejaVu Sans", 12), "AV", false},
      {"a ligature", LatinFont("DejaVu Sans", 12), "fi", false},
      {"a ligature with kerning off", LatinFont("DejaVu Sans", 12, false), "fi", false},
      {"braces with kerning off", LatinFont("DejaVu Sans", 12, false), "{}", true},
      {"braces and digits where nothing kerns", LatinFont("DejaVu Sans Mono", 12), "{} 0123", true},
  };
  for (const LatinCase &c : latinCases) {
    ASSERT_EQ(QRawFont::fromFont(c.font).familyName(), c.font.family()) << c.name;
    EXPECT_EQ(platform::qt::UnshapedText(c.font).Fits(c.text), c.fits) << c.name;
  }
}

// All of code page 932 but its user-defined rows (DEL, 80 and A0 among the
// single bytes): in the window's font each character the font has fits;
// there and in fonts that shape Latin text, every line of the characters
// that fit lays out the same unshaped as shaped, glyph for glyph, at the
// window's size and others.
TEST(UnshapedText, CodePage932LaysOutTheSameUnshaped) {
  App();
  std::vector<QString> characters;
  for (unsigned b = 0x20; b <= 0xDF; b++)
    if (b <= 0x80 || b >= 0xA0) characters.push_back(Text(std::string(1, static_cast<char>(b))));
  for (unsigned lead = 0x81; lead <= 0xFC; lead++) {
    if ((lead > 0x9F && lead < 0xE0) || (lead >= 0xF0 && lead <= 0xF9)) continue;
    for (unsigned trail = 0x40; trail <= 0xFC; trail++) {
      QString c = Text(std::string{static_cast<char>(lead), static_cast<char>(trail)});
      if (trail != 0x7F && c != QChar(0xFFFD)) characters.push_back(c);
    }
  }
  ASSERT_GT(characters.size(), 7000u);
  // DejaVu Sans with kerning off: kerning, it has none of its own glyphs
  // fit, for its kern table.
  enum Font { kJapanese, kSansUnkerned, kMono };
  for (Font which : {kJapanese, kSansUnkerned, kMono})
    for (int pixels : {12, 9, 16, 23}) {
      QFont font = which == kJapanese       ? JapaneseFont(pixels)
                   : which == kSansUnkerned ? LatinFont("DejaVu Sans", pixels, false)
                                            : LatinFont("DejaVu Sans Mono", pixels);
      platform::qt::UnshapedText unshaped(font);
      QRawFont raw = QRawFont::fromFont(font);
      QString line;
      size_t fitting = 0;
      for (size_t i = 0; i < characters.size(); i++) {
        const QString &c = characters[i];
        if (which == kJapanese && raw.supportsCharacter(c.at(0))) {
          EXPECT_TRUE(unshaped.Fits(c)) << "U+" << std::hex << static_cast<unsigned>(c.at(0).unicode());
        }
        if (!unshaped.Fits(c)) continue;
        line += c;
        fitting++;
        if (line.size() == 64 || i + 1 == characters.size()) {
          EXPECT_EQ(Difference(line, font), "") << pixels << " px, font " << which;
          line.clear();
        }
      }
      EXPECT_GT(fitting, 7000u) << pixels << " px, font " << which;
    }
}

}  // namespace

// A font that cannot be opened (the process out of descriptors when its
// file is first read) draws nothing of its own: a text in it does not fit,
// and is shaped, whether it is the pane's font or the fallback for a
// character the pane's font lacks. Never taken for a font that draws it.
// The descriptors left to the process: none.
bool NoDescriptorLeft() {
  rlimit limit;
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = 0;
  for (int fd = 0; fd < 1024; fd++)
    if (fcntl(fd, F_GETFD) != -1) limit.rlim_cur = static_cast<rlim_t>(fd) + 1;
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  while (open("/dev/null", O_RDONLY) >= 0) {
  }
  return true;
}

// Where the pane's font was opened before (the fallback font cannot be
// opened), and where no font could be.
int FitsWithNoDescriptorLeft(bool paneFontOpened) {
  App();
  // Japanese in the font for Latin text: drawn by a fallback font.
  const QString latin = "{} 0123", japanese = Text("\x93\xfa\x96\x7b\x8c\xea");
  std::unique_ptr<platform::qt::UnshapedText> mono;
  if (paneFontOpened) {
    mono = std::make_unique<platform::qt::UnshapedText>(LatinFont("DejaVu Sans Mono", 12));
    if (!mono->Fits(latin)) return 2;
  }
  if (!NoDescriptorLeft()) return 3;
  if (!mono) {
    mono = std::make_unique<platform::qt::UnshapedText>(LatinFont("DejaVu Sans Mono", 12));
    if (mono->Fits(latin)) return 4;
  }
  return mono->Fits(japanese) ? 5 : 0;
}

TEST(UnshapedTextDeathTest, AFontThatCannotBeOpenedFitsNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (bool paneFontOpened : {true, false}) {
    SCOPED_TRACE(paneFontOpened ? "the pane's font opened before" : "no font opened before");
    EXPECT_EXIT(_exit(FitsWithNoDescriptorLeft(paneFontOpened)), testing::ExitedWithCode(0), "");
  }
}
