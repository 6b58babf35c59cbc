// Searching bytes for four given bytes, many places at a time where the
// processor can.
#pragma once

namespace platform {

// The place of the first four bytes `pattern` that lie wholly in
// bytes[from, end), or -1. With AVX2 the places whose first and last bytes
// are the pattern's are marked 64 at a time and only those compared in
// full; elsewhere, and in the last places, memchr finds each first byte.
// A pattern whose first byte is common (packed data holds an "l" every 256
// bytes or so) is found several times faster so than by memchr alone.
int FindFourBytes(const unsigned char *bytes, int from, int end, const char (&pattern)[5]);

}  // namespace platform
