// The font of the list boxes' rows, fitted to the rows' height: the largest
// size at which what stands highest and lowest stays inside its row.
// Fitting draws a probe text, so a list starts it on a thread of its own as
// it is made, and its first paint takes the result.
#pragma once

#include <QFont>
#include <utility>

namespace platform::qt {

// The font the rows of a list box draw their text in, and where its
// baseline sits below the row's top.
struct RowFont {
  QFont font;
  int baseline = 0;
};

// Fits a font to rows of a height: the largest pixel size, from the font's
// own down, at which the characters that stand highest and lowest (low
// lines, descenders, accents, bars, brackets) all lie inside the row, drawn
// without antialiasing and fully hinted; the spare lines are shared above
// and below.
RowFont FitToRow(const QFont &font, int height);

// Starts fitting `font` to rows of `height` on a thread of its own, so that
// the probe is drawn while the window is still being made and shown; a
// later FitToRow of the same font takes the fit from there, waiting for
// what is being drawn. Where no thread may run beside the window's, or none
// starts, nothing is started and FitToRow fits the font itself.
void FitToRowAhead(const QFont &font, int height);

// Waits for the threads that fit the lists' fonts ahead of their first
// paint to end: a list's first paint does, and so does whatever ends the
// process without its windows.
void EndFittingAhead();

// The pixel lines that the characters standing highest and lowest cover in
// `font`, drawn afresh on the calling thread: from the first above the
// baseline (negative) to the last below it.
std::pair<int, int> DrawInkLines(const QFont &font);

}  // namespace platform::qt
