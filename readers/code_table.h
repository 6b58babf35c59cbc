// The Unicode to Shift-JIS code table: "unishift.csv", loaded once, looked
// up one 16-bit code unit at a time through texts of hex digits.
//
// The file is a run of 14-byte records: four hex digits of the code unit, a
// byte not looked at, four hex digits of the Shift-JIS code, five bytes not
// looked at. Record n fills row n of UnicodeCodes and SjisCodes. The
// shipped table's first record, for "Α" (U+0391):
//
//   30 33 39 31 2c 38 33 39 46 2c 83 9f 0d 0a   0391,839F,Α CR LF
#pragma once

constexpr char kCodeTableFile[] = "unishift.csv";
constexpr int kCodeTableRecordBytes = 14;
// The rows past this one are loaded but never searched; the table's
// generator (data/make_unishift.cpp) keeps every record at or before it.
constexpr int kLastSearchedRow = 7900;

// Fills UnicodeCodes and SjisCodes from "unishift.csv".
void LoadCodeTable();
// CodeHigh, CodeLow: a 16-bit code unit in, its Shift-JIS pair out (left
// as they were when the table lacks the unit).
void ConvertCodeUnit();
// Nibble to HexDigit, and back.
void NibbleToHexDigit();
void HexDigitToNibble();
