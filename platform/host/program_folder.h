// Where the running program lies, for finding its own files beside it.
#pragma once

#include <string>

namespace platform {

// The folder of the running program's file ("/usr/bin"), or empty when the
// system does not say.
std::string ProgramFolder();

}  // namespace platform
