// What the views and the readers do with the window: the text pane, the
// picture pane, sound, the files they could not read, and the rows of the
// file list. Declared here, at the bottom of the system; the main window
// (app/panes.cpp) implements them over its components, and tests may put a
// small stand-in in its place.
#pragma once

#include <string>

void ClearTextPane();
// Appends a text as a new line followed by CR LF; CR LF pairs inside it
// make several lines; an empty text adds an empty line.
void AddToTextPane(const std::string &text);
// Picture pane off, then text pane on.
void ShowTextPane();
// Text pane off, then picture pane on.
void ShowPicturePane();
// Replaces the picture with the file's; raises the loader's error and keeps
// the previous picture when it cannot.
void LoadPicture(const std::string &path);
// Plays a WAV file to its end, synchronously; its result is not looked at.
void PlaySoundFile(const std::string &path);
// Says that the file a view or reader was reading (its Windows-form path)
// could not be read, as that view shows it: it did not open (`opened`
// false), or a read of it failed; `error` is the system's error code
// (EISDIR for a file that is not a regular one). Said once for each file
// refused, by the view that refused it.
void ReportUnreadFile(const std::string &path, bool opened, int error);

// The file list: how many rows it has, the text of a row (a file name
// without its folder), and whether a row is selected.
int FileListCount();
const std::string &FileListRow(int row);
bool FileListSelected(int row);
