// The Word reader: DOC files of three kinds, told apart by their first two
// bytes, shown from fixed offsets of the file.
#pragma once

// Shows the DOC file FilePath names when its first two bytes show one of
// the three kinds, setting DocDone to 1; leaves DocDone alone otherwise.
void ReadWordDocument();
// The compound file's text as byte-swapped two-byte units ("wd67 ").
void ShowWordPairs();
// The compound file's text as 16-bit units through the code table.
void ShowWordUnicode();
