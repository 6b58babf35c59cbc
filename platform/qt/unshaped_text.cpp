#include "platform/qt/unshaped_text.h"

#include <hb-aat.h>
#include <hb-ot.h>
#include <hb.h>

#include <QByteArray>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace platform::qt {
namespace {

// The scripts of code page 932, each with its tag for the shaping engine;
// Qt lays out each of them with the default shaper. Marks take part in
// shaping even without features, private use has no glyph.
struct Script {
  QChar::Script qt;
  hb_script_t hb;
};
constexpr Script kScripts[] = {
    {QChar::Script_Common, HB_SCRIPT_COMMON},     {QChar::Script_Latin, HB_SCRIPT_LATIN},
    {QChar::Script_Greek, HB_SCRIPT_GREEK},       {QChar::Script_Cyrillic, HB_SCRIPT_CYRILLIC},
    {QChar::Script_Han, HB_SCRIPT_HAN},           {QChar::Script_Hiragana, HB_SCRIPT_HIRAGANA},
    {QChar::Script_Katakana, HB_SCRIPT_KATAKANA},
};

bool IsDefaultShaperScript(QChar::Script script) {
  return std::any_of(std::begin(kScripts), std::end(kScripts), [script](const Script &s) { return s.qt == script; });
}

// A set of glyphs or lookups, owned.
class Set {
 public:
  Set() : set_(hb_set_create()) {}
  Set(const Set &other) : set_(hb_set_copy(other.set_)) {}
  Set(Set &&other) noexcept : set_(std::exchange(other.set_, hb_set_get_empty())) {}
  Set &operator=(const Set &other) {
    hb_set_set(set_, other.set_);
    return *this;
  }
  ~Set() { hb_set_destroy(set_); }
  hb_set_t *get() const { return set_; }
  unsigned Size() const { return hb_set_get_population(set_); }
  bool Has(hb_codepoint_t value) const { return hb_set_has(set_, value); }
  void Add(hb_codepoint_t value) { hb_set_add(set_, value); }
  void Join(const Set &other) { hb_set_union(set_, other.set_); }
  void Meet(const Set &other) { hb_set_intersect(set_, other.set_); }
  void Subtract(const Set &other) { hb_set_subtract(set_, other.set_); }
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (hb_codepoint_t value = HB_SET_VALUE_INVALID; hb_set_next(set_, &value);) visit(value);
  }

 private:
  hb_set_t *set_;
};

// The shaping engine's face of a font, over the tables Qt reads from it.
using Face = std::unique_ptr<hb_face_t, decltype(&hb_face_destroy)>;

hb_blob_t *FontTable(hb_face_t *, hb_tag_t tag, void *font) {
  char name[5] = {};
  hb_tag_to_string(tag, name);
  auto *bytes = new QByteArray(static_cast<const QRawFont *>(font)->fontTable(name));
  return hb_blob_create(bytes->constData(), static_cast<unsigned>(bytes->size()), HB_MEMORY_MODE_READONLY, bytes,
                        [](void *owned) { delete static_cast<QByteArray *>(owned); });
}

Face FaceOf(const QRawFont &font) {
  return Face(hb_face_create_for_tables(FontTable, const_cast<QRawFont *>(&font), nullptr), hb_face_destroy);
}

bool HasTable(hb_face_t *face, hb_tag_t tag) {
  hb_blob_t *blob = hb_face_reference_table(face, tag);
  const bool has = hb_blob_get_length(blob) != 0;
  hb_blob_destroy(blob);
  return has;
}

// The substitution and positioning lookups the engine applies to
// left-to-right text of the scripts above, with the features Qt asks for
// (kerning or not, nothing else) and in the default language, as Qt asks
// for them. False where the font is laid out by another shaper than the
// OpenType one.
bool DefaultLookups(hb_face_t *face, bool kerning, Set &substitutions, Set &positionings) {
  const hb_feature_t kern = {HB_TAG('k', 'e', 'r', 'n'), kerning, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
  for (const Script &script : kScripts) {
    hb_segment_properties_t properties = HB_SEGMENT_PROPERTIES_DEFAULT;
    properties.direction = HB_DIRECTION_LTR;
    properties.script = script.hb;
    properties.language = hb_language_get_default();
    hb_shape_plan_t *plan = hb_shape_plan_create(face, &properties, &kern, 1, nullptr);
    const bool opentype = std::strcmp(hb_shape_plan_get_shaper(plan), "ot") == 0;
    if (opentype) {
      hb_ot_shape_plan_collect_lookups(plan, HB_OT_TAG_GSUB, substitutions.get());
      hb_ot_shape_plan_collect_lookups(plan, HB_OT_TAG_GPOS, positionings.get());
    }
    hb_shape_plan_destroy(plan);
    if (!opentype) return false;
  }
  return true;
}

// What a substitution lookup reads and makes, by the engine's own account:
// the glyphs it substitutes, the glyphs before and after them that a
// context asks for, and what it may put in their place.
struct Substitution {
  unsigned lookup;
  Set input, context, made;
};

Substitution ReadSubstitution(hb_face_t *face, unsigned lookup) {
  Substitution s{lookup, {}, {}, {}};
  Set before, after;
  hb_ot_layout_lookup_collect_glyphs(face, HB_OT_TAG_GSUB, lookup, before.get(), s.input.get(), after.get(),
                                     s.made.get());
  s.context.Join(before);
  s.context.Join(after);
  return s;
}

// Whether Qt could open the font's file: where it could not (out of
// descriptors), it draws boxes with a stand-in that has no tables at all.
bool Opened(const QRawFont &font) { return font.isValid() && !font.fontTable("head").isEmpty(); }

// The glyph of `ch` in the character map of `font`, or 0.
unsigned GlyphOf(const QRawFont &font, QChar ch) {
  quint32 glyph = 0;
  int glyphs = 1;
  return font.glyphIndexesForChars(&ch, 1, &glyph, &glyphs) && glyphs == 1 ? glyph : 0;
}

// What shaping does by default in one font, and the glyphs that fit so far.
// A glyph fits where no default lookup acts on it whatever surrounds it,
// and where no default substitution makes anything out of it together with
// the glyphs that fit before it (the letters of a ligature, a context's
// glyphs): of two letters a ligature joins, the first to come fits and the
// other does not.
class Shaping {
 public:
  Shaping(const QRawFont &font, bool kerning) : font_(font), face_(FaceOf(font_)) { Read(kerning); }

  // Whether a default lookup may act on `glyph` whatever surrounds it.
  bool Refuses(hb_codepoint_t glyph) const { return anywhere_ || starts_.Has(glyph); }

  // Takes `glyphs` into those that fit if no default substitution makes
  // anything out of them and those before; whether it did. Every such
  // lookup is asked, not only those that read the new glyphs: a context
  // may match a glyph by leaving it out of all its classes.
  bool Takes(const Set &glyphs) {
    Set text(taken_);
    text.Join(glyphs);
    for (const Substitution &s : together_) {
      // Without the glyphs it makes, whatever it makes shows.
      Set made(text);
      made.Subtract(s.made);
      const unsigned before = made.Size();
      hb_ot_layout_lookup_substitute_closure(face_.get(), s.lookup, made.get());
      if (made.Size() != before) return false;
    }
    taken_ = text;
    return true;
  }

 private:
  void Read(bool kerning) {
    hb_face_t *face = face_.get();
    // Apple's tables are applied whatever the features; a legacy kern table
    // kerns shaped text where the positionings do not, at pairs the engine
    // does not tell, and unshaped Qt kerns nothing.
    Set substitutions, positionings;
    anywhere_ = hb_aat_layout_has_substitution(face) || hb_aat_layout_has_positioning(face) ||
                hb_aat_layout_has_tracking(face) || (kerning && HasTable(face, HB_TAG('k', 'e', 'r', 'n'))) ||
                !DefaultLookups(face, kerning, substitutions, positionings);
    if (anywhere_) return;
    // A positioning acts on no glyph it does not read, and the engine does
    // not tell which of them it starts at.
    positionings.ForEach([&](hb_codepoint_t lookup) {
      hb_ot_layout_lookup_collect_glyphs(face, HB_OT_TAG_GPOS, lookup, nullptr, starts_.get(), nullptr, nullptr);
    });
    if (substitutions.Size() != 0) ReadSubstitutions(substitutions);
  }

  // Where the default substitutions act whatever surrounds a glyph, and
  // those that act on glyphs only together.
  void ReadSubstitutions(const Set &defaults) {
    hb_face_t *face = face_.get();
    Set seen, shared;
    std::vector<Substitution> all;
    for (unsigned lookup = 0, count = hb_ot_layout_table_get_lookup_count(face, HB_OT_TAG_GSUB); lookup < count;
         lookup++) {
      all.push_back(ReadSubstitution(face, lookup));
      Set twice(seen);
      twice.Meet(all.back().input);
      shared.Join(twice);
      seen.Join(all.back().input);
    }
    defaults.ForEach([&](hb_codepoint_t lookup) {
      if (lookup >= all.size()) return;
      Substitution &s = all[lookup];
      // A glyph it makes and reads as well, or looks at around a context.
      Set remade(s.input);
      remade.Join(s.context);
      remade.Meet(s.made);
      starts_.Join(remade);
      // A glyph another lookup reads too, as a context may call that one
      // there (to take the glyph away, say, which makes nothing).
      Set twice(s.input);
      twice.Meet(shared);
      starts_.Join(twice);
      s.input.Subtract(starts_);
      // A glyph it takes alone.
      s.input.ForEach([&](hb_codepoint_t glyph) {
        if (hb_ot_layout_lookup_would_substitute(face, lookup, &glyph, 1, false)) starts_.Add(glyph);
      });
      // Every rule starts at a glyph it names, so one whose glyphs all
      // refuse acts nowhere.
      s.input.Subtract(starts_);
      if (s.input.Size() != 0) together_.push_back(std::move(s));
    });
  }

  QRawFont font_;  // whose tables the face reads
  Face face_;
  bool anywhere_ = false;
  Set starts_;
  std::vector<Substitution> together_;
  Set taken_;
};

// A character asked for the first time, the font it is drawn in and its
// glyph there.
struct Met {
  char16_t c;
  Shaping *shaping;
  unsigned glyph;
};

// For each character of the Basic Multilingual Plane, whether it fits, or
// that it was met in the text being asked about.
enum Known : unsigned char { kUnknown, kFits, kRefused, kMet };

}  // namespace

class UnshapedText::Fitting {
 public:
  explicit Fitting(const QFont &font);
  const QFont &Font() const { return font_; }
  bool Fits(const QString &text);

 private:
  // Adds `c` to `met` unless it cannot fit whatever surrounds it.
  bool Meet(char16_t c, std::vector<Met> &met);
  // Whether the characters met fit together with those before, marking
  // each that does and the one that refuses.
  bool Take(const std::vector<Met> &met);
  Shaping &ShapingOf(const QRawFont &font);

  QFont font_;
  QRawFont primary_;
  // By family and style: the primary font and the fallbacks met so far.
  std::map<QString, std::unique_ptr<Shaping>> shapings_;
  Shaping *primaryShaping_ = nullptr;  // the primary font's, found without its key
  std::vector<unsigned char> fits_;    // Known, by character
};

UnshapedText::Fitting::Fitting(const QFont &font)
    : font_(font), primary_(QRawFont::fromFont(font)), fits_(0x10000, kUnknown) {
  fits_[u'\n'] = kFits;  // a line break is not laid out
  // A font Qt could not open fits nothing: its text is shaped.
  if (!Opened(primary_)) primary_ = QRawFont();
}

Shaping &UnshapedText::Fitting::ShapingOf(const QRawFont &font) {
  const QString key = font.familyName() + u'\n' + font.styleName();
  auto found = shapings_.find(key);
  if (found == shapings_.end()) found = shapings_.emplace(key, std::make_unique<Shaping>(font, font_.kerning())).first;
  return *found->second;
}

bool UnshapedText::Fitting::Meet(char16_t c, std::vector<Met> &met) {
  const QChar ch(c);
  if (!IsDefaultShaperScript(ch.script()) || ch.isMark() || ch.isSurrogate() || !primary_.isValid()) return false;
  Shaping *shaping = nullptr;
  unsigned glyph = GlyphOf(primary_, ch);
  if (glyph != 0) {
    if (!primaryShaping_) primaryShaping_ = &ShapingOf(primary_);
    shaping = primaryShaping_;
  } else {
    // Drawn by whichever fallback font Qt takes for it.
    QTextLayout layout(QString(ch), font_);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // Its glyph in that font's character map, where shaping would start.
    if (runs.size() == 1 && runs[0].glyphIndexes().size() == 1) {
      const QRawFont fallback = runs[0].rawFont();
      glyph = Opened(fallback) ? GlyphOf(fallback, ch) : 0;
      if (glyph != 0) shaping = &ShapingOf(fallback);
    }
  }
  if (!shaping || shaping->Refuses(glyph)) return false;
  met.push_back({c, shaping, glyph});
  return true;
}

bool UnshapedText::Fitting::Take(const std::vector<Met> &met) {
  std::vector<Shaping *> fonts;
  for (const Met &m : met)
    if (std::find(fonts.begin(), fonts.end(), m.shaping) == fonts.end()) fonts.push_back(m.shaping);
  for (Shaping *font : fonts) {
    Set glyphs;
    for (const Met &m : met)
      if (m.shaping == font) glyphs.Add(m.glyph);
    if (font->Takes(glyphs)) {
      for (const Met &m : met)
        if (m.shaping == font) fits_[m.c] = kFits;
      continue;
    }
    // Something in there is made anew: one at a time, the first that makes
    // it is refused.
    for (const Met &m : met) {
      if (m.shaping != font) continue;
      Set glyph;
      glyph.Add(m.glyph);
      if (!font->Takes(glyph)) {
        fits_[m.c] = kRefused;
        return false;
      }
      fits_[m.c] = kFits;
    }
  }
  return true;
}

bool UnshapedText::Fitting::Fits(const QString &text) {
  const char16_t *c = reinterpret_cast<const char16_t *>(text.constData()), *end = c + text.size();
  while (c != end && fits_[*c] == kFits) c++;
  if (c == end) return true;
  // The characters asked for the first time, which fit once their glyphs
  // are taken.
  std::vector<Met> met;
  bool fits = true;
  for (; c != end; c++) {
    unsigned char &known = fits_[*c];
    if (known == kFits || known == kMet) continue;
    if (known == kRefused || !Meet(*c, met)) {
      known = kRefused;
      fits = false;
      break;
    }
    known = kMet;
  }
  // Those met before a refused one are settled all the same.
  const bool taken = Take(met);
  for (const Met &m : met)
    if (fits_[m.c] == kMet) fits_[m.c] = kUnknown;
  return fits && taken;
}

UnshapedText::UnshapedText(const QFont &font) : fitting_(std::make_unique<Fitting>(font)) {}

UnshapedText::~UnshapedText() = default;

const QFont &UnshapedText::Font() const { return fitting_->Font(); }

bool UnshapedText::Fits(const QString &text) { return fitting_->Fits(text); }

}  // namespace platform::qt
