// Windows' sound call: a WAV file played to its end on the default device.
#pragma once

#include <functional>
#include <string>

// Plays a WAV file (a Windows-form path) to its end through the default
// sound device (flags 0: synchronous). A file that does not decode, or no
// device, returns at once. 1 when it played, else 0.
int sndPlaySoundA(const char *winPath, unsigned flags);

namespace platform {
// When set, sndPlaySoundA calls this with the host path instead of playing
// (peramiru-cat and tests announce without sound).
extern std::function<void(const std::string &hostPath)> SoundOverride;
// Called before anything blocks the thread (a sound playing), so that the
// window paints what the handler has shown so far. Empty when headless.
extern std::function<void()> BeforeBlocking;
}  // namespace platform
