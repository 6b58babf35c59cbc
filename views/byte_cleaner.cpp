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

// What a byte at p calls for, read from one table instead of a chain of
// tests (the rules by number):
//   Kept   20 to 7F, A1 to DF: kept (4, 9).
//   Dot    00 to 1F but CR and LF, 80, FD to FF: "." (3, 5, 10).
//   Break  CR or LF: with its partner next a pair (1, 2), else "." (3).
//   Lead   81 to 9F, E0 to FC: a character with a trail byte next (6),
//          else "." (7).
//   A0     kept in a head line, "." in a preview (8).
enum ByteKind : unsigned char { kKept, kDot, kBreak, kLead, kA0 };

struct ByteTable {
  ByteKind kind[256];
  bool trail[256];
  constexpr ByteTable() : kind(), trail() {
    for (int b = 0; b < 256; b++) {
      auto byte = static_cast<unsigned char>(b);
      kind[b] = byte == kCR || byte == kLF ? kBreak
                : byte <= 0x1F             ? kDot
                : byte <= 0x7F             ? kKept
                : byte == 0x80             ? kDot
                : IsLeadByte(byte)         ? kLead
                : byte == 0xA0             ? kA0
                : byte <= 0xDF             ? kKept
                                           : kDot;
      trail[b] = IsTrailByte(byte);
    }
  }
};
constexpr ByteTable kBytes;

// Cleans positions 0 to n - 2 of buf in place, then closes the window with
// "." at n - 1 and "*" at n. The byte after the last position examined is
// buf[n - 1], so nothing beyond the window is looked at.
void CleanWindow(unsigned char *buf, int n, bool headLine) {
  int p = 0;
  while (p <= n - 2) {
    unsigned char b = buf[p];
    switch (kBytes.kind[b]) {
      case kKept:
        p++;
        break;
      case kLead:
        if (kBytes.trail[buf[p + 1]])
          p += 2;
        else
          buf[p++] = '.';
        break;
      case kDot:
        buf[p++] = '.';
        break;
      case kBreak: {
        unsigned char next = buf[p + 1];
        if ((b == kCR && next == kLF) || (b == kLF && next == kCR)) {
          if (headLine) buf[p] = buf[p + 1] = '/';
          p += 2;
        } else {
          buf[p++] = '.';
        }
        break;
      }
      case kA0:
        if (!headLine) buf[p] = '.';
        p++;
        break;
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
  // The cleaned window holds no 00 (each became "."), so the text up to
  // the first 00 is the whole head line and its "*".
  WorkText.assign(reinterpret_cast<const char *>(buffer), kHeadLineBytes + 1);
  CloseStream(CurrentFile);
  CurrentFile = nullptr;
}

void CleanPreviewBlock(unsigned char (&buffer)[kPreviewBufferBytes]) {
  CleanWindow(buffer, kPreviewBytes, false);
}
