// The room the process's table of descriptors has: its limit of open
// files (RLIMIT_NOFILE, as ulimit -n sets it) less those it holds.
#pragma once

namespace platform {

// The limit of open descriptors (the soft one, which the system enforces);
// 0 when the system does not say.
unsigned long DescriptorLimit();

// How many more descriptors the process may open now, counted up to
// `atMost`: the numbers below its limit that no open descriptor holds.
unsigned FreeDescriptors(unsigned atMost);

}  // namespace platform
