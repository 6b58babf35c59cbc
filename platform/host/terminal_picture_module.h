// The terminal picture module (libperamiru-terminal-picture.so): libchafa,
// which draws pixels as a terminal can show them, behind a plain C entry
// point, so that only a program that draws a picture on a terminal loads
// it and GLib. Nothing of C++ crosses the boundary.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr char kTerminalPictureModule[] = "libperamiru-terminal-picture.so";
constexpr char kDrawPictureSymbol[] = "peramiru_draw_picture";

// How a picture is drawn: chosen from the terminal, kitty's graphics
// protocol, sixels, or character cells (symbols of block elements in
// colour).
enum TerminalPictureMode : int { kDrawChosen = 0, kDrawKitty = 1, kDrawSixel = 2, kDrawSymbols = 3 };

extern "C" {

// Takes the next bytes drawn.
typedef void (*DrawnBytes)(void *context, const char *bytes, size_t length);

// Draws the width x height pixels (0xAARRGGBB premultiplied, row by row)
// in `mode`, fitted into columns x rows cells of cellWidth x cellHeight
// pixels and never larger than the picture itself in pixel modes; the mode
// chosen is picked from `environment` (NAME=value entries, null-ended) as
// the terminal it names can show pictures. Draws on `threads` threads, the
// calling one among them (1: on the calling thread alone). Gives the bytes
// to write to the terminal to `output`, ending with a line break, and
// returns the mode it drew in; -1 when it could not draw.
typedef int (*DrawPictureFunction)(const uint32_t *pixels, int width, int height, int mode,
                                   const char *const *environment, int columns, int rows, int cellWidth, int cellHeight,
                                   int threads, DrawnBytes output, void *context);
}
