// The threads the layer starts for work the calling thread could do itself:
// how many it may start, and starting one where the system may refuse it.
#pragma once

#include <functional>
#include <thread>

namespace platform {

// How many threads the layer may run beside the calling one: one fewer
// than the processors this process may run on (its affinity mask, as
// taskset or a container's cpuset sets it), and at most PERAMIRU_THREADS
// when that is set. PERAMIRU_THREADS=0 runs everything on the calling
// thread.
unsigned ThreadsBeside();

// How many threads the layer may run beside the calling one for work that
// waits on the system far more than it computes (opens and reads of a slow
// medium), whatever the processors: `bound`, or PERAMIRU_THREADS where that
// is set and lower.
unsigned WaitingThreadsBeside(unsigned bound);

// Starts `work` on a new thread held in `thread`. False, with `thread` left
// empty and `work` not run, when the system refuses a new thread (out of
// threads, a process or pids limit): the caller then does the work itself.
bool StartThread(std::thread &thread, std::function<void()> work);

// Whether the system starts a thread for this process now: one that does
// nothing is started and ended. Where it refuses, the error code in `why`.
bool CanStartAThread(int &why);

}  // namespace platform
