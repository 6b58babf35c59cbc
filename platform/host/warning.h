// A line on stderr for the user, named for the program that prints it.
#pragma once

#include <string>

namespace platform {

// Writes "<program>: <text>" and a line break to stderr, the UTF-8 text as
// one line with its control characters and stray bytes in visible forms
// (ForTerminal): a name or a path in it never drives the terminal.
void Warn(const std::string &text);

// The name the running program was started by ("peramiru", "peramiru-cat").
const char *ProgramName();

}  // namespace platform
