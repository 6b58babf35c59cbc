// The sound service up to the device: the input is a .wav file of the
// drive, decoded as the player decodes it, every run of samples read as the
// device would read it.
#include <unistd.h>

#include <cstdlib>

#include "platform/files/file_streams.h"
#include "platform/modules/sound_decoder.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

int channels = 0;
bool floats = false;
volatile float heard = 0;  // keeps the reads of the samples

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_support::Folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_support::WriteInput("input.wav", data, size);
  int fd = platform::OpenRegularHostFile(fuzz_support::Folder() + "/input.wav");
  if (fd < 0) std::abort();  // the layer must open a file the fuzzer wrote
  platform::DecodeSound(
      fd,
      [](const platform::SoundFormat &format) {
        channels = format.Channels;
        floats = format.Float;
        return true;
      },
      [](const void *samples, long frames) {
        if (frames <= 0 || frames > 4096) std::abort();  // a run the device could not take
        float sum = 0;
        long count = frames * channels;
        for (long i = 0; i < count; i++)
          sum += floats ? static_cast<const float *>(samples)[i] : static_cast<const short *>(samples)[i];
        heard = sum;
        return true;
      });
  close(fd);
  return 0;
}
