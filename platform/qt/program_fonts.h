// The fonts the window draws with: the program's own few, and nothing else
// the desktop has installed, so that it draws the same on every desktop.
//
// Qt finds its fonts through fontconfig, which offers every font installed
// and picks a fallback for a character the chosen fonts lack by its own
// sorting of all of them: the same text then comes out in other fonts, at
// other places, on a machine with more fonts. So the window's fontconfig
// holds the program's fonts alone, with rendering settings of its own
// (antialiased, slightly hinted, no subpixel colours), whatever the
// desktop's configuration says:
// - IPAGothic, the text face of the window and the pane;
// - Konatu Tohaba, the face of the list boxes' rows: a fixed-pitch Japanese
//   face that carries bitmaps drawn for 8 to 21 pixels, crisp in rows of 12;
// - DejaVu Sans Mono, for what those two lack among the characters code
//   page 932 decodes to (U+FFFD, U+2211).
// Every character of code page 932 but the user-defined ones (private use,
// which no font has) is drawn from one of them, so no fallback is ever
// sorted out of fontconfig's list for it.
#pragma once

#include <QFont>
#include <QString>
#include <string>
#include <vector>

namespace platform::qt {

// The font files the program draws with, as this build was made for them.
const std::vector<std::string> &ProgramFontFiles();

// Makes `files` the only fonts Qt finds; to be called before the
// application object is made. Where a file cannot be read, nothing is
// changed (Qt then offers the desktop's fonts, as any program), the reason
// is said on stderr, and the result is false.
bool UseProgramFonts(const std::vector<std::string> &files = ProgramFontFiles());

// Whether the program's fonts are the ones Qt finds.
bool UsingProgramFonts();

// The family of the list boxes' rows.
extern const char kRowFamily[];

// `font` drawn in the rows' face, its other families after it for what that
// face lacks; `font` itself where the rows' face is not installed.
QFont InRowFace(const QFont &font);

}  // namespace platform::qt
