// The encodings Japanese texts come in besides code page 932 (EUC-JP,
// ISO-2022-JP, UTF-8, UTF-16), read with glibc iconv, and a guess at which
// one a file's first bytes are in. Used where a text goes to a terminal
// that asked for it; the viewer itself reads every file as code page 932.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class TextEncoding { kCp932, kEucJp, kIso2022Jp, kUtf8, kUtf16 };

// The name a command line gives the encoding: "cp932", "euc-jp",
// "iso-2022-jp", "utf-8", "utf-16".
const char *EncodingName(TextEncoding encoding);

// The encoding a name stands for, in any case and with or without its
// hyphen ("EUC-JP", "eucjp", "shift_jis" and "sjis" for cp932); false when
// it stands for none.
bool EncodingNamed(std::string_view name, TextEncoding &encoding);

// The lines of `bytes`, a file's first bytes, read in `encoding`, as UTF-8.
// LF, CR LF and CR each end a line; one at the very end adds no empty line.
// Every control character becomes ".", and so does each byte that belongs
// to no character: one of an invalid sequence, or of a sequence the end of
// `bytes` cuts short. A byte-order mark at the start is left out; UTF-16
// without one is read in the byte order its text looks like
// (little-endian where it could be either). EUC-JP and ISO-2022-JP take
// the characters Windows adds to JIS X 0208 (the NEC and IBM ones, as
// ①, Ⅰ, 髙), JIS X 0212 and half-width katakana as well.
std::vector<std::string> DecodeLines(std::string_view bytes, TextEncoding encoding);

// How sure a guess is: certain from a byte-order mark; sure or likely from
// the text; text of ASCII alone (read the same in every encoding); too
// little text to tell the encodings apart, or a text that none of them
// reads (a binary file), where the guess is cp932, the viewer's own.
enum class GuessCertainty { kCertain, kSure, kLikely, kAsciiOnly, kTooShort, kNoneFits };

// The words that say a certainty: "certain", "sure", "likely", "ascii
// only", "too short to tell", "no encoding fits".
const char *CertaintyName(GuessCertainty certainty);

struct EncodingGuess {
  TextEncoding encoding;
  GuessCertainty certainty;
};

// The encoding `bytes` (a file's first bytes, which may end inside a
// character) are most likely in. Never a guess from a few characters that
// two encodings read alike: that is too short to tell, and cp932.
EncodingGuess GuessEncoding(std::string_view bytes);

}  // namespace platform
