/*
 * Prints a warning to stderr, prefixed with the short name glibc derives from argv[0].
 */
#include "platform/warning.h"

#include <cerrno>
#include <cstdio>

namespace platform {

const char *ProgramName() { return program_invocation_short_name; }

void Warn(const std::string &text) {
  std::fprintf(stderr, "%s: %s\n", ProgramName(), text.c_str());
  std::fflush(stderr);
}

}  // namespace platform
