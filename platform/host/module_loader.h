// The program's modules: shared libraries of its own, loaded on first use
// and kept for the rest of the process, so that a program loads what a
// module needs (Qt for pictures, the sound libraries) only when it needs it.
#pragma once

namespace platform {

// The address of `symbol` in the module named `module` (a file name such as
// "libperamiru-picture.so"), or null when the module is not where the
// program's modules are (lib/peramiru beside the program, installed or in
// the build tree) or lacks the symbol. A module is looked for once.
void *ModuleSymbol(const char *module, const char *symbol);

}  // namespace platform
