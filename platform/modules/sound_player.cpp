// The sound module: the decoder's runs of samples written to ALSA's default
// device.
#include <alsa/asoundlib.h>

#include <type_traits>

#include "platform/host/sound_module.h"
#include "platform/modules/sound_decoder.h"

namespace {

void IgnoreAlsaError(const char *, int, const char *, int, const char *, ...) {}

// The default sound device, opened for one format.
class SoundDevice {
 public:
  ~SoundDevice() {
    if (!pcm_) return;
    snd_pcm_drain(pcm_);
    snd_pcm_close(pcm_);
  }

  // False when no device takes the format.
  bool Open(const platform::SoundFormat &format) {
    snd_lib_error_set_handler(IgnoreAlsaError);
    // Opened without waiting for a busy device, then writes block as usual.
    if (snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
      pcm_ = nullptr;
      return false;
    }
    if (snd_pcm_nonblock(pcm_, 0) < 0 ||
        snd_pcm_set_params(pcm_, format.Float ? SND_PCM_FORMAT_FLOAT_LE : SND_PCM_FORMAT_S16_LE,
                           SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(format.Channels),
                           static_cast<unsigned>(format.SampleRate), 1, 500000) < 0) {
      snd_pcm_close(pcm_);
      pcm_ = nullptr;
      return false;
    }
    frameBytes_ = static_cast<size_t>(format.Channels) * (format.Float ? sizeof(float) : sizeof(short));
    return true;
  }

  bool IsOpen() const { return pcm_ != nullptr; }

  // Plays frames, blocking until the device has taken them; false when the
  // device fails for good.
  bool Write(const void *samples, long frames) {
    const char *data = static_cast<const char *>(samples);
    while (frames > 0) {
      snd_pcm_sframes_t written = snd_pcm_writei(pcm_, data, static_cast<snd_pcm_uframes_t>(frames));
      if (written < 0) {
        if (snd_pcm_recover(pcm_, static_cast<int>(written), 1) < 0) return false;
        continue;
      }
      frames -= written;
      data += static_cast<size_t>(written) * frameBytes_;
    }
    return true;
  }

 private:
  snd_pcm_t *pcm_ = nullptr;
  size_t frameBytes_ = 0;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int peramiru_play_sound(int fd) {
  try {
    SoundDevice device;
    bool decoded = platform::DecodeSound(
        fd, [&](const platform::SoundFormat &format) { return device.Open(format); },
        [&](const void *samples, long frames) { return device.Write(samples, frames); });
    return decoded && device.IsOpen() ? 1 : 0;
  } catch (...) {
    return 0;  // nothing may leave the module
  }
}

static_assert(std::is_same_v<decltype(&peramiru_play_sound), PlaySoundFunction>);
