// What the fuzz targets share: a private folder that is drive C and the
// current directory, the input written into it as a file, and the main
// window built headless once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TForm1;

namespace fuzz_support {

// The host path of the private folder, made on first use: PERAMIRU_DRIVES
// maps drive C to it and it is the current directory. Removed at exit.
const std::string &Folder();

// Writes the input as the file `name` of the folder (replacing it) and
// returns the file's Windows-form path, "C:\name".
std::string WriteInput(const std::string &name, const uint8_t *data, size_t size);
std::string WriteInput(const std::string &name, const std::string &bytes);

// The main window built headless in the folder, once: Form1 is set, the
// code table loaded from the program's data, sound recorded rather than
// played. Files written before the first call are in its file list.
TForm1 *Window();

// Selects the file list's row of a name and views it as a click does;
// false when the list has no such row.
bool ViewFile(const std::string &name);

}  // namespace fuzz_support
