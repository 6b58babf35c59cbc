// What the views do with the text pane, the picture pane and sound.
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
