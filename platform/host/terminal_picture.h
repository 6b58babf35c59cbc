// A picture drawn for a terminal by the terminal picture module, loaded
// the first time a picture is drawn.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// How a picture is drawn on a terminal: picked from the terminal the
// environment names (and the file manager, where one reads the output),
// kitty's graphics protocol, sixels, or character cells.
enum class PictureProtocol { kChosen, kKitty, kSixel, kSymbols };

// The columns and rows of the terminal the program writes to or runs in
// (standard output's, else the controlling terminal's); false, and both
// left as they are, where there is none.
bool TerminalCells(long &columns, long &rows);

// Appends to `out` the width x height pixels (0xAARRGGBB premultiplied,
// row by row) drawn by `protocol`, fitted into columns x rows cells of the
// terminal's cell size (10 x 20 pixels where the terminal does not tell
// it), and ending with a line break. False when the module is not there or
// cannot draw.
bool DrawForTerminal(const uint32_t *pixels, int width, int height, PictureProtocol protocol, long columns, long rows,
                     std::string &out);

}  // namespace platform
