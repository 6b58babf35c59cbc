// A line on stderr for the user, named for the program that prints it.
#pragma once

#include <string>

namespace platform {

// Writes "<program>: <text>" and a line break to stderr, the text as UTF-8.
void Warn(const std::string &text);

// The name the running program was started by ("peramiru", "peramiru-cat").
const char *ProgramName();

}  // namespace platform
