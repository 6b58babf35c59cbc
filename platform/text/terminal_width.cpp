// Character widths through wcwidth in the C library's built-in UTF-8
// locale, made the calling thread's for the length of a call.
#include "platform/text/terminal_width.h"

#include <locale.h>
#include <wchar.h>

#include "platform/text/encoding.h"

namespace platform {
namespace {

constexpr size_t kTabStop = 8;

// The UTF-8 locale whose tables give the widths, or 0 where there is none.
locale_t WidthLocale() {
  static locale_t locale = [] {
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return utf8 ? utf8 : newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
  }();
  return locale;
}

// The width locale as the calling thread's while it lives.
class InWidthLocale {
 public:
  InWidthLocale() : locale_(WidthLocale()), before_(locale_ ? uselocale(locale_) : static_cast<locale_t>(0)) {}
  ~InWidthLocale() {
    if (locale_) uselocale(before_);
  }
  InWidthLocale(const InWidthLocale &) = delete;
  InWidthLocale &operator=(const InWidthLocale &) = delete;
  bool Known() const { return locale_ != static_cast<locale_t>(0); }

 private:
  locale_t locale_, before_;
};

// CharacterColumns with the width locale already the thread's.
int ColumnsIn(const InWidthLocale &widths, char32_t c) {
  if (c < 0x80) return c >= 0x20 && c != 0x7F ? 1 : 0;
  if (!widths.Known()) return 2;
  int columns = wcwidth(static_cast<wchar_t>(c));
  return columns < 0 ? 1 : columns;
}

}  // namespace

int CharacterColumns(char32_t c) {
  InWidthLocale widths;
  return ColumnsIn(widths, c);
}

void AppendCutToColumns(std::string_view text, size_t columns, std::string &out) {
  InWidthLocale widths;
  const auto *p = reinterpret_cast<const unsigned char *>(text.data()), *end = p + text.size();
  size_t column = 0;
  bool cut = false;  // the rest of the line is left out
  while (p < end) {
    unsigned char b = *p;
    if (b == '\n') {
      out += '\n', p++;
      column = 0, cut = false;
      continue;
    }
    size_t length = Utf8SequenceLength(p, end);
    if (cut) {
      p += length ? length : 1;
      continue;
    }
    if (b == '\r') {
      out += '\r', p++;
      column = 0;
      continue;
    }
    if (b == '\t') {
      size_t next = (column / kTabStop + 1) * kTabStop;
      if (next > columns) next = columns, cut = true;
      out.append(next - column, ' ');
      column = next, p++;
      continue;
    }
    char32_t c = b;
    if (length > 1) {
      c = b & (0x7F >> length);
      for (size_t i = 1; i < length; i++) c = c << 6 | (p[i] & 0x3F);
    }
    size_t width = length == 0 ? 1 : static_cast<size_t>(ColumnsIn(widths, c));
    if (column + width > columns) {
      cut = true;
      continue;
    }
    out.append(reinterpret_cast<const char *>(p), length ? length : 1);
    p += length ? length : 1;
    column += width;
  }
}

}  // namespace platform
