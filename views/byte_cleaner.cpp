// The byte cleaner: one walk over a window of raw bytes, applying the first
// rule that matches at each position. The head-line and preview variants
// differ only in line breaks (rules 1 and 2) and the byte 0xA0 (rule 8).
#include "views/byte_cleaner.h"

#include <cstring>

#include "platform/cp932.h"
#include "platform/file_streams.h"
#include "state/texts.h"
#include "state/viewer_state.h"

namespace {

using cp932::IsLeadByte, cp932::IsTrailByte, cp932::kCR, cp932::kLF;

// Cleans positions 0 to n - 2 of buf in place, then closes the window with
// "." at n - 1 and "*" at n. The byte after the last position examined is
// buf[n - 1], so nothing beyond the window is looked at.
void CleanWindow(unsigned char *buf, int n, bool headLine) {
  int p = 0;
  while (p <= n - 2) {
    unsigned char b = buf[p], next = buf[p + 1];
    if ((b == kCR && next == kLF) || (b == kLF && next == kCR)) {  // rules 1, 2
      if (headLine) buf[p] = buf[p + 1] = '/';
      p += 2;
    } else if (b <= 0x1F) {  // rule 3
      buf[p++] = '.';
    } else if (b <= 0x7F) {  // rule 4
      p++;
    } else if (b == 0x80) {  // rule 5
      buf[p++] = '.';
    } else if (IsLeadByte(b) && IsTrailByte(next)) {  // rule 6
      p += 2;
    } else if (IsLeadByte(b)) {  // rule 7
      buf[p++] = '.';
    } else if (b == 0xA0) {  // rule 8
      if (!headLine) buf[p] = '.';
      p++;
    } else if (b <= 0xDF) {  // rule 9: half-width katakana
      p++;
    } else {  // rule 10: 0xFD to 0xFF
      buf[p++] = '.';
    }
  }
  buf[n - 1] = '.';
  buf[n] = '*';
}

}  // namespace

void ReadHeadLine() {
  unsigned char buffer[kHeadLineBytes + 2];
  ViewShown = 1;
  WorkText = "";
  std::memset(buffer, 0, sizeof buffer);
  CurrentFile = OpenForReading(FilePath);
  // A file that does not open (vanished, refused, not a regular file) has a
  // head line that says so; nothing is read from or closed on a null stream.
  if (!CurrentFile) {
    WorkText = kRefusal;
    return;
  }
  (void)ReadStream(CurrentFile, buffer, kHeadLineBytes);
  CleanWindow(buffer, kHeadLineBytes, true);
  WorkText = reinterpret_cast<const char *>(buffer);
  CloseStream(CurrentFile);
  CurrentFile = nullptr;
}

void CleanPreviewBlock(unsigned char (&buffer)[kPreviewBufferBytes]) {
  CleanWindow(buffer, kPreviewBytes, false);
}
