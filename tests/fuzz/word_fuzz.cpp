// The Word reader on its three kinds of file: the input's first byte picks
// the signature (0 compound file d0 cf, 1 plain text document 94 a6, 2 RTF
// 7b 5c, by its value modulo 3) put before the rest of the input, and the
// file is viewed as a .doc of the window's folder. The RTF kind reaches the
// RTF extractor; the compound kind the code table's lookups.
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr char kName[] = "input.doc";
const char *const kSignatures[] = {"\xD0\xCF", "\x94\xA6", "\x7B\x5C"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_support::WriteInput(kName, "");
  fuzz_support::Window();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // An empty input stands for an empty file, which no signature opens.
  std::string file;
  if (size > 0) {
    file = kSignatures[data[0] % 3];
    file.append(reinterpret_cast<const char *>(data + 1), size - 1);
  }
  fuzz_support::WriteInput(kName, file);
  if (!fuzz_support::ViewFile(kName)) std::abort();
  return 0;
}
