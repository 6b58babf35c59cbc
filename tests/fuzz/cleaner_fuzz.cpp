// The head-line and preview cleaning: the input is a .txt file of the
// window's folder, listed by the menu command (every head line) and then
// viewed as a click on its row does.
#include <cstdlib>

#include "tests/fuzz/fuzz_support.h"
#include "views/one_line_listing.h"

namespace {
constexpr char kName[] = "input.txt";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_support::WriteInput(kName, "");
  fuzz_support::Window();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_support::WriteInput(kName, data, size);
  ShowFolderLines();
  if (!fuzz_support::ViewFile(kName)) std::abort();
  return 0;
}
