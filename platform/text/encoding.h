// Conversions between the viewer's code page 932 bytes and the host's UTF-8,
// done with glibc iconv. The viewer holds every text as code page 932; these
// are used only where text meets the screen, the terminal or the host's
// file names.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Code page 932 to UTF-8. Every byte that does not start a valid character
// (or starts one that the text cuts short) becomes U+FFFD, and decoding goes
// on with the next byte.
std::string Cp932ToUtf8(std::string_view cp932);

// Code page 932 to UTF-16, the same text as Cp932ToUtf8 gives, for the
// screen: writes at `out`, which has room for two units a byte, and returns
// the end of what it wrote. Fast enough for listings of many thousand
// lines: each byte, and each pair of bytes, is asked of iconv the first
// time it occurs and remembered.
char16_t *Cp932ToUtf16(std::string_view cp932, char16_t *out);

// Code page 932 to UTF-8 when every byte belongs to a valid character;
// false (and `utf8` unspecified) otherwise.
bool Cp932ToUtf8Exact(std::string_view cp932, std::string &utf8);

// UTF-8 to code page 932 when the text is valid UTF-8 and code page 932 has
// every character of it; false otherwise. Some characters convert one way
// only (U+00A5 to 5C, U+301C to 81 60): an exact round trip needs a check
// the other way as well.
bool Utf8ToCp932Exact(std::string_view utf8, std::string &cp932);

// UTF-8 to code page 932 when every character of the text goes there and
// back unchanged (Utf8ToCp932Exact, then Cp932ToUtf8Exact giving the text
// again); false otherwise. Each character is asked of iconv the first time
// it occurs on the calling thread and remembered, so that the names of a
// large folder convert at memory speed.
bool Utf8ToCp932RoundTrip(std::string_view utf8, std::string &cp932);

// Length of the valid UTF-8 sequence at p (shortest form, no surrogates, at
// most U+10FFFF), or 0 when the bytes there are not one.
size_t Utf8SequenceLength(const unsigned char *p, const unsigned char *end);

// What a text for a terminal keeps of TAB, CR and LF: the lines of a text
// keep them as they are; a line of a message shows them like every other
// control character.
enum class TerminalLayout { kLines, kOneLine };

// A UTF-8 text as a terminal may be given it, appended to `out`: control
// characters in caret notation, as `cat -v` writes them (C0 as ^@ to ^_,
// DEL as ^?, the C1 controls U+0080 to U+009F as M-^@ to M-^_), and each
// byte that is not part of valid UTF-8 as `cat -v` writes a byte from 80
// up (M- and the notation of its low seven bits: 82 as M-^B, E9 as M-i).
// Everything else goes through unchanged.
void AppendForTerminal(std::string_view text, TerminalLayout layout, std::string &out);

// A name, a path or a message for a line on a terminal: AppendForTerminal
// of it as one line.
std::string ForTerminal(std::string_view text);

// A code page 932 text as a terminal may be given it, appended to `out`:
// the same bytes as AppendForTerminal(Cp932ToUtf8(cp932), layout, out),
// made in one pass. The form of each byte and each pair of bytes is asked
// of iconv the first time it occurs on the calling thread and remembered.
void AppendCp932ForTerminal(std::string_view cp932, TerminalLayout layout, std::string &out);

// The same, written at `out`, which has room for TerminalRoom(cp932.size())
// bytes; returns the end of what it wrote.
char *Cp932ForTerminal(std::string_view cp932, TerminalLayout layout, char *out);
// The room Cp932ForTerminal may write in for a text of `cp932Bytes` bytes:
// four bytes a byte (a byte may become "M-^@") and a little for writing 16
// bytes at a time.
constexpr size_t TerminalRoom(size_t cp932Bytes) { return 4 * cp932Bytes + 16; }

}  // namespace platform
