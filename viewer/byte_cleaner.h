// Turns a window of raw file bytes into text the pane can show: whole
// Shift-JIS characters stay, control bytes and broken double-byte
// characters become ".", and the window ends in "." and "*".
#pragma once

constexpr int kHeadLineBytes = 200;
constexpr int kPreviewBytes = 2000;
constexpr int kPreviewBufferBytes = 4000;

// Reads the first 200 bytes of FilePath, cleans them by the head-line rules
// (line breaks become "//") and leaves the 201-byte head line in WorkText.
void ReadHeadLine();

// Cleans the first 2000 bytes of a preview buffer by the preview rules, in
// place, and closes it with "." at 1999 and "*" at 2000.
void CleanPreviewBlock(unsigned char (&buffer)[kPreviewBufferBytes]);
