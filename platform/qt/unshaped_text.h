// Which texts Qt may lay out unshaped in a given font and still draw glyph
// for glyph, and place for place, as it draws them shaped.
//
// Unshaped, each character is the glyph the font's character map gives it,
// at that glyph's advance: no pass of the shaping engine over each run of
// one script. A Japanese text changes between kanji, kana and punctuation
// every few characters, and shaping those runs is most of the time Qt takes
// to lay out a new one. The two agree where shaping would do nothing, that
// is where no rule the shaping engine applies by default can start:
// - every character has a glyph in the font or in a fallback font (with
//   none, unshaped Qt draws nothing at all, not even the empty box);
// - no glyph is one where a substitution or positioning of its font's
//   default features starts, nor the first glyph of a pair of its kern
//   table, nor a ligature's second or later glyph (fonts for Japanese make
//   voiced kana of a kana and a combining mark, so the kana alone change
//   nothing);
// - the font has none of Apple's layout tables, which the engine applies
//   whatever the features.
#pragma once

#include <QFont>
#include <QRawFont>
#include <QString>
#include <map>
#include <vector>

namespace platform::qt {

class UnshapedText {
 public:
  explicit UnshapedText(const QFont &font);
  // The font it was made for, shaped or not.
  const QFont &Font() const { return font_; }
  // Whether `text` comes out the same unshaped; line breaks are not part of
  // the text laid out.
  bool Fits(const QString &text);

  // What shaping does by default in one font: never anything but at these
  // glyphs, or anything anywhere.
  struct Shaping {
    bool anywhere = false;
    std::vector<bool> starts;  // by glyph index
  };

 private:
  static Shaping ReadShaping(const QRawFont &font);
  bool CharFits(char16_t c);
  const Shaping &ShapingOf(const QRawFont &font);

  QFont font_;
  QRawFont primary_;
  // By family and style: the primary font and the fallbacks met so far.
  std::map<QString, Shaping> shapings_;
  // For each character of the Basic Multilingual Plane: 0 not yet asked,
  // 1 fits, 2 does not.
  std::vector<unsigned char> fits_;
};

}  // namespace platform::qt
