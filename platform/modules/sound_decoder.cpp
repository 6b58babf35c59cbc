/*
 * Pulls a sound file through libsndfile in runs and pushes each to the caller's callbacks, through
 * one buffer that is filled again for every run.
 */
#include "platform/modules/sound_decoder.h"

#include <sndfile.h>

#include <vector>

namespace platform {

bool DecodeSound(int fd, const std::function<bool(const SoundFormat &)> &begin,
                 const std::function<bool(const void *samples, long frames)> &frames) {
  SF_INFO info{};
  // The last argument, 0, keeps sf_close from closing the caller's descriptor.
  SNDFILE *sound = sf_open_fd(fd, SFM_READ, &info, 0);
  if (!sound) return false;
  bool decoded = info.channels > 0 && info.samplerate > 0;
  if (decoded) {
    int subtype = info.format & SF_FORMAT_SUBMASK;
    SoundFormat format;
    format.Channels = info.channels;
    format.SampleRate = info.samplerate;
    // 24- and 32-bit integers go out as floats too, since 16-bit samples would drop their low
    // bits.
    format.Float = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE || subtype == SF_FORMAT_PCM_24 ||
                   subtype == SF_FORMAT_PCM_32;
    constexpr sf_count_t kChunkFrames = 4096;
    size_t channels = static_cast<size_t>(info.channels);
    std::vector<float> floats(format.Float ? kChunkFrames * channels : 0);
    std::vector<short> shorts(format.Float ? 0 : kChunkFrames * channels);
    if (begin(format)) {
      for (;;) {
        sf_count_t got = format.Float ? sf_readf_float(sound, floats.data(), kChunkFrames)
                                      : sf_readf_short(sound, shorts.data(), kChunkFrames);
        if (got <= 0) break;
        const void *samples =
            format.Float ? static_cast<const void *>(floats.data()) : static_cast<const void *>(shorts.data());
        if (!frames(samples, static_cast<long>(got))) break;
      }
    }
  }
  sf_close(sound);
  // Still true when a callback stopped the reading: it tells only that the file opened with usable
  // channels and rate.
  return decoded;
}

}  // namespace platform
