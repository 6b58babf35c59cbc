// The one-line listing of a folder.
#pragma once

// Lists every file of the current folder: a number, the name and the
// file's head line.
void ShowFolderLines();
