/*
 * Prints one-line messages on stderr, each led by the running program's name.
 */
#include "platform/host/warning.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/text/encoding.h"

namespace platform {

const char *ProgramName() { return program_invocation_short_name; }

void Warn(const std::string &text) {
  // The line break joins after ForTerminal, which puts control characters in visible forms.
  std::string line = ForTerminal(std::string(ProgramName()) + ": " + text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace platform
