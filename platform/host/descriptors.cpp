#include "platform/host/descriptors.h"

#include <fcntl.h>
#include <sys/resource.h>

#include <cerrno>
#include <climits>

namespace platform {

unsigned long DescriptorLimit() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  return limit.rlim_cur == RLIM_INFINITY ? ULONG_MAX : static_cast<unsigned long>(limit.rlim_cur);
}

unsigned FreeDescriptors(unsigned atMost) {
  // A new descriptor takes the lowest free number, and only numbers below
  // the limit are given: those open above it (inherited from a parent with
  // a higher limit) take no room.
  const unsigned long limit = DescriptorLimit();
  unsigned free = 0;
  for (unsigned long fd = 0; fd < limit && fd <= INT_MAX && free < atMost; fd++)
    if (fcntl(static_cast<int>(fd), F_GETFD) == -1 && errno == EBADF) free++;
  return free;
}

}  // namespace platform
