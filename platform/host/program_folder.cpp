/*
 * Takes the running program's folder from the /proc/self/exe link.
 */
#include "platform/host/program_folder.h"

#include <unistd.h>

#include <climits>
#include <vector>

namespace platform {

std::string ProgramFolder() {
  std::vector<char> buffer(PATH_MAX + 1);
  ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return std::string();
  std::string exe(buffer.data(), static_cast<size_t>(length));
  size_t slash = exe.rfind('/');
  // A slash at 0 keeps one character: "/prog" gives "/", not the empty string that means failure.
  return slash == std::string::npos ? std::string() : exe.substr(0, slash ? slash : 1);
}

}  // namespace platform
