// Which texts Qt may lay out unshaped in a given font and still draw glyph
// for glyph, and place for place, as it draws them shaped.
//
// Unshaped, each character is the glyph the font's character map gives it,
// at that glyph's advance: no pass of the shaping engine over each run of
// one script. A Japanese text changes between kanji, kana and punctuation
// every few characters, and shaping those runs is most of the time Qt takes
// to lay out a new one. The two agree where shaping would do nothing, that
// is where no lookup the shaping engine (HarfBuzz, which Qt shapes with)
// applies by default can act:
// - every character has a glyph in the font or in a fallback font (with
//   none, unshaped Qt draws nothing at all, not even the empty box);
// - no glyph is one a default positioning reads, nor one a default
//   substitution takes alone, nor one of the glyphs it takes together
//   where they follow one another (fonts for Japanese make voiced kana of a
//   kana and a combining mark, which never fits, so the kana alone change
//   nothing);
// - the font has neither a legacy kern table (the engine does not tell its
//   pairs) nor any of Apple's layout tables, which the engine applies
//   whatever the features, and it is laid out by the OpenType shaper.
#pragma once

#include <QFont>
#include <QString>
#include <memory>

namespace platform::qt {

class UnshapedText {
 public:
  explicit UnshapedText(const QFont &font);
  ~UnshapedText();
  // The font it was made for, shaped or not.
  const QFont &Font() const;
  // Whether `text` comes out the same unshaped; line breaks are not part of
  // the text laid out.
  bool Fits(const QString &text);

 private:
  // The font's shaping and the characters found to fit so far.
  class Fitting;
  std::unique_ptr<Fitting> fitting_;
};

}  // namespace platform::qt
