// The picture loader the window's picture pane uses: the input is a file
// of the drive, named .bmp when it starts as a bitmap does ("BM") and .ico
// otherwise, loaded into a picture pane. A file that does not decode
// raises the loader's error, which is the clean end for it.
#include <string>

#include "platform/components/image.h"
#include "platform/win/error.h"
#include "tests/fuzz/fuzz_support.h"

namespace {
TImage *image = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_support::Folder();
  image = new TImage(nullptr);  // lives as long as the process
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  bool bitmap = size >= 2 && data[0] == 'B' && data[1] == 'M';
  std::string path = fuzz_support::WriteInput(bitmap ? "input.bmp" : "input.ico", data, size);
  try {
    image->LoadFromFile(path);
  } catch (const EPlatformError &) {
  }
  return 0;
}
