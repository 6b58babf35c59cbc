// The two views: one file, and every file of the folder on one line.
#pragma once

// Views the selected row of the file list: text, picture, sound, refusal,
// or a format reader, chosen by the last three bytes of the path.
void ShowSelectedFile();

// Lists every file of the current folder: a number, the name and the
// file's head line.
void ShowFolderLines();
