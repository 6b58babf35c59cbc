// The code table loader and its lookups: the input is unishift.csv in the
// current directory, loaded as the window does at start, then looked up
// for the code units a Word document could hold: the first ones the
// input names, and a fixed few.
#include "readers/code_table.h"
#include "state/viewer_state.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void Convert(unsigned unit) {
  CodeHigh = static_cast<unsigned char>(unit >> 8);
  CodeLow = static_cast<unsigned char>(unit);
  ConvertCodeUnit();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_support::Folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_support::WriteInput("unishift.csv", data, size);
  LoadCodeTable();
  for (unsigned unit : {0x0000u, 0x000Du, 0x0041u, 0x3042u, 0x5C5Cu, 0xFF61u, 0xFFFFu}) Convert(unit);
  // Pairs of input bytes as code units, as a document's text area gives them.
  for (size_t at = 0; at + 1 < size && at < 64; at += 2) Convert(data[at] | data[at + 1] << 8);
  // Convert twice in a row: a hit's Shift-JIS bytes become the next unit.
  Convert(0x3042u);
  ConvertCodeUnit();
  return 0;
}
