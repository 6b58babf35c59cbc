// The RTF extractor, for the DOC files that hold RTF.
#pragma once

// Adds the running text of the block in DocBuffer to the text pane: one
// pass from the first "\pl", keeping escaped bytes, paragraph marks, line
// breaks and the plain text that follows a blank.
void ShowRtfText();
