// The Unicode to Shift-JIS code table: loaded once from "unishift.csv",
// looked up one 16-bit code unit at a time through texts of hex digits.
#include "readers/code_table.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "platform/files/file_streams.h"
#include "platform/files/program_data.h"
#include "platform/host/warning.h"
#include "state/viewer_state.h"

namespace {

constexpr int kFieldBytes = 4;       // one column: four hex digits
constexpr int kSeparatorBytes = 1;   // the comma between the columns
constexpr int kRecordTailBytes = 5;  // comma, the character itself, CR LF
constexpr int kCodeUnits = 65536;
static_assert(kFieldBytes + kSeparatorBytes + kFieldBytes + kRecordTailBytes == kCodeTableRecordBytes);
constexpr short kNoRow = -1;

// For each code unit, the lowest searched row whose Unicode text is that
// unit's four uppercase digits; kNoRow when there is none.
short RowOfUnit[kCodeUnits];

const char kDigits[] = "0123456789ABCDEF";

// The value of one uppercase hex digit, or -1.
int UppercaseDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit a Unicode text names exactly, or -1 when it is not four
// uppercase hex digits (such a row never matches).
int UnitOfText(std::string_view text) {
  if (text.size() != kFieldBytes) return -1;
  int unit = 0;
  for (char c : text) {
    int value = UppercaseDigitValue(c);
    if (value < 0) return -1;
    unit = unit * 16 + value;
  }
  return unit;
}

// Fills RowOfUnit from the table's rows 0 to 7900, lower rows winning.
void BuildIndex() {
  for (short &row : RowOfUnit) row = kNoRow;
  for (int row = kLastSearchedRow; row >= 0; row--) {
    int unit = UnitOfText(UnicodeCodes[row]);
    if (unit >= 0) RowOfUnit[unit] = static_cast<short>(row);
  }
}

// The row the search ends on: the lowest equal row, or 7901 after a miss.
int FindRow(int unit) {
  int row = RowOfUnit[unit];
  return row == kNoRow ? kLastSearchedRow + 1 : row;
}

// The table's bytes while it loads: no more than its rows' records are
// ever looked at. They are read in one go and walked here, not a field at a
// time from the stream, with the same result.
constexpr size_t kTableBytes = size_t{kCodeTableRows} * kCodeTableRecordBytes;
const char *TableBytes = nullptr;
size_t TableSize = 0;
size_t TableAt = 0;

// Takes one field of up to four bytes; a field cut by the end of the table
// is as long as what is left, and the text ends at the first zero byte.
std::string_view TakeField() {
  const char *field = TableBytes + TableAt;
  size_t count = std::min<size_t>(kFieldBytes, TableSize - TableAt);
  size_t length = 0;
  while (length < count && field[length] != '\0') length++;
  TableAt += count;
  return {field, length};
}

// Passes over a number of bytes, or what is left of them.
void SkipBytes(int count) { TableAt += std::min<size_t>(count, TableSize - TableAt); }

// HexDigit := the one character `c` (in place when it already has one).
void SetHexDigit(char c) {
  if (HexDigit.size() == 1)
    HexDigit[0] = c;
  else
    HexDigit.assign(1, c);
}

// HexDigit := character `position` (from 1) of HexCode, empty past its end.
void TakeDigitOfHexCode(size_t position) {
  if (position <= HexCode.size())
    SetHexDigit(HexCode[position - 1]);
  else
    HexDigit.clear();
}

// Appends the digit of Nibble to HexCode.
void AppendNibbleDigit(unsigned char nibble) {
  Nibble = nibble;
  NibbleToHexDigit();
  HexCode.push_back(HexDigit[0]);
}

// One byte from characters `first` and `first` + 1 of HexCode, in 8 bits.
unsigned char ByteOfHexCode(size_t first) {
  TakeDigitOfHexCode(first);
  HexDigitToNibble();
  unsigned char held = static_cast<unsigned char>(Nibble * 16);
  TakeDigitOfHexCode(first + 1);
  HexDigitToNibble();
  return static_cast<unsigned char>(held + Nibble);
}

}  // namespace

void LoadCodeTable() {
  CurrentFile = platform::OpenProgramData(kCodeTableFile);
  if (!CurrentFile) {
    platform::Warn(std::string(kCodeTableFile) + " not found; Word text is shown without the code table");
    BuildIndex();
    return;
  }
  auto bytes = std::make_unique_for_overwrite<char[]>(kTableBytes);
  TableBytes = bytes.get();
  TableSize = ReadStream(CurrentFile, bytes.get(), kTableBytes);
  TableAt = 0;
  CloseStream(CurrentFile);
  CurrentFile = nullptr;
  for (int row = 0; row < kCodeTableRows; row++) {
    std::string_view unicode = TakeField();
    if (unicode.empty()) break;
    UnicodeCodes[row] = unicode;
    SkipBytes(kSeparatorBytes);
    SjisCodes[row] = TakeField();
    SkipBytes(kRecordTailBytes);
  }
  TableBytes = nullptr;
  BuildIndex();
}

void ConvertCodeUnit() {
  HexCode.clear();
  AppendNibbleDigit(CodeHigh / 16);
  AppendNibbleDigit(CodeHigh % 16);
  AppendNibbleDigit(CodeLow / 16);
  AppendNibbleDigit(CodeLow % 16);
  TableIndex = FindRow(CodeHigh * 256 + CodeLow);
  if (TableIndex > kLastSearchedRow) return;
  HexCode = SjisCodes[TableIndex];
  CodeHigh = ByteOfHexCode(1);
  CodeLow = ByteOfHexCode(3);
}

void NibbleToHexDigit() { SetHexDigit(kDigits[Nibble & 15]); }

void HexDigitToNibble() {
  if (HexDigit.size() != 1) return;
  int value = UppercaseDigitValue(HexDigit[0]);
  if (value >= 0) Nibble = static_cast<unsigned char>(value);
}
