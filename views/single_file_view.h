// The single-file view.
#pragma once

// Views the selected row of the file list: text, picture, sound, refusal,
// or a format reader, chosen by the last three bytes of the path.
void ShowSelectedFile();
