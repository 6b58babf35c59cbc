// Reading the file FilePath names, as every view and reader does: open it
// into CurrentFile, read fixed blocks into the start of fixed buffers, close
// it. A file that does not open, or whose read fails (an error of the
// medium, also after some bytes), is a file that does not open: nothing
// read from it is shown, only that it does not open.
#pragma once

// Ends the reading of a file that was not read: one that did not open
// (CurrentFile null) or a read of which failed. Such a file is closed,
// CurrentFile set to null, and reported (ReportUnreadFile, state/panes.h);
// true is returned, and the caller shows the file as one that does not
// open. A file that was read stays open for the caller, and false is
// returned.
bool RefuseUnreadFile();

// Closes CurrentFile, when it opened, and sets it to null.
void CloseCurrentFile();

// Shows a file that does not open: FilePath, then the refusal, added to
// the text pane.
void ShowRefusal();
