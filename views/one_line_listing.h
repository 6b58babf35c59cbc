// The one-line listing of a folder.
#pragma once

// Lists every file of the current folder: a number, the name and the
// file's head line.
void ShowFolderLines();

// The listing's step for one file: reads the first 200 bytes of FilePath,
// cleans them by the head-line rules (views/byte_cleaner.h) and leaves the
// 201-byte head line in WorkText; a file that does not open leaves the
// refusal there instead.
void ReadHeadLine();
