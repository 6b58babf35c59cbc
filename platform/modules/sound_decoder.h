// The sound module's decoder: a WAV file read with libsndfile into runs of
// interleaved samples, which the player hands to the sound device.
#pragma once

#include <functional>

namespace platform {

struct SoundFormat {
  int Channels = 0;
  int SampleRate = 0;
  bool Float = false;  // samples as 32-bit floats, otherwise 16-bit integers
};

// Decodes the file open on `fd` to its end in runs of up to 4096 frames:
// `begin` receives the format once, before any samples, and `frames` each
// run (Channels samples a frame, in the format's kind); either stops the
// decoding by returning false. False when the file does not decode, or
// names no channels or no rate. The descriptor stays open.
bool DecodeSound(int fd, const std::function<bool(const SoundFormat &)> &begin,
                 const std::function<bool(const void *samples, long frames)> &frames);

}  // namespace platform
