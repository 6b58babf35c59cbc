// The Word reader: DOC files of three kinds, told apart by their first two
// bytes, shown from fixed offsets of the file.
#include "readers/word_reader.h"

#include <cstring>

#include "platform/files/file_streams.h"
#include "platform/text/cp932.h"
#include "readers/code_table.h"
#include "readers/doc_buffer.h"
#include "readers/rtf_extractor.h"
#include "state/file_reading.h"
#include "state/panes.h"
#include "state/texts.h"
#include "state/viewer_state.h"

namespace {

constexpr int kSignatureBytes = 2;
// Compound file: d0 cf 11 e0 a1 b1 1a e1 ...
constexpr unsigned char kCompoundFirst = 0xD0, kCompoundSecond = 0xCF;
// Plain text document: 94 a6 ...
constexpr unsigned char kPlainFirst = 0x94, kPlainSecond = 0xA6;
// RTF: 7b 5c ("{\")
constexpr unsigned char kRtfFirst = 0x7B, kRtfSecond = 0x5C;

constexpr int kCompoundSkipBytes = 1278;  // file bytes 2 to 1279
constexpr int kCompoundHeadBytes = 256;   // file bytes 1280 to 1535
constexpr int kCompoundTextBytes = 2000;  // file bytes 1536 to 3535
constexpr int kPlainSkipBytes = 382;      // file bytes 2 to 383
constexpr int kPlainTextBytes = 2000;     // file bytes 384 to 2383
constexpr int kRtfSkipBytes = 2000;       // file bytes 2 to 2001
constexpr int kRtfBlockBytes = 4000;      // file bytes 2002 to 6001

constexpr int kUnitBytes = 2;
constexpr int kMostBytesPerUnit = 2;  // a CR becomes CR LF, a character two bytes
constexpr int kPairsOutputBytes = (kCompoundHeadBytes + kCompoundTextBytes) / kUnitBytes * kMostBytesPerUnit;
constexpr int kUnicodeOutputBytes = kCompoundTextBytes / kUnitBytes * kMostBytesPerUnit;
using cp932::kCR, cp932::kLF;
constexpr unsigned char kLastControl = 0x1F, kFirstHigh = 0x80;

// Reads up to `count` bytes to the start of DocBuffer. A read cut short by
// the end of the file overwrites only the bytes it got: the rest keeps what
// the clearing or an earlier read of the same document left there.
void ReadDocBlock(int count) { (void)ReadStream(CurrentFile, DocBuffer, count); }

// The text of an output buffer: up to its first zero byte or `length`.
std::string TextOf(const unsigned char *output, int length) {
  const char *bytes = reinterpret_cast<const char *>(output);
  return std::string(bytes, strnlen(bytes, length));
}

// A unit of two bytes, low byte first.
struct Unit {
  unsigned char low, high;
};
Unit UnitAt(int position) { return {DocByte(position), DocByte(position + 1)}; }

// Appends one unit of the byte-swapped road: CR LF for a CR, one byte for
// a unit without high byte, otherwise high byte then low byte.
void AppendSwappedUnit(Unit unit, unsigned char *output, int &length) {
  if (unit.low == kCR) {
    output[length++] = kCR;
    output[length++] = kLF;
  } else if (unit.high == 0 && unit.low != 0) {
    output[length++] = unit.low;
  } else {
    output[length++] = unit.high;
    output[length++] = unit.low;
  }
}

// The first two bytes of the compound file's text area choose the Unicode
// road: ff ff, or a first byte below 0x20.
bool TakesUnicodeRoad() { return (DocBuffer[0] == 0xFF && DocBuffer[1] == 0xFF) || DocBuffer[0] <= kLastControl; }

void ShowCompoundDocument() {
  AddToTextPane(FilePath);
  AddToTextPane(kWordCompoundLabel);
  ReadDocBlock(kCompoundSkipBytes);
  ReadDocBlock(kCompoundHeadBytes);
  if (TakesUnicodeRoad()) {
    ReadDocBlock(kCompoundTextBytes);
    ShowWordUnicode();
  } else {
    ShowWordPairs();
  }
}

void ShowPlainDocument() {
  AddToTextPane(FilePath);
  AddToTextPane(kWordPlainLabel);
  ReadDocBlock(kPlainSkipBytes);
  ReadDocBlock(kPlainTextBytes);
  WorkText = TextOf(DocBuffer, kPlainTextBytes);
  AddToTextPane(WorkText);
}

void ShowRtfDocument() {
  AddToTextPane(FilePath);
  AddToTextPane(kWordRtfLabel);
  ReadDocBlock(kRtfSkipBytes);
  ReadDocBlock(kRtfBlockBytes);
  ShowRtfText();
}

}  // namespace

void ReadWordDocument() {
  std::memset(DocBuffer, 0, sizeof DocBuffer);
  CurrentFile = OpenForReading(FilePath);
  // A file that does not open, and one of no kind told here, are left to
  // the preview, which reads the file afresh and refuses it if need be.
  if (!CurrentFile) return;
  ReadDocBlock(kSignatureBytes);
  unsigned char first = DocBuffer[0], second = DocBuffer[1];
  if (first == kCompoundFirst && second == kCompoundSecond) {
    ShowCompoundDocument();
  } else if (first == kPlainFirst && second == kPlainSecond) {
    ShowPlainDocument();
  } else if (first == kRtfFirst && second == kRtfSecond) {
    ShowRtfDocument();
  } else {
    CloseCurrentFile();
    return;
  }
  DocDone = 1;
  // A document whose read failed after its kind was told is shown as a
  // file that does not open, not in part.
  if (RefuseUnreadFile()) {
    ClearTextPane();
    ShowRefusal();
    return;
  }
  CloseCurrentFile();
}

void ShowWordPairs() {
  unsigned char output[kPairsOutputBytes + 1] = {};
  int length = 0;
  for (int position = 0; position < kCompoundHeadBytes; position += kUnitBytes)
    AppendSwappedUnit(UnitAt(position), output, length);
  ReadDocBlock(kCompoundTextBytes);
  for (int position = 0; position < kCompoundTextBytes; position += kUnitBytes)
    AppendSwappedUnit(UnitAt(position), output, length);
  AddToTextPane(kWordPairsLabel);
  AddToTextPane(TextOf(output, length));
}

void ShowWordUnicode() {
  unsigned char output[kUnicodeOutputBytes + 1] = {};
  int length = 0;
  for (int position = 0; position < kCompoundTextBytes; position += kUnitBytes) {
    Unit unit = UnitAt(position);
    if (unit.low == 0 && unit.high == 0) break;
    if (unit.high != 0) {
      CodeLow = unit.low;
      CodeHigh = unit.high;
      ConvertCodeUnit();
      output[length++] = CodeHigh;
      output[length++] = CodeLow;
    } else if (unit.low == kCR) {
      output[length++] = kCR;
      output[length++] = kLF;
    } else if (unit.low >= ' ' && unit.low < kFirstHigh) {
      output[length++] = unit.low;
    }
  }
  WorkText = TextOf(output, length);
  AddToTextPane(WorkText);
}
