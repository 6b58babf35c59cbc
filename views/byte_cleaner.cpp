// The byte cleaner: one walk over a window of raw bytes, applying the first
// rule that matches at each position, one branch a rule in the order of the
// list in byte_cleaner.h. The head-line and preview variants differ only in
// line breaks (rules 1 and 2) and the byte 0xA0 (rule 8).
#include "views/byte_cleaner.h"

#include "platform/text/cp932.h"

namespace {

using cp932::IsLeadByte, cp932::IsTrailByte, cp932::kCR, cp932::kLF;

// Cleans positions 0 to n - 2 of buf in place, then closes the window with
// "." at n - 1 and "*" at n. The byte after the last position examined is
// buf[n - 1], so nothing beyond the window is looked at.
void CleanWindow(unsigned char *buf, int n, bool headLine) {
  for (int p = 0; p <= n - 2;) {
    unsigned char b = buf[p], next = buf[p + 1];
    if (b == kCR && next == kLF) {  // 1: a line break
      if (headLine) buf[p] = buf[p + 1] = '/';
      p += 2;
    } else if (b == kLF && next == kCR) {  // 2: the same, LF first
      if (headLine) buf[p] = buf[p + 1] = '/';
      p += 2;
    } else if (b <= 0x1F) {  // 3: a control byte
      buf[p++] = '.';
    } else if (b <= 0x7F) {  // 4: ASCII
      p++;
    } else if (b == 0x80) {  // 5
      buf[p++] = '.';
    } else if (IsLeadByte(b) && IsTrailByte(next)) {  // 6: a double-byte character
      p += 2;
    } else if (IsLeadByte(b)) {  // 7: a broken one; its next byte is looked at on its own
      buf[p++] = '.';
    } else if (b == 0xA0) {  // 8
      if (!headLine) buf[p] = '.';
      p++;
    } else if (b <= 0xDF) {  // 9: half-width katakana
      p++;
    } else {  // 10: FD to FF
      buf[p++] = '.';
    }
  }
  buf[n - 1] = '.';
  buf[n] = '*';
}

}  // namespace

void CleanHeadLineBlock(unsigned char (&buffer)[kHeadLineBufferBytes]) { CleanWindow(buffer, kHeadLineBytes, true); }

void CleanPreviewBlock(unsigned char (&buffer)[kPreviewBufferBytes]) { CleanWindow(buffer, kPreviewBytes, false); }
