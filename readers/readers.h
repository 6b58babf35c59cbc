// The format readers: the Unicode to Shift-JIS code table, the Word
// document reader with its RTF extractor, and the LZH member listing.
// Like the views, they take no arguments and work on the viewer state.
#pragma once

// Fills UnicodeCodes and SjisCodes from "unishift.csv".
void LoadCodeTable();
// CodeHigh, CodeLow: a 16-bit code unit in, its Shift-JIS pair out (left
// as they were when the table lacks the unit).
void ConvertCodeUnit();
// Nibble to HexDigit, and back.
void NibbleToHexDigit();
void HexDigitToNibble();

// Shows a DOC file of one of three kinds by its first two bytes, setting
// DocDone to 1; leaves DocDone alone for any other file.
void ReadWordDocument();
void ShowWordPairs();
void ShowWordUnicode();
void ShowRtfText();

// Lists the lh5 members of the archive FilePath names.
void ListLzhMembers();
