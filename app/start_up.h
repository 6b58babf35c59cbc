// The start-up both programs share, once each has found its place
// (start_place.h) and checked what it needs of its own: the place's folder
// entered, then the main window made there.
#pragma once

#include <string>

#include "app/start_place.h"

// Makes the place's folder the current directory, as if the program had
// been started there; the code table is still read from the folder it was
// started in. Returns why the folder cannot be entered (UTF-8), or an
// empty text once it is entered.
std::string EnterStartFolder(const StartPlace &place);

// Creates the main window, Form1, owned by the application object, in the
// current directory: its folder tree and file list take their listings of
// the folder from one reading of it.
void CreateMainForm();
