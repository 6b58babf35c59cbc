// The RTF extractor: one forward pass over DocBuffer from the first "\pl",
// keeping escaped bytes, paragraph marks, line breaks and the plain text
// that follows a blank.
#include "readers/rtf_extractor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/text/cp932.h"
#include "readers/doc_buffer.h"
#include "state/panes.h"
#include "state/viewer_state.h"

namespace {

constexpr int kRtfLimit = 3950;               // a read position or output length past this ends the pass
constexpr int kRunEnd = kDocBufferBytes - 1;  // a text run may read up to the buffer's last byte
constexpr int kOutputBytes = 4000;
constexpr unsigned char kBackslash = 0x5C, kQuote = 0x27, kBlank = 0x20;
constexpr unsigned char kOpenBrace = 0x7B, kCloseBrace = 0x7D;
using cp932::kCR, cp932::kLF;
constexpr char kMarker[] = "\\pl";               // 5c 70 6c
constexpr char kParBeforeBlank[] = "\\par ";     // 5c 70 61 72 20
constexpr char kParBeforeControl[] = "\\par\\";  // 5c 70 61 72 5c
// How far each line break moves: onto the blank after "\par", onto the
// "r" before the next control word, past CR LF.
constexpr int kParBeforeBlankAdvance = 4, kParBeforeControlAdvance = 3, kLineBreakAdvance = 2;
constexpr int kEscapeIntroBytes = 2, kEscapeDigitBytes = 2;
constexpr int kDigitOffset = 0x30, kDigitGap = 16, kLetterShift = 39;

// The output of one pass.
struct Output {
  unsigned char bytes[kOutputBytes + 1] = {};
  int length = 0;
  void Put(unsigned char byte) {
    if (length < kOutputBytes) bytes[length] = byte;
    length++;
  }
};

// Whether DocBuffer holds the bytes of `text` at RtfPos.
bool BytesAtRtfPos(const char *text) {
  for (int i = 0; text[i]; i++)
    if (DocByte(RtfPos + i) != static_cast<unsigned char>(text[i])) return false;
  return true;
}

// The value of one digit of an escape: "A" to "F" as 10 to 15; any other
// byte minus 0x30 in 8 signed bits, less 39 more when above 16 (which
// makes "a" to "f" 10 to 15).
uint8_t EscapeDigitValue(unsigned char digit) {
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  int8_t value = static_cast<int8_t>(digit - kDigitOffset);
  if (value > kDigitGap) value = static_cast<int8_t>(value - kLetterShift);
  return static_cast<uint8_t>(value);
}

// An escape, "\'hh": one byte from two digits; false when the pass ends
// here.
bool TakeEscape(Output &out) {
  RtfPos += kEscapeIntroBytes;
  unsigned char high = DocByte(RtfPos), low = DocByte(RtfPos + 1);
  if (high == 0 || low == 0 || out.length > kRtfLimit || RtfPos > kRtfLimit) return false;
  out.Put(static_cast<unsigned char>(EscapeDigitValue(high) * 16 + EscapeDigitValue(low)));
  RtfPos += kEscapeDigitBytes;
  return true;
}

// A paragraph mark ("\par " or "\par\") or a line break (CR LF): CR LF
// in the output, and `skip` bytes passed over.
void TakeLineBreak(Output &out, int skip) {
  out.Put(kCR);
  out.Put(kLF);
  RtfPos += skip;
}

// A blank before plain text: the blank dropped, the bytes up to the next
// brace, backslash or zero copied.
void TakeTextRun(Output &out) {
  RtfPos++;
  while (RtfPos <= kRunEnd) {
    unsigned char byte = DocByte(RtfPos);
    if (byte == kCloseBrace || byte == kOpenBrace || byte == kBackslash || byte == 0) break;
    out.Put(byte);
    RtfPos++;
  }
}

// Where the pass starts: RtfPos on the first "\pl" at 0 to 3950, or 3951
// without one.
void FindMarker() {
  RtfPos = 0;
  while (RtfPos <= kRtfLimit && !BytesAtRtfPos(kMarker)) RtfPos++;
}

}  // namespace

// From the marker on, at each place the first of these that holds: an
// escape, a paragraph mark before a blank or before a control word, a line
// break, a blank before plain text; any other byte is passed over.
void ShowRtfText() {
  Output out;
  FindMarker();
  while (RtfPos <= kRtfLimit && DocByte(RtfPos) != 0 && out.length <= kRtfLimit) {
    unsigned char byte = DocByte(RtfPos), next = DocByte(RtfPos + 1);
    if (byte == kBackslash && next == kQuote) {
      if (!TakeEscape(out)) break;
    } else if (BytesAtRtfPos(kParBeforeBlank)) {
      TakeLineBreak(out, kParBeforeBlankAdvance);
    } else if (BytesAtRtfPos(kParBeforeControl)) {
      TakeLineBreak(out, kParBeforeControlAdvance);
    } else if (byte == kCR && next == kLF) {
      TakeLineBreak(out, kLineBreakAdvance);
    } else if (byte == kBlank && next != kBackslash) {
      TakeTextRun(out);
    } else {
      RtfPos++;
    }
  }
  const char *text = reinterpret_cast<const char *>(out.bytes);
  AddToTextPane(std::string(text, strnlen(text, std::min(out.length, kOutputBytes))));
}
