// Code page 932 (Shift-JIS) as bytes: which bytes start and end a
// double-byte character, where the characters of a text begin, and the case
// folding of its single-byte letters. Every place that walks such a text by
// characters, splits a path at "\" or folds case goes through these.
#pragma once

#include <cstddef>
#include <string_view>

namespace cp932 {

constexpr unsigned char kCR = 0x0D, kLF = 0x0A;
constexpr char kSeparator = '\\';

// 81-9F and E0-FC start a double-byte character.
constexpr bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// 40-FC (7F included) may end one.
constexpr bool IsTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFC; }

// The length of the character at `at`: 2 for a lead byte followed by a
// trail byte, otherwise 1.
constexpr size_t CharLength(std::string_view text, size_t at) {
  return at + 1 < text.size() && IsLeadByte(static_cast<unsigned char>(text[at])) &&
                 IsTrailByte(static_cast<unsigned char>(text[at + 1]))
             ? 2
             : 1;
}

// Single-byte a-z as A-Z, and back; every other byte as it is.
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Positions of the "\" characters of a path: a byte 5C that is the second
// byte of a double-byte character is not one.
template <class Visit>
constexpr void ForEachSeparator(std::string_view path, Visit visit) {
  for (size_t at = 0; at < path.size(); at += CharLength(path, at))
    if (path[at] == kSeparator) visit(at);
}

// The position of the first "\" at or after `from`, or npos.
constexpr size_t FindSeparator(std::string_view path, size_t from = 0) {
  for (size_t at = 0; at < path.size(); at += CharLength(path, at))
    if (at >= from && path[at] == kSeparator) return at;
  return std::string_view::npos;
}

// The position of the last "\", or npos.
constexpr size_t LastSeparator(std::string_view path) {
  size_t last = std::string_view::npos;
  ForEachSeparator(path, [&](size_t at) { last = at; });
  return last;
}

// Whether `at` begins a character (and is not the second byte of one).
constexpr bool IsCharStart(std::string_view text, size_t at) {
  size_t p = 0;
  while (p < at) p += CharLength(text, p);
  return p == at;
}

// Compares two texts with their single-byte a-z taken as A-Z; a trail byte
// is never folded. Negative, zero or positive.
constexpr int CompareFolded(std::string_view a, std::string_view b) {
  size_t i = 0, nextCharA = 0, nextCharB = 0;
  for (; i < a.size() && i < b.size(); i++) {
    char x = a[i], y = b[i];
    if (i == nextCharA) nextCharA += CharLength(a, i), x = AsciiUpper(x);
    if (i == nextCharB) nextCharB += CharLength(b, i), y = AsciiUpper(y);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Whether two texts are equal with single-byte letters folded.
constexpr bool EqualFolded(std::string_view a, std::string_view b) { return CompareFolded(a, b) == 0; }

}  // namespace cp932
