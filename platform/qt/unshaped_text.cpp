#include "platform/qt/unshaped_text.h"

#include <QByteArray>
#include <QGlyphRun>
#include <QTextLayout>
#include <algorithm>
#include <cstring>
#include <iterator>

namespace platform::qt {
namespace {

// The features the shaping engine turns on by itself for horizontal text in
// the default shaper. The scripts with shapers of their own add more, but
// code page 932 holds none of them, and their characters are laid out
// shaped (see IsDefaultShaperScript).
constexpr const char *kDefaultFeatures[] = {"abvm", "blwm", "ccmp", "locl", "mark", "mkmk", "rlig", "calt",
                                            "clig", "curs", "dist", "kern", "liga", "rclt", "rvrn", "ltra",
                                            "ltrm", "frac", "numr", "dnom"};

bool IsDefaultFeature(const char *tag) {
  return std::any_of(std::begin(kDefaultFeatures), std::end(kDefaultFeatures),
                     [tag](const char *feature) { return std::memcmp(tag, feature, 4) == 0; });
}

// The scripts of code page 932, all laid out by the default shaper. Marks
// take part in shaping even without features, private use has no glyph.
bool IsDefaultShaperScript(QChar::Script script) {
  switch (script) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
      return true;
    default:
      return false;
  }
}

// Big-endian numbers of a font table, read with bounds: a read past its end
// marks the table as not understood, and so does a table that takes more
// reading than any real font's (offsets may point back at the same long
// lists over and over).
class Table {
 public:
  explicit Table(QByteArray bytes) : bytes_(std::move(bytes)) {}
  bool Empty() const { return bytes_.isEmpty(); }
  bool Ok() const { return ok_; }
  // Counts `steps` of work against the table's budget.
  void Spend(size_t steps) {
    if ((spent_ += steps) > kBudget) Fail();
  }
  unsigned U16(size_t at) {
    Spend(1);
    if (at + 2 > Size()) return Fail();
    return Byte(at) << 8 | Byte(at + 1);
  }
  size_t U32(size_t at) { return size_t{U16(at)} << 16 | U16(at + 2); }
  bool TagIs(size_t at, bool (*test)(const char *)) {
    if (at + 4 > Size()) return Fail();
    return test(bytes_.constData() + at);
  }

 private:
  size_t Size() const { return static_cast<size_t>(bytes_.size()); }
  unsigned Byte(size_t at) const { return static_cast<unsigned char>(bytes_[static_cast<qsizetype>(at)]); }
  unsigned Fail() {
    ok_ = false;
    return 0;
  }
  static constexpr size_t kBudget = size_t{1} << 24;
  QByteArray bytes_;
  size_t spent_ = 0;
  bool ok_ = true;
};

// Reads which glyphs shaping may start at, for one font's GSUB or GPOS
// table, into `shaping`.
class LayoutTable {
 public:
  LayoutTable(QByteArray bytes, bool substitutions, UnshapedText::Shaping &shaping)
      : table_(std::move(bytes)), substitutions_(substitutions), shaping_(shaping) {}

  void Read() {
    if (table_.Empty()) return;
    // Feature variations may put other lookups under a feature.
    if (table_.U16(0) != 1 || (table_.U16(2) >= 1 && table_.U32(10) != 0)) return Anywhere();
    const size_t lookups = table_.U16(8);
    for (unsigned index : DefaultLookups()) {
      const size_t lookup = lookups + table_.U16(lookups + 2 + 2 * size_t{index});
      const unsigned type = table_.U16(lookup), subtables = table_.U16(lookup + 4);
      for (unsigned s = 0; s < subtables && table_.Ok() && !shaping_.anywhere; s++)
        Subtable(type, lookup + table_.U16(lookup + 6 + 2 * size_t{s}));
    }
    if (!table_.Ok()) Anywhere();
  }

 private:
  // The lookups the default features use, by index, and those of the
  // features a script or language requires, which apply whatever their tag.
  std::vector<unsigned> DefaultLookups() {
    std::vector<unsigned> required = RequiredFeatures(), lookups;
    const size_t features = table_.U16(6);
    const unsigned count = table_.U16(features);
    for (unsigned i = 0; i < count && table_.Ok(); i++) {
      const size_t record = features + 2 + 6 * size_t{i};
      if (!table_.TagIs(record, IsDefaultFeature) && std::find(required.begin(), required.end(), i) == required.end())
        continue;
      const size_t feature = features + table_.U16(record + 4);
      const unsigned indices = table_.U16(feature + 2);
      for (unsigned k = 0; k < indices && table_.Ok(); k++) lookups.push_back(table_.U16(feature + 4 + 2 * size_t{k}));
    }
    return lookups;
  }

  // The required feature of each script's languages, by index.
  std::vector<unsigned> RequiredFeatures() {
    std::vector<unsigned> required;
    const size_t scripts = table_.U16(4);
    for (unsigned i = 0, count = table_.U16(scripts); i < count && table_.Ok(); i++) {
      const size_t script = scripts + table_.U16(scripts + 2 + 6 * size_t{i} + 4);
      std::vector<size_t> languages;
      if (unsigned fallback = table_.U16(script)) languages.push_back(script + fallback);
      for (unsigned l = 0, n = table_.U16(script + 2); l < n && table_.Ok(); l++)
        languages.push_back(script + table_.U16(script + 4 + 6 * size_t{l} + 4));
      for (size_t language : languages)
        if (unsigned feature = table_.U16(language + 2); feature != 0xFFFF) required.push_back(feature);
    }
    return required;
  }

  void Subtable(unsigned type, size_t at) {
    const unsigned extension = substitutions_ ? 7 : 9, ligatures = substitutions_ ? 4 : 0;
    const unsigned context = substitutions_ ? 5 : 7, chained = substitutions_ ? 6 : 8;
    if (type == extension) {  // the real subtable lies further on
      type = table_.U16(at + 2);
      at += table_.U32(at + 4);
      if (type == extension) return Anywhere();
    }
    const unsigned format = table_.U16(at);
    if (type == ligatures && format == 1) return Ligatures(at);
    // Every other kind starts at a glyph of its first coverage: the first
    // glyph of a pair, the mark of a mark attachment, the first glyph of a
    // context's input.
    if (type == context && format == 3) return Coverage(at + table_.U16(at + 6));
    if (type == chained && format == 3) {
      const size_t backtrack = table_.U16(at + 2);
      return Coverage(at + table_.U16(at + 6 + 2 * backtrack));
    }
    Coverage(at + table_.U16(at + 2));
  }

  // A ligature forms only where its second and later glyphs follow the
  // first; one of a single glyph is a substitution of its first.
  void Ligatures(size_t at) {
    const unsigned sets = table_.U16(at + 4);
    for (unsigned i = 0; i < sets && table_.Ok(); i++) {
      const size_t set = at + table_.U16(at + 6 + 2 * size_t{i});
      const unsigned count = table_.U16(set);
      for (unsigned l = 0; l < count && table_.Ok(); l++) {
        const size_t ligature = set + table_.U16(set + 2 + 2 * size_t{l});
        const unsigned components = table_.U16(ligature + 2);
        if (components < 2) return Coverage(at + table_.U16(at + 2));
        for (unsigned c = 1; c < components; c++) Start(table_.U16(ligature + 4 + 2 * size_t{c - 1}));
      }
    }
  }

  void Coverage(size_t at) {
    const unsigned format = table_.U16(at), count = table_.U16(at + 2);
    for (unsigned i = 0; i < count && table_.Ok(); i++) {
      if (format == 1) {
        Start(table_.U16(at + 4 + 2 * size_t{i}));
      } else if (format == 2) {
        const size_t range = at + 4 + 6 * size_t{i};
        const unsigned first = table_.U16(range), last = table_.U16(range + 2);
        if (first > last) continue;
        table_.Spend(last - first + 1);
        for (unsigned glyph = first; glyph <= last && table_.Ok(); glyph++) Start(glyph);
      } else {
        return Anywhere();
      }
    }
  }

  void Start(unsigned glyph) { shaping_.starts[glyph] = true; }
  void Anywhere() { shaping_.anywhere = true; }

  Table table_;
  bool substitutions_;
  UnshapedText::Shaping &shaping_;
};

// The first glyph of each kerning pair of a legacy kern table: unshaped, Qt
// kerns by it as well, but not necessarily by the same amounts.
void ReadKerning(QByteArray bytes, UnshapedText::Shaping &shaping) {
  Table kern(std::move(bytes));
  if (kern.Empty()) return;
  if (kern.U16(0) != 0) {  // the 32-bit kind, with formats of its own
    shaping.anywhere = true;
    return;
  }
  size_t at = 4;
  for (unsigned t = 0, tables = kern.U16(2); t < tables && kern.Ok(); t++) {
    const size_t length = kern.U16(at + 2);
    if (kern.U16(at + 4) >> 8 != 0) {  // a format but pairs
      shaping.anywhere = true;
      return;
    }
    for (unsigned p = 0, pairs = kern.U16(at + 6); p < pairs && kern.Ok(); p++)
      shaping.starts[kern.U16(at + 14 + 6 * size_t{p})] = true;
    at += length;
  }
  if (!kern.Ok()) shaping.anywhere = true;
}

}  // namespace

UnshapedText::Shaping UnshapedText::ReadShaping(const QRawFont &font) {
  Shaping shaping;
  shaping.starts.assign(0x10000, false);
  // Apple's tables are applied whatever the features.
  for (const char *table : {"morx", "mort", "kerx"})
    if (!font.fontTable(table).isEmpty()) shaping.anywhere = true;
  LayoutTable(font.fontTable("GSUB"), true, shaping).Read();
  LayoutTable(font.fontTable("GPOS"), false, shaping).Read();
  ReadKerning(font.fontTable("kern"), shaping);
  return shaping;
}

UnshapedText::UnshapedText(const QFont &font)
    : font_(font), primary_(QRawFont::fromFont(font)), fits_(0x10000, 0) {
  fits_[u'\n'] = 1;  // a line break is not laid out
}

const UnshapedText::Shaping &UnshapedText::ShapingOf(const QRawFont &font) {
  const QString key = font.familyName() + u'\n' + font.styleName();
  auto found = shapings_.find(key);
  if (found == shapings_.end()) found = shapings_.emplace(key, ReadShaping(font)).first;
  return found->second;
}

bool UnshapedText::CharFits(char16_t c) {
  unsigned char &known = fits_[c];
  if (known) return known == 1;
  const QChar ch(c);
  bool fits = false;
  if (IsDefaultShaperScript(ch.script()) && !ch.isMark() && !ch.isSurrogate() && primary_.isValid()) {
    QRawFont font = primary_;
    quint32 glyph = 0;
    int glyphs = 1;
    if (!primary_.glyphIndexesForChars(&ch, 1, &glyph, &glyphs) || glyphs != 1) glyph = 0;
    if (glyph == 0) {
      // Drawn by whichever fallback font Qt takes for it.
      QTextLayout layout(QString(ch), font_);
      layout.beginLayout();
      layout.createLine();
      layout.endLayout();
      const QList<QGlyphRun> runs = layout.glyphRuns();
      // Its glyph in that font's character map, where shaping would start.
      if (runs.size() == 1 && runs[0].glyphIndexes().size() == 1) {
        font = runs[0].rawFont();
        if (!font.glyphIndexesForChars(&ch, 1, &glyph, &glyphs) || glyphs != 1) glyph = 0;
      }
    }
    if (glyph != 0 && glyph < 0x10000) {
      const Shaping &shaping = ShapingOf(font);
      fits = !shaping.anywhere && !shaping.starts[glyph];
    }
  }
  known = fits ? 1 : 2;
  return fits;
}

bool UnshapedText::Fits(const QString &text) {
  const char16_t *c = reinterpret_cast<const char16_t *>(text.constData()), *end = c + text.size();
  for (; c != end; c++)
    if (fits_[*c] != 1 && !CharFits(*c)) return false;
  return true;
}

}  // namespace platform::qt
