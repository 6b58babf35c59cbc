// The LZH member listing: every "lh5-" in the archive is taken as a member
// header of level 0 or 1, whose name stands at a fixed distance from it:
//
//   0000  1b cd 2d 6c 68 35 2d 54 1b 00 00 ac 46 00 00 00  ..-lh5-T....F...
//   0010  08 21 3c 20 00 05 67 70 6c 2d 32 3a a3 12 64 7c  .!< ..gpl-2:..d|
//
// "l" at 3, the name length (05) at 3 + 18, the name from 3 + 19.
// The file is read in large blocks; the scan runs over the file as one
// byte sequence, bytes past its end read as zero, so what the listing shows
// does not depend on the size of the blocks.
#include "readers/lzh_listing.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/files/file_streams.h"
#include "platform/text/byte_search.h"
#include "state/file_reading.h"
#include "state/panes.h"
#include "state/texts.h"
#include "state/viewer_state.h"

namespace {

// Small enough that a block is still in the cache when it is scanned.
constexpr int kBlockBytes = 128 << 10;
constexpr char kMethod[] = "lh5-";
constexpr int kMethodBytes = 4;
constexpr int kNameLengthOffset = 18;  // from the "l"
constexpr int kNameOffset = 19;        // from the "l"
constexpr int kLongestName = 255;
// From the "l" to the last byte a header can name, inclusive.
constexpr int kHeaderSpan = kNameOffset + kLongestName;
// A block's tail kept for the next one: at most a header short of its last byte.
constexpr int kCarryBytes = kHeaderSpan - 1;
constexpr std::string_view kLineIndent = "    ";
constexpr std::string_view kLineEnd = "\r\n";

// The carried tail, then the block, then zeros standing for the bytes past
// the end of the file. One window, fixed, for the process: too large for
// the stack.
struct Window {
  unsigned char bytes[kCarryBytes + kBlockBytes + kHeaderSpan];
  int filled = 0;      // bytes of the file in `bytes`
  bool atEnd = false;  // the file has no more bytes after them
};

Window &TheWindow() {
  static Window window;
  window.filled = 0, window.atEnd = false;
  return window;
}

// Reads the next block after the carried bytes; a short read is the end.
void ReadBlock(Window &window) {
  size_t got = ReadStream(CurrentFile, window.bytes + window.filled, kBlockBytes);
  window.filled += static_cast<int>(got);
  window.atEnd = got < static_cast<size_t>(kBlockBytes);
  if (window.atEnd) std::memset(window.bytes + window.filled, 0, kHeaderSpan);
}

// Whether the header whose "l" is at `at` has every byte of its name in the
// window (always so at the end of the file, whose zeros stand in).
bool HeaderComplete(const Window &window, int at) {
  if (window.atEnd) return true;
  if (at + kNameLengthOffset >= window.filled) return false;
  return at + kNameOffset + window.bytes[at + kNameLengthOffset] <= window.filled;
}

// Appends the line of the header at `at`: four blanks, the name up to its
// first zero byte, CR LF. Returns the position after the name.
int ListHeader(const Window &window, int at, std::string &list) {
  int length = window.bytes[at + kNameLengthOffset];
  const char *name = reinterpret_cast<const char *>(window.bytes + at + kNameOffset);
  list += kLineIndent;
  list.append(name, strnlen(name, length));
  list += kLineEnd;
  return at + kNameOffset + length;
}

// The first "lh5-" that lies wholly in the window from `from` on, or -1.
int FindMethod(const Window &window, int from) {
  return platform::FindFourBytes(window.bytes, from, window.filled, kMethod);
}

// Lists the headers from `from` on; returns where the scan of the next
// block goes on: at a header not yet complete, or at the last bytes that
// may begin one.
int ScanWindow(const Window &window, int from, std::string &list) {
  int position = from;
  for (int at; (at = FindMethod(window, position)) >= 0;) {
    if (!HeaderComplete(window, at)) return at;
    position = ListHeader(window, at, list);
  }
  return std::max(position, window.filled - (kMethodBytes - 1));
}

// Moves the bytes from `from` on to the start of the window.
void CarryTail(Window &window, int from) {
  int kept = std::max(window.filled - from, 0);
  std::memmove(window.bytes, window.bytes + from, kept);
  window.filled = kept;
}

}  // namespace

void ListLzhMembers() {
  CurrentFile = OpenForReading(FilePath);
  std::string list;
  Window &window = TheWindow();
  while (CurrentFile && !window.atEnd) {
    ReadBlock(window);
    CarryTail(window, ScanWindow(window, 0, list));
  }
  // An archive that does not open is refused, and one whose read failed
  // partway too: it is not listed in part.
  if (RefuseUnreadFile()) {
    ShowRefusal();
    return;
  }
  CloseCurrentFile();
  AddToTextPane(FilePath);
  AddToTextPane(" ");
  AddToTextPane(kCompressedLabel);
  AddToTextPane(list);
}
