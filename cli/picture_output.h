// The picture of the picture pane drawn on the terminal, as --picture
// asks: kitty graphics, sixels or character cells, fitted to a box.
#pragma once

#include <string>

enum class PictureChoice { kNone, kChosen, kKitty, kSixel, kSymbols };

// Reads the value of --picture: "auto", "kitty", "sixel", "symbols" or
// "none". False when it is none of them.
bool ReadPictureOption(const std::string &value, PictureChoice &choice);

// After the single-file view: where it showed a picture, writes it to
// stdout drawn as `choice` asks, fitted into columns x rows cells (-1 for
// either: the terminal's, else 80 columns and 24 rows). False when it
// could not be drawn or written, said on stderr; true when it was, or
// there was none to draw.
bool DrawShownPicture(PictureChoice choice, long columns, long rows);
