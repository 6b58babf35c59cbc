// The sound call: the sound module plays the file the layer opened.
#include "platform/files/sound.h"

#include <unistd.h>

#include "platform/files/file_streams.h"
#include "platform/host/module_loader.h"
#include "platform/host/sound_module.h"
#include "platform/win/win_paths.h"

namespace platform {
std::function<void(const std::string &hostPath)> SoundOverride;
std::function<void()> BeforeBlocking;
}  // namespace platform

int sndPlaySoundA(const char *winPath, unsigned) {
  std::string host = platform::WinToHostPath(winPath ? winPath : "");
  // The override gets the path before any open is tried, so the call returns 1 even for a file
  // that does not exist.
  if (platform::SoundOverride) {
    platform::SoundOverride(host);
    return 1;
  }
  if (platform::BeforeBlocking) platform::BeforeBlocking();
  auto play = reinterpret_cast<PlaySoundFunction>(platform::ModuleSymbol(kSoundModule, kPlaySoundSymbol));
  int fd = platform::OpenRegularHostFile(host);
  if (!play || fd < 0) {
    // The file may have opened though the module gave no symbol; without this close its descriptor
    // would leak.
    if (fd >= 0) close(fd);
    return 0;
  }
  int played = play(fd);
  // The descriptor is this function's to close, and only once the module has finished with it.
  close(fd);
  return played;
}
