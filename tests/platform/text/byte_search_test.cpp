// The byte search, vectorised and by memchr, against the places a pattern
// stands at.
#include "platform/text/byte_search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// `unit` repeated to `size` bytes.
std::string Repeated(const std::string &unit, int size) {
  std::string out;
  while (static_cast<int>(out.size()) < size) out += unit;
  return out.substr(0, size);
}

// "lh5-" (the LZH listing's pattern) at each place of buffers of up to 200
// bytes, so across the 64-place steps and in the places left after the
// last, among bytes that start and end candidates ("l", "-"); found only
// where it lies wholly between from and end.
TEST(ByteSearch, FindsEachPlaceWithinItsBounds) {
  for (int size = 4; size <= 200; size++) {
    for (int at = 0; at + 4 <= size; at++) {
      SCOPED_TRACE("size " + std::to_string(size) + ", lh5- at " + std::to_string(at));
      std::string filler = Repeated("ll--", size);
      std::vector<unsigned char> bytes(filler.begin(), filler.end());
      std::memcpy(bytes.data() + at, "lh5-", 4);
      ASSERT_EQ(platform::FindFourBytes(bytes.data(), 0, size, "lh5-"), at);
      ASSERT_EQ(platform::FindFourBytes(bytes.data(), at, at + 4, "lh5-"), at);
      ASSERT_EQ(platform::FindFourBytes(bytes.data(), at + 1, size, "lh5-"), -1);
      ASSERT_EQ(platform::FindFourBytes(bytes.data(), 0, at + 3, "lh5-"), -1);
    }
  }
}

}  // namespace
