// Turns a window of raw file bytes into text the pane can show: whole
// Shift-JIS characters stay, control bytes and broken double-byte
// characters become ".", and the window ends in "." and "*".
//
// One walk over the window: at each position p (up to the window's
// second-to-last byte) the first rule that fits the byte b there, and where
// a rule names it the next byte n, says what is written and how far p
// moves. The two variants differ only where marked.
//
//   1. CR, then LF: a head line writes "//" for the pair; a preview keeps
//      it. p moves past both.
//   2. LF, then CR: the same as rule 1.
//   3. Any other byte 00 to 1F (a lone CR or LF too): ".".
//   4. 20 to 7F: kept.
//   5. 80: ".".
//   6. A lead byte (81 to 9F, E0 to FC) before a trail byte (40 to FC):
//      both kept, p moves past the trail byte.
//   7. A lead byte before any other byte: "."; the next byte is then
//      looked at on its own.
//   8. A0: kept in a head line, "." in a preview.
//   9. A1 to DF (half-width katakana): kept.
//  10. FD to FF: ".".
//
// The window's last byte then becomes "." and the byte after it "*", so a
// head line is always 201 bytes and a preview 2001.
#pragma once

constexpr int kHeadLineBytes = 200;
constexpr int kHeadLineBufferBytes = kHeadLineBytes + 2;
constexpr int kPreviewBytes = 2000;
constexpr int kPreviewBufferBytes = 4000;

// Cleans the first 200 bytes of a head line's buffer by the head-line
// rules, in place, and closes it with "." at 199 and "*" at 200.
void CleanHeadLineBlock(unsigned char (&buffer)[kHeadLineBufferBytes]);

// Cleans the first 2000 bytes of a preview buffer by the preview rules, in
// place, and closes it with "." at 1999 and "*" at 2000.
void CleanPreviewBlock(unsigned char (&buffer)[kPreviewBufferBytes]);
