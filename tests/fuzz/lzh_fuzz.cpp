// The LZH listing: the input is a .lzh file of the window's folder, viewed
// as a click on its row does.
#include <cstdlib>

#include "tests/fuzz/fuzz_support.h"

namespace {
constexpr char kName[] = "input.lzh";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_support::WriteInput(kName, "");
  fuzz_support::Window();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_support::WriteInput(kName, data, size);
  if (!fuzz_support::ViewFile(kName)) std::abort();
  return 0;
}
