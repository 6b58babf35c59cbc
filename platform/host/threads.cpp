#include "platform/host/threads.h"

#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/host/warning.h"

namespace platform {
namespace {

// The processors this process may run on; 1 when the system does not say.
unsigned AllowedProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  int count = CPU_COUNT(&set);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}

// PERAMIRU_THREADS as a count, or -1 when it is not set; a value that is
// no count is said once on stderr and left out.
long ThreadsSetting() {
  const char *setting = std::getenv("PERAMIRU_THREADS");
  if (!setting) return -1;
  char *end = nullptr;
  errno = 0;
  long value = std::strtol(setting, &end, 10);
  if (errno || end == setting || *end || value < 0) {
    static bool warned = false;
    if (!warned) Warn("PERAMIRU_THREADS is not a count of threads, and is left out");
    warned = true;
    return -1;
  }
  return value;
}

}  // namespace

unsigned ThreadsBeside() {
  unsigned beside = AllowedProcessors() - 1;
  long setting = ThreadsSetting();
  if (setting >= 0 && static_cast<unsigned long>(setting) < beside) beside = static_cast<unsigned>(setting);
  return beside;
}

unsigned WaitingThreadsBeside(unsigned bound) {
  long setting = ThreadsSetting();
  return setting >= 0 && static_cast<unsigned long>(setting) < bound ? static_cast<unsigned>(setting) : bound;
}

bool StartThread(std::thread &thread, std::function<void()> work) {
  try {
    thread = std::thread(std::move(work));
    return true;
  } catch (const std::system_error &) {
    return false;
  }
}

bool CanStartAThread(int &why) {
  pid_t tid = 0;
  try {
    std::thread([&tid] { tid = gettid(); }).join();
  } catch (const std::system_error &e) {
    why = e.code().value();
    return false;
  }
  // A thread that has been joined may still count against a pids limit
  // for a moment: it counts until the system lets go of it, when its entry
  // in /proc goes. The thread asked for next must not be refused for it.
  const std::string entry = "/proc/self/task/" + std::to_string(tid);
  // Mostly it has gone at once; the wait is bounded at half a second.
  for (int wait = 0; wait < 10000 && access(entry.c_str(), F_OK) == 0; wait++) usleep(50);
  return true;
}

}  // namespace platform
