// The sound service's decoder: a WAV file read with libsndfile into runs of
// interleaved samples, which the player hands to the sound device.
#pragma once

#include <functional>
#include <string>

namespace platform {

struct SoundFormat {
  int Channels = 0;
  int SampleRate = 0;
  bool Float = false;  // samples as 32-bit floats, otherwise 16-bit integers
};

// Opens a host file as OpenRegularHostFile does and decodes it to its end in
// runs of up to 4096 frames: `begin` receives the format once, before any
// samples, and `frames` each run (Channels samples a frame, in the format's
// kind); either stops the decoding by returning false. False when the file
// does not open or decode, or names no channels or no rate.
bool DecodeSound(const std::string &hostPath, const std::function<bool(const SoundFormat &)> &begin,
                 const std::function<bool(const void *samples, long frames)> &frames);

}  // namespace platform
